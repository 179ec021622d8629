/*
 * Translates between the colon-separated field and index definitions of the command line and the
 * descriptors of the table engine. The two parsers split the text, check it part by part and stop
 * at the first bad part with a message in `error`. A table of type words supplies the stored type,
 * option bits and default length of a field, and the naming functions go the other way for
 * display. Fields have to be parsed before indexes, because an index definition turns field names
 * into ordinals in the list of fields it is given.
 */
#include "tools/ktbl/schema.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ktbltool {
namespace {

// Empty parts are kept, which lets a field definition skip its length: "a:text::7" gives "a",
// "text", "" and "7". The result has at least one part, even for empty text.
std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A decimal number of 1..max without sign or trailing characters.
bool ParseCount(const std::string &text, uint64_t max, uint32_t *out) {
    // The digit test keeps out the signs and leading blanks that strtoull would accept. Ten digits
    // hold any 32-bit value and cannot overflow 64 bits, so no overflow check is needed after the
    // conversion.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    uint64_t v = std::strtoull(text.c_str(), nullptr, 10);
    // `max` must itself fit in 32 bits, or the cast below could cut the value. On failure `*out`
    // keeps what it held, such as a default.
    if (v == 0 || v > max)
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool SetName(const std::string &name, char (&target)[128], const char *what, std::string *error) {
    // The limit of 127 leaves one byte of the array for the terminating NUL.
    if (name.empty() || name.size() > 127) {
        *error = std::string(what) + " name must have 1 to 127 characters: \"" + name + "\"";
        return false;
    }
    // A NUL inside the name would end it early wherever it is read as a C string.
    if (name.find('\0') != std::string::npos) {
        *error = std::string(what) + " name holds a NUL character";
        return false;
    }
    // Clearing the whole array supplies the terminator and leaves no old bytes behind a short
    // name.
    std::memset(target, 0, sizeof target);
    std::memcpy(target, name.data(), name.size());
    return true;
}

// `lengths` is only text for the message. The limits themselves are in ValidLength, so a change to
// one needs the same change in the other.
struct TypeRule {
    const char *name;
    uint32_t type;
    uint32_t options;
    uint32_t defaultLength; // 0: must be given
    const char *lengths;    // the valid lengths, for the message
};

constexpr TypeRule kTypes[] = {
    {"text", ktbl::kText, 0, 32, "1 to 2147483647"},
    {"number", ktbl::kNumber, 0, 8, "4, 8 or 10"},
    {"integer", ktbl::kNumber, ktbl::kNumberInteger, 4, "1, 2 or 4"},
    {"unsigned", ktbl::kNumber, ktbl::kNumberInteger | ktbl::kNumberUnsigned, 4, "1, 2 or 4"},
    {"boolean", ktbl::kBoolean, 0, 1, "1"},
    {"binary", ktbl::kBinary, 0, 0, "1 to 4294963199"},
};

// The three numeric words share one stored type, so the integer option decides between them: 4
// fits all three, 2 only integer and unsigned, 8 only number.
bool ValidLength(const TypeRule &rule, uint32_t length) {
    switch (rule.type) {
    case ktbl::kText:
        return length >= 1 && length <= ktbl::kMaxTextLength;
    case ktbl::kNumber:
        if (rule.options & ktbl::kNumberInteger)
            return length == 1 || length == 2 || length == 4;
        return length == 4 || length == 8 || length == 10;
    case ktbl::kBoolean:
        return length == 1;
    default:
        return length >= 1 && length <= ktbl::kMaxBinaryLength;
    }
}

} // namespace

// The reverse of kTypes. The unsigned option counts only together with the integer option; without
// that the field is shown as number.
std::string TypeName(const KTBL_FieldDesc &d) {
    switch (d.type) {
    case ktbl::kText:
        return "text";
    case ktbl::kNumber:
        if (d.options & ktbl::kNumberInteger)
            return (d.options & ktbl::kNumberUnsigned) ? "unsigned" : "integer";
        return "number";
    case ktbl::kBoolean:
        return "boolean";
    case ktbl::kBinary:
        return "binary";
    default:
        return "untyped";
    }
}

// Each option is tested together with its type, so a bit is named only on a field of the type it
// belongs to.
std::vector<std::string> OptionNames(const KTBL_FieldDesc &d) {
    std::vector<std::string> names;
    if (d.type == ktbl::kText && (d.options & ktbl::kTextMultiline))
        names.push_back("multiline");
    if (d.type == ktbl::kBoolean && (d.options & ktbl::kBooleanDefaultTrue))
        names.push_back("default-true");
    return names;
}

std::vector<std::string> KeyOptionNames(uint32_t flags) {
    std::vector<std::string> names;
    if (flags & ktbl::kKeyDescending)
        names.push_back("descending");
    if (flags & ktbl::kKeyIgnoreCase)
        names.push_back("nocase");
    return names;
}

// "price:number::5" takes the length 8 from kTypes and the id 5, while "price:number:4" sets the
// length and keeps `defaultId`.
bool ParseFieldSpec(const std::string &spec, uint32_t defaultId, KTBL_FieldDesc *out, std::string *error) {
    std::vector<std::string> parts = Split(spec, ':');
    if (parts.size() < 2 || parts.size() > 4) {
        *error = "field \"" + spec + "\": expected NAME:TYPE[:LENGTH][:ID]";
        return false;
    }
    const TypeRule *rule = nullptr;
    for (const TypeRule &r : kTypes)
        if (parts[1] == r.name)
            rule = &r;
    if (!rule) {
        *error = "field \"" + spec + "\": unknown type \"" + parts[1] +
                 "\" (text, number, integer, unsigned, boolean or binary)";
        return false;
    }
    // The descriptor is built in a local and copied out at the end, so a failed parse leaves
    // `*out` untouched.
    KTBL_FieldDesc d;
    std::memset(&d, 0, sizeof d);
    d.size = ktbl::kFieldDescSize;
    d.type = rule->type;
    d.options = rule->options;
    d.length = rule->defaultLength;
    d.id = defaultId;
    if (parts.size() >= 3 && !parts[2].empty() && !ParseCount(parts[2], 0xFFFFFFFFull, &d.length)) {
        *error = "field \"" + spec + "\": the length \"" + parts[2] + "\" is not a number";
        return false;
    }
    // ParseCount refuses 0 and binary is the one type without a default, so a zero here means a
    // binary field given without a length.
    if (d.length == 0) {
        *error = "field \"" + spec + "\": a binary field needs its length";
        return false;
    }
    if (!ValidLength(*rule, d.length)) {
        *error = "field \"" + spec + "\": a " + rule->name + " field's length is " + rule->lengths;
        return false;
    }
    // Unlike the length, an id that is present but empty is refused: "a:text:8:" fails here.
    if (parts.size() == 4 && !ParseCount(parts[3], ktbl::kMaxId, &d.id)) {
        *error = "field \"" + spec + "\": the id must be 1 to 2147483647";
        return false;
    }
    if (!SetName(parts[0], d.name, "a field", error))
        return false;
    *out = d;
    return true;
}

bool ParseIndexSpec(const std::string &spec, uint32_t id, uint32_t link, const std::vector<KTBL_FieldDesc> &fields,
                    IndexDefinition *out, std::string *error) {
    std::vector<std::string> parts = Split(spec, ':');
    if (parts.size() < 2) {
        *error = "index \"" + spec + "\": expected NAME:FIELD[+FIELD...][:unique][:descending][:nocase]";
        return false;
    }
    // Options may come in any order, and repeating one changes nothing. `unique` belongs to the
    // index as a whole, while the other two are collected once and given to every key field.
    uint32_t flags = 0, keyFlags = 0;
    for (size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] == "unique")
            flags |= ktbl::kIndexUnique;
        else if (parts[i] == "descending")
            keyFlags |= ktbl::kKeyDescending;
        else if (parts[i] == "nocase")
            keyFlags |= ktbl::kKeyIgnoreCase;
        else {
            *error = "index \"" + spec + "\": unknown option \"" + parts[i] + "\" (unique, descending or nocase)";
            return false;
        }
    }
    std::vector<uint32_t> keys;
    for (const std::string &name : Split(parts[1], '+')) {
        // `fields.size()` stands for "not found", and the first match ends the search. With the
        // fields id, last and first, "last+first" gives the ordinals 1 and 2.
        size_t ordinal = fields.size();
        for (size_t i = 0; i < fields.size() && ordinal == fields.size(); ++i)
            if (name == fields[i].name)
                ordinal = i;
        if (ordinal == fields.size()) {
            *error = "index \"" + spec + "\": no field named \"" + name + "\"";
            return false;
        }
        keys.push_back(static_cast<uint32_t>(ordinal));
    }
    // The key fields follow the fixed part directly, so the size grows by kIndexFieldSize per key.
    // `d` and `k` point into this buffer, which must not be resized while they are in use.
    out->bytes.assign(ktbl::kIndexDescBaseSize + ktbl::kIndexFieldSize * keys.size(), 0);
    KTBL_IndexDesc &d = *reinterpret_cast<KTBL_IndexDesc *>(out->bytes.data());
    d.size = static_cast<uint32_t>(out->bytes.size());
    d.id = id;
    d.count = static_cast<uint32_t>(keys.size());
    d.link = link;
    d.flags = flags;
    // By now `*out` has been overwritten, so after a failure here it holds a descriptor without a
    // name and must not be used.
    if (!SetName(parts[0], d.name, "an index", error))
        return false;
    KTBL_IndexField *k = reinterpret_cast<KTBL_IndexField *>(out->bytes.data() + ktbl::kIndexDescBaseSize);
    for (size_t i = 0; i < keys.size(); ++i)
        k[i] = KTBL_IndexField{ktbl::kIndexFieldSize, keys[i], keyFlags};
    return true;
}

} // namespace ktbltool
