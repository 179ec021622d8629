#include "tools/ktbl/value_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace ktbltool {
namespace {

template <typename Real> std::string Shortest(Real value) {
    char text[64];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

template <typename Real> Real Load(const uint8_t *bytes, size_t length) {
    Real value{};
    std::memcpy(&value, bytes, length); // 10 bytes of an x87 extended value; its padding stays zero
    return value;
}

bool IsReal(DTable::Field &field) {
    uint32_t length = field.Length();
    return field.Type() == ktbl::kNumber && !(field.Options() & ktbl::kNumberInteger) &&
           (length == 4 || length == 8 || length == 10);
}

// A real of the field's width read from the whole of `text`: from_chars' general form (decimal, exponent, inf,
// infinity, nan) after an optional '+'. Values beyond the width's range, or so small they would become zero, are
// refused.
template <typename Real> bool ReadReal(const std::string &text, uint8_t *bytes, size_t length, std::string *problem) {
    const char *begin = text.data(), *end = text.data() + text.size();
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    Real value{};
    std::from_chars_result r = std::from_chars(begin, end, value, std::chars_format::general);
    if (sizeof(Real) > sizeof(double) && r.ptr == end &&
        (r.ec == std::errc() || r.ec == std::errc::result_out_of_range)) {
        // An extended value: from_chars has checked the form, but mingw-w64's goes through a double and libstdc++'s
        // calls subnormal results out of range; the C library's strtold reads every form exactly (C locale).
        errno = 0;
        long double wide = std::strtold(std::string(begin, end).c_str(), nullptr);
        bool lost = errno == ERANGE && (wide == 0 || std::isinf(wide));
        r.ec = lost ? std::errc::result_out_of_range : std::errc();
        value = static_cast<Real>(wide);
    }
    if (r.ec == std::errc::result_out_of_range) {
        *problem = "is out of the range of a " + std::to_string(length) + "-byte real";
        return false;
    }
    if (r.ec != std::errc() || r.ptr != end) {
        *problem = "is not a number";
        return false;
    }
    std::memcpy(bytes, &value, length);
    return true;
}

// A whole number: an optional sign, digits, and optionally a point followed by zeros only.
bool ReadInteger(const std::string &text, DTable::Field &field, uint8_t *bytes, std::string *problem) {
    const uint32_t length = field.Length();
    const bool isUnsigned = field.Options() & ktbl::kNumberUnsigned;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    size_t digitsEnd = i;
    if (digitsEnd == digits) {
        *problem = "is not a whole number";
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        size_t fraction = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == text.size() && text.find_first_not_of('0', fraction) != std::string::npos) {
            *problem = "has a fraction, and the field holds whole numbers";
            return false;
        }
    }
    if (i != text.size()) {
        *problem = "is not a whole number";
        return false;
    }
    uint64_t magnitude = 0;
    bool huge = false;
    for (size_t d = digits; d < digitsEnd; ++d) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[d] - '0');
        if (magnitude > (uint64_t{1} << 40))
            huge = true;
    }
    const unsigned bits = 8 * length;
    const int64_t high = isUnsigned ? static_cast<int64_t>((uint64_t{1} << bits) - 1)
                                    : static_cast<int64_t>((uint64_t{1} << (bits - 1)) - 1);
    const int64_t low = isUnsigned ? 0 : -high - 1;
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (huge || value < low || value > high) {
        *problem = "is out of the range of this field (" + std::to_string(low) + " to " + std::to_string(high) + ")";
        return false;
    }
    uint64_t bitsOfValue = static_cast<uint64_t>(value);
    for (uint32_t b = 0; b < length; ++b)
        bytes[b] = static_cast<uint8_t>(bitsOfValue >> (8 * b)); // little-endian, as the file
    return true;
}

// Text and binary: the bytes themselves, the rest of the field zero.
bool CopyBytes(const std::string &text, DTable::Field &field, uint8_t *bytes, const ConversionRules &rules,
               std::string *problem) {
    size_t length = field.Length(), n = text.size();
    if (n > length) {
        if (!rules.truncate) {
            *problem = "has " + std::to_string(n) + " bytes, and the field holds " + std::to_string(length) +
                       " (--truncate cuts such texts)";
            return false;
        }
        n = length;
    }
    std::memcpy(bytes, text.data(), n);
    std::memset(bytes + n, 0, length - n);
    return true;
}

bool StoreLeniently(DTable::Field &field, const std::string &text, std::string *problem) {
    field.SetDefault();
    // The engine copies a binary field's whole length from the text: it gets that many bytes.
    std::string value = text;
    if (field.Type() == ktbl::kBinary && value.size() < field.Length())
        value.resize(field.Length(), '\0');
    if (field.SetText(value.c_str()))
        return true;
    *problem = "is not converted by the engine";
    return false;
}

} // namespace

std::string ShortestText(float value) { return Shortest(value); }
std::string ShortestText(double value) { return Shortest(value); }
std::string ShortestText(long double value) { return Shortest(value); }

std::string ValueText(Table::Field &field, bool engineText) {
    auto *engine = dynamic_cast<DTable::Field *>(&field);
    if (engineText || !engine || !IsReal(*engine) || !engine->Data())
        return field.Text().c_str();
    const uint8_t *bytes = engine->Data();
    switch (engine->Length()) {
    case 4:
        return ShortestText(Load<float>(bytes, 4));
    case 8:
        return ShortestText(Load<double>(bytes, 8));
    default:
        return ShortestText(Load<long double>(bytes, 10));
    }
}

bool StoreValue(DTable::Field &field, const std::string &text, const ConversionRules &rules, std::string *problem) {
    if (text.find('\0') != std::string::npos) {
        *problem = "holds a NUL byte";
        return false;
    }
    if (rules.lenient)
        return StoreLeniently(field, text, problem);
    uint8_t *bytes = field.Data();
    if (!bytes) {
        *problem = "has no record to go to";
        return false;
    }
    switch (field.Type()) {
    case ktbl::kText:
    case ktbl::kBinary:
        return CopyBytes(text, field, bytes, rules, problem);
    case ktbl::kBoolean:
        // The engine's words (true, yes, y, false, no, n in any case) are exact already, the empty text is the
        // field's default; it refuses the rest.
        if (field.SetText(text.c_str()))
            return true;
        *problem = "is not a boolean (true, false, yes, no, y or n)";
        return false;
    case ktbl::kNumber:
        if (field.Options() & ktbl::kNumberInteger) {
            if (field.Length() == 1 || field.Length() == 2 || field.Length() == 4)
                return ReadInteger(text, field, bytes, problem);
        } else if (field.Length() == 4) {
            return ReadReal<float>(text, bytes, 4, problem);
        } else if (field.Length() == 8) {
            return ReadReal<double>(text, bytes, 8, problem);
        } else if (field.Length() == 10) {
            return ReadReal<long double>(text, bytes, 10, problem);
        }
        break;
    default:
        break;
    }
    // A field whose type or length has no text form: only the empty text, which stores nothing.
    if (text.empty())
        return true;
    *problem = "cannot be held: this field has no text form";
    return false;
}

std::string Excerpt(const std::string &text, size_t max) {
    std::string shown;
    for (size_t i = 0; i < text.size() && i < max; ++i) {
        char c = text[i];
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else
            shown += c;
    }
    if (text.size() > max)
        shown += "...\" (" + std::to_string(text.size()) + " bytes";
    return "\"" + shown + (text.size() > max ? ")" : "\"");
}

} // namespace ktbltool
