/*
 * Turns the packed bytes of a record into typed fields and back. A layout adds up the descriptors'
 * lengths into offsets, a record buffer supplies zeroed bytes when they are first asked for, and a
 * collection makes field objects that point into that buffer. Each kind converts between its own
 * bytes and text, and text is also the way a value crosses between fields of different type or
 * length. Buffers, collections and fields hold plain pointers to the layout and the record, so
 * those must outlive them.
 */
#include "tables/dtable_fields.h"

#include "foundation/shared_body.h"
#include "tables/number_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

bool EqualsIgnoringCase(const char *a, const char *b) {
    // The casts matter: std::toupper is undefined for a negative char.
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // Equal only when both texts end together: "truex" against "TRUE" stops with 'x' facing the
    // terminator.
    return *a == *b;
}

// The bytes up to the first NUL, at most `length` of them.
string Prefix(const uint8_t *data, uint32_t length) {
    const char *s = reinterpret_cast<const char *>(data);
    // The search is bounded by the field, since a full field may have no NUL at all.
    const void *nul = std::memchr(s, 0, length);
    size_t n = nul ? static_cast<size_t>(static_cast<const char *>(nul) - s) : length;
    std::string copy(s, n);
    return string(copy.c_str());
}

// Fields are packed without padding, so a value can sit at an odd offset; memcpy reads it without
// needing alignment.
template <class T> T Load(const uint8_t *data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

template <class T> void Store(uint8_t *data, T v) { std::memcpy(data, &v, sizeof v); }

constexpr size_t kExtendedBytes = 10; // an x87 extended value in memory

long double LoadExtended(const uint8_t *data) {
    long double v = 0;
    static_assert(sizeof(long double) >= kExtendedBytes, "long double holds the 80-bit extended format");
    // Only the 10 value bytes are read; a full sizeof(long double) could run into the next field
    // or past the record.
    std::memcpy(&v, data, kExtendedBytes);
    return v;
}

} // namespace

// --- layout and buffer ---

DTable::FieldLayout::FieldLayout(const std::vector<DescriptorBytes> &fields) : descriptors(fields) {
    // Each offset is the length summed so far, taken before the field's own is added: lengths 5, 4
    // and 8 give offsets 0, 5 and 9 and a record length of 17.
    for (const auto &d : descriptors) {
        offsets.push_back(recordLength);
        ids.push_back(d.Field().id);
        recordLength += d.Field().length;
    }
}

bool AllocateRecordBytes(std::vector<uint8_t> &bytes, uint64_t n) {
    // Tested on the 64-bit value, before the cast below could cut it down to a small size_t.
    if (n > kMaxRecordBytes) {
        os::SetLastError(os::error::NotEnoughMemory);
        return false;
    }
    try {
        bytes.assign(static_cast<size_t>(n), 0);
        return true;
    } catch (const std::exception &) { // bad_alloc, length_error
        os::SetLastError(os::error::NotEnoughMemory);
        return false;
    }
}

DTable::RecordBuffer::RecordBuffer(const RecordBuffer &other) : layout(other.layout) {
    // A buffer not yet allocated is left so in the copy too; both then read as zeros on first use.
    if (other.bytes) {
        size_t n = static_cast<size_t>(layout->RecordLength());
        // The copy points at its own inline bytes; taking over the other's pointer would leave it
        // dangling once that object is gone.
        bytes = n <= kInlineBytes ? inlineBytes : static_cast<uint8_t *>(small_blocks::Get(n));
        std::memcpy(bytes, other.bytes, n);
    }
}

DTable::RecordBuffer::~RecordBuffer() {
    // The size handed back is computed from the layout again, so the layout must still be alive
    // and unchanged here.
    if (bytes != inlineBytes)
        small_blocks::Put(bytes, static_cast<size_t>(layout->RecordLength()));
}

uint8_t *DTable::RecordBuffer::Allocate() {
    uint64_t n = layout->RecordLength();
    // A record of length zero gets no buffer: the result is null and the last error is not
    // touched.
    if (n > 0) {
        // 32 bytes still fit inside the object, 33 take a small block, and a length above the
        // limit is treated like a failed allocation.
        void *block = n <= kInlineBytes     ? inlineBytes
                      : n > kMaxRecordBytes ? nullptr
                                            : small_blocks::TryGet(static_cast<size_t>(n));
        if (!block) {
            os::SetLastError(os::error::NotEnoughMemory);
            return nullptr;
        }
        // The inline bytes have no initializer, so the zeros that a new record promises come from
        // here.
        std::memset(block, 0, static_cast<size_t>(n));
        bytes = static_cast<uint8_t *>(block);
    }
    return bytes;
}

// --- the base field (also the untyped kind) ---

string DTable::Field::Name() { return string(descriptor->name); }
string DTable::Field::Text() { return string(""); }
// No text is accepted for an untyped field; its bytes change through SetDefault, a byte copy in
// Assign, or Data directly.
bool DTable::Field::SetText(const char *) { return false; }

void DTable::Field::SetDefault() {
    if (uint8_t *d = Data())
        std::memset(d, 0, descriptor->length);
}

string DTable::Field::Label() { return Name() + ("[" + std::to_string(descriptor->id) + "]").c_str(); }

bool DTable::Field::Assign(Table::Field *source) {
    if (!source) {
        SetDefault();
        return true;
    }
    // Null for a field of another engine, whose bytes are unknown here; such a source goes through
    // text.
    auto *other = dynamic_cast<DTable::Field *>(source);
    if (other && Data()) {
        // Asking a source for its data allocates its buffer if it had none, so an untouched record
        // yields zeros, not null.
        const uint8_t *from = other->Data();
        if (!from) {
            SetDefault();
            return true;
        }
        if (other->Type() == Type() && other->Length() == Length()) {
            // memmove, because a field may be assigned to itself.
            std::memmove(Data(), from, Length());
            return true;
        }
    }
    // For example a 4-byte 1.5 becomes "1.500000" and is parsed again for an 8-byte field. A value
    // the target refuses makes the whole call false.
    string text = source->Text();
    return SetText(text.c_str());
}

// --- Text ---

string DTable::TextField::Text() {
    const uint8_t *d = Data();
    return d ? Prefix(d, Length()) : string("");
}

bool DTable::TextField::SetText(const char *text) {
    if (!text)
        return false;
    if (uint8_t *d = Data()) {
        // One byte is kept for the terminator: a field of length 5 takes "abcd" from "abcdefg".
        size_t n = strnlen(text, Length() - 1);
        std::memcpy(d, text, n);
        d[n] = 0; // the bytes after the terminator stay as they were
    }
    // True even without a record, when nothing was stored; the numeric, Boolean and binary kinds
    // report false there.
    return true;
}

// --- Number ---

string DTable::NumericField::Text() {
    const uint8_t *d = Data();
    if (!d)
        return string("");
    bool integer = Options() & ktbl::kNumberInteger, isUnsigned = Options() & ktbl::kNumberUnsigned;
    if (!integer && Length() == 8) { // the common case, without an intermediate string
        // Room for the longest double: a sign, 309 digits before the point, the point, six
        // decimals and the terminator come to 318.
        char text[400];
        FormatFixed(Load<double>(d), text, sizeof text);
        return string(text);
    }
    std::string s;
    if (!integer) {
        switch (Length()) {
        case 4:
            s = PrintFixed(static_cast<double>(Load<float>(d)));
            break;
        case 8:
            s = PrintFixed(Load<double>(d));
            break;
        case 10:
            s = PrintFixed(LoadExtended(d));
            break;
        }
    } else if (isUnsigned) {
        switch (Length()) {
        case 1:
            // std::to_string gets the byte promoted to int, so it prints a number and not a
            // character.
            s = std::to_string(Load<uint8_t>(d));
            break;
        case 2:
            s = std::to_string(Load<uint16_t>(d));
            break;
        case 4:
            s = std::to_string(Load<uint32_t>(d));
            break;
        }
    } else {
        switch (Length()) {
        case 1:
            s = std::to_string(Load<int8_t>(d));
            break;
        case 2:
            s = std::to_string(Load<int16_t>(d));
            break;
        case 4:
            s = std::to_string(Load<int32_t>(d));
            break;
        }
    }
    // A width with no case above leaves the text empty.
    return string(s.c_str());
}

int DTable::NumericField::CopyText(char *out, int size) {
    // Real numbers of 8 bytes, the constellation's, are printed without a string; the others as Text gives them.
    if (Length() == 8 && !(Options() & ktbl::kNumberInteger))
        if (const uint8_t *d = Data())
            return FormatFixed(Load<double>(d), out, size > 0 ? static_cast<size_t>(size) : 0);
    // Also reached by an 8-byte real field that has no record.
    return Field::CopyText(out, size);
}

bool DTable::NumericField::SetText(const char *text) {
    uint8_t *d = text ? Data() : nullptr;
    if (!d)
        return false;
    bool integer = Options() & ktbl::kNumberInteger, isUnsigned = Options() & ktbl::kNumberUnsigned;
    if (!integer) {
        char *end = nullptr;
        if (Length() == 10) {
            long double v = std::strtold(text, &end);
            // A real number must use up the whole text, so "1.5x" is refused before any byte
            // changes.
            if (*end)
                return false;
            // Copies the 10 value bytes and leaves out the padding of a long double, which would
            // overwrite the next field.
            std::memcpy(d, &v, kExtendedBytes);
            return true;
        }
        const char *stop = nullptr;
        double v = ParseReal(text, &stop);
        if (*stop)
            return false;
        if (Length() == 8) {
            Store(d, v);
            return true;
        }
        // A single-precision field takes only values it holds exactly.
        if (Length() != 4 || static_cast<double>(static_cast<float>(v)) != v)
            return false;
        // Reached by values such as 0.25 that survive the trip to float and back; 0.1 comes back
        // as about 0.100000001 and was refused above.
        Store(d, static_cast<float>(v));
        return true;
    }
    const char *end = nullptr;
    if (isUnsigned) {
        uint32_t v = ParseULong32(text, &end);
        // Integers are looser than reals: leftover text counts as an error only with a zero
        // result, so "7 dwarfs" gives 7 and "0 dwarfs" is refused.
        if (v == 0 && *end)
            return false;
        switch (Length()) {
        case 1:
            // The range test comes first and && stops there, so a refused value is never stored;
            // the comma then makes the result true.
            return v <= 0xFF && (Store(d, static_cast<uint8_t>(v)), true);
        case 2:
            return v <= 0xFFFF && (Store(d, static_cast<uint16_t>(v)), true);
        case 4:
            return Store(d, v), true;
        }
        return false;
    }
    int32_t v = ParseLong32(text, &end);
    if (v == 0 && *end)
        return false;
    // Both extremes of the narrow widths are refused.
    switch (Length()) {
    case 1:
        return v >= -127 && v <= 126 && (Store(d, static_cast<int8_t>(v)), true);
    case 2:
        return v >= -32767 && v <= 32766 && (Store(d, static_cast<int16_t>(v)), true);
    case 4:
        return Store(d, v), true;
    }
    return false;
}

// --- Boolean ---

string DTable::BooleanField::Text() {
    // Any non-zero byte reads as TRUE, which covers both the 1 that SetText stores and the 0xFF of
    // SetDefault.
    const uint8_t *d = Data();
    return string(!d ? "" : *d ? "TRUE" : "FALSE");
}

bool DTable::BooleanField::SetText(const char *text) {
    if (!text)
        return false;
    // Empty text means the default, not FALSE, so a field whose option says true becomes true.
    if (!*text) {
        SetDefault();
        return Data() != nullptr;
    }
    uint8_t *d = Data();
    if (!d)
        return false;
    for (const char *yes : {"TRUE", "YES", "Y"})
        if (EqualsIgnoringCase(text, yes))
            return *d = 1, true;
    for (const char *no : {"FALSE", "NO", "N"})
        if (EqualsIgnoringCase(text, no))
            return *d = 0, true;
    // An unknown word leaves the old value in place.
    return false;
}

void DTable::BooleanField::SetDefault() {
    if (uint8_t *d = Data())
        *d = (Options() & ktbl::kBooleanDefaultTrue) ? 0xFF : 0x00;
}

// --- Binary ---

string DTable::BinaryField::Text() {
    const uint8_t *d = Data();
    // Text ends at the first NUL; bytes behind it stay in the field but are not shown.
    return d ? Prefix(d, Length()) : string("");
}

bool DTable::BinaryField::SetText(const char *text) {
    uint8_t *d = text ? Data() : nullptr;
    if (!d)
        return false;
    // The text's bytes up to its terminator, never beyond it; the rest of the field is cleared.
    size_t n = strnlen(text, Length());
    // No byte is reserved for a terminator, unlike a Text field: length 4 holds all of "abcd".
    std::memcpy(d, text, n);
    std::memset(d + n, 0, Length() - n);
    return true;
}

// --- the collection ---

iref<Table::Field> DTable::FieldsCollection::Item(uint32_t ordinal) {
    // Ordinals start at 1. Letting 0 through would wrap to the largest index in the subtraction
    // below.
    if (ordinal == 0 || ordinal > layout->Count())
        return iref<Table::Field>();
    return At(ordinal - 1);
}

iref<Table::Field> DTable::FieldsCollection::At(uint32_t i) {
    // Later fields are made anew on each call, so two requests give two objects over the same
    // bytes.
    if (i >= kKept)
        return Make(i);
    // The optional tells "not made yet" from "made, but empty", which is what Make returns for an
    // unknown type.
    if (!kept[i])
        kept[i] = Make(i);
    return *kept[i];
}

iref<Table::Field> DTable::FieldsCollection::Make(uint32_t i) {
    // The field keeps this pointer into the layout's descriptors.
    const KTBL_FieldDesc *d = &layout->Descriptor(i);
    uint64_t offset = layout->Offset(i);
    switch (d->type) {
    case ktbl::kUntyped:
        return MakeShared<Table::Field, DTable::Field>(record, d, offset);
    case ktbl::kText:
        return MakeShared<Table::Field, DTable::TextField>(record, d, offset);
    case ktbl::kNumber:
        return MakeShared<Table::Field, DTable::NumericField>(record, d, offset);
    case ktbl::kBoolean:
        return MakeShared<Table::Field, DTable::BooleanField>(record, d, offset);
    case ktbl::kBinary:
        return MakeShared<Table::Field, DTable::BinaryField>(record, d, offset);
    default:
        // Callers must test the handle before using it.
        return iref<Table::Field>();
    }
}

iref<Table::Field> DTable::FieldsCollection::ItemById(uint32_t id) {
    const std::vector<uint32_t> &ids = layout->Ids();
    // A linear search in record order; with duplicate ids the first field wins.
    for (uint32_t i = 0, n = static_cast<uint32_t>(ids.size()); i < n; ++i)
        if (ids[i] == id)
            return At(i);
    return iref<Table::Field>();
}

void DTable::FieldsCollection::Assign(Table::FieldsCollection *other) {
    if (!record || !other)
        return;
    auto *mine = dynamic_cast<DTable::FieldsCollection *>(other);
    if (mine && !mine->record) {
        for (uint32_t i = 1; i <= Count(); ++i)
            if (iref<Table::Field> f = Item(i))
                f->SetDefault();
        return;
    }
    // Layouts are compared by address, so two equal ones built separately still go field by field.
    if (mine && mine->record->Layout() == layout) {
        uint8_t *to = record->Data();
        const uint8_t *from = mine->record->Data();
        // Assigning a record to itself must not reach memcpy, which forbids overlapping ranges.
        if (to && from && to != from)
            std::memcpy(to, from, static_cast<size_t>(layout->RecordLength()));
        return;
    }
    for (uint32_t i = 1; i <= Count(); ++i) {
        iref<Table::Field> f = Item(i);
        if (!f)
            continue;
        iref<Table::Field> source = other->ItemById(f->Id());
        // The result is not looked at: a field that refuses the source's text keeps its old value
        // and the loop goes on. The cast holds because Make creates nothing but DTable::Field and
        // its subclasses.
        static_cast<DTable::Field *>(f.Get())->Assign(source.Get());
    }
}
