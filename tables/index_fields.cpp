#include "tables/index_fields.h"

#include "foundation/text.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>

namespace {

template <class T> T LoadValue(const uint8_t *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

long double LoadExtended(const uint8_t *p) {
    static_assert(sizeof(long double) >= 10, "long double holds the 80-bit extended format");
    long double v = 0;
    std::memcpy(&v, p, 10);
    return v;
}

template <class T> int Order(T a, T b) { return a < b ? -1 : a > b ? 1 : 0; }

// The text of a field: the bytes up to the first NUL, at most `length` of them.
std::string TextOf(const uint8_t *p, uint32_t length) {
    const char *s = reinterpret_cast<const char *>(p);
    const void *nul = std::memchr(s, 0, length);
    return std::string(s, nul ? static_cast<size_t>(static_cast<const char *>(nul) - s) : length);
}

// A field's text as a terminated string: the field's own bytes when a NUL ends the text inside it, else a copy
// (on the stack for the usual lengths).
class Terminated {
  public:
    Terminated(const uint8_t *p, uint32_t length) : text(reinterpret_cast<const char *>(p)) {
        if (std::memchr(p, 0, length))
            return;
        if (length < sizeof small) {
            std::memcpy(small, p, length);
            small[length] = '\0';
            text = small;
        } else {
            large.assign(text, length);
            text = large.c_str();
        }
    }
    Terminated(const Terminated &) = delete;
    Terminated &operator=(const Terminated &) = delete;
    const char *Text() const { return text; }

  private:
    const char *text;
    char small[256];
    std::string large;
};

// Floating-point keys in one total order: numbers by value (equal infinities equal, -0 equal to 0), then every
// NaN, all equal to each other. Otherwise NaNs and equal infinities would compare below everything both ways and
// a tree holding them could be neither searched nor checked.
int FloatOrder(long double a, long double b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : na ? 1 : -1;
    return Order(a, b);
}

} // namespace

using IndexFieldBase = DTable::IndexesCollection::Index::IndexField;

IndexFieldBase::IndexField(const iref<Table::Field> &field, uint64_t offset, bool descending)
    : field(field), dfield(static_cast<DTable::Field *>(field.Get())), offset(offset), descending(descending) {}

string IndexFieldBase::Name() { return dfield->Label(); }

uint32_t IndexFieldBase::Flags() { return descending ? ktbl::kKeyDescending : 0; }

IndexFieldBase *IndexFieldBase::Make(DTable *table, const KTBL_IndexField &entry) {
    uint32_t ordinal = entry.field + 1;
    if (ordinal == 0 || ordinal > table->Layout().Count())
        return nullptr;
    iref<Table::Field> field = table->Fields()->Item(ordinal);
    if (!field || !dynamic_cast<DTable::Field *>(field.Get()))
        return nullptr;
    uint64_t offset = table->Layout().Offset(ordinal - 1);
    bool descending = (entry.flags & ktbl::kKeyDescending) != 0;
    using Index = DTable::IndexesCollection::Index;
    switch (table->Layout().Descriptor(ordinal - 1).type) {
    case ktbl::kText:
        return new Index::TextIndexField(field, offset, descending, (entry.flags & ktbl::kKeyIgnoreCase) != 0);
    case ktbl::kNumber:
        return new Index::NumericIndexField(field, offset, descending);
    case ktbl::kBoolean:
        return new Index::BooleanIndexField(field, offset, descending);
    case ktbl::kBinary:
        return new Index::BinaryIndexField(field, offset, descending);
    default:
        return nullptr;
    }
}

// Windows orders texts with lstrcmpA / lstrcmpiA (the user's locale, word sort). The portable comparison used
// elsewhere agrees on plain ASCII letters and digits but not everywhere: word sort passes over hyphens and
// apostrophes ("co-op" next to "coop"), puts punctuation and digits in the locale's order rather than by byte
// value, and sorts accented letters (bytes above 127) beside their base letters; natively those compare by byte.
// An index file built on one platform can therefore be out of order on the other for such texts.
int DTable::IndexesCollection::Index::TextIndexField::Compare(const uint8_t *a, const uint8_t *b) {
    // A text that ends before the field does is compared where it lies; only one filling the field is copied
    // to be terminated.
    Terminated x(a, Length()), y(b, Length());
    int c = ignoreCase ? TextCompareIgnoringCase(x.Text(), y.Text()) : TextCompare(x.Text(), y.Text());
    if (!descending)
        return c;
    return c == 0 ? 0 : c > 0 ? -1 : 1;
}

void DTable::IndexesCollection::Index::TextIndexField::Print(std::ostream &out, const uint8_t *value) {
    std::string text = TextOf(value, Length());
    out << '\'';
    for (char ch : text) {
        if (ch == '\'')
            out << '\'';
        out << ch;
    }
    out << '\'';
}

bool DTable::IndexesCollection::Index::TextIndexField::AppendSortKey(const uint8_t *value, std::string &out) {
    const void *nul = std::memchr(value, 0, Length());
    size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - value) : Length();
    return AppendTextSortKey(reinterpret_cast<const char *>(value), n, ignoreCase != 0, out);
}

uint32_t DTable::IndexesCollection::Index::TextIndexField::Flags() {
    return IndexField::Flags() | (ignoreCase ? ktbl::kKeyIgnoreCase : 0);
}

int DTable::IndexesCollection::Index::NumericIndexField::Compare(const uint8_t *a, const uint8_t *b) {
    uint32_t options = dfield->Options();
    switch (Length()) {
    case 1:
        if (!(options & ktbl::kNumberInteger))
            return 0;
        return options & ktbl::kNumberUnsigned ? Order(LoadValue<uint8_t>(a), LoadValue<uint8_t>(b))
                                               : Order(LoadValue<int8_t>(a), LoadValue<int8_t>(b));
    case 2:
        if (!(options & ktbl::kNumberInteger))
            return 0;
        return options & ktbl::kNumberUnsigned ? Order(LoadValue<uint16_t>(a), LoadValue<uint16_t>(b))
                                               : Order(LoadValue<int16_t>(a), LoadValue<int16_t>(b));
    case 4:
        if (options & ktbl::kNumberInteger)
            return options & ktbl::kNumberUnsigned ? Order(LoadValue<uint32_t>(a), LoadValue<uint32_t>(b))
                                                   : Order(LoadValue<int32_t>(a), LoadValue<int32_t>(b));
        return FloatOrder(LoadValue<float>(a), LoadValue<float>(b));
    case 8:
        return options & ktbl::kNumberInteger ? 0 : FloatOrder(LoadValue<double>(a), LoadValue<double>(b));
    case 10:
        return options & ktbl::kNumberInteger ? 0 : FloatOrder(LoadExtended(a), LoadExtended(b));
    default:
        return 0;
    }
}

void DTable::IndexesCollection::Index::NumericIndexField::Print(std::ostream &out, const uint8_t *value) {
    uint32_t options = dfield->Options();
    bool integer = (options & ktbl::kNumberInteger) != 0, isUnsigned = (options & ktbl::kNumberUnsigned) != 0;
    switch (Length()) {
    case 1:
        if (integer) {
            out << (isUnsigned ? int(LoadValue<uint8_t>(value)) : int(LoadValue<int8_t>(value)));
            return;
        }
        break;
    case 2:
        if (integer) {
            out << (isUnsigned ? int(LoadValue<uint16_t>(value)) : int(LoadValue<int16_t>(value)));
            return;
        }
        break;
    case 4:
        if (integer) {
            if (isUnsigned)
                out << LoadValue<uint32_t>(value);
            else
                out << LoadValue<int32_t>(value);
        } else {
            out << LoadValue<float>(value);
        }
        return;
    case 8:
        if (!integer) {
            out << LoadValue<double>(value);
            return;
        }
        break;
    case 10:
        if (!integer) {
            out << LoadExtended(value);
            return;
        }
        break;
    default:
        break;
    }
    out << "???";
}

int DTable::IndexesCollection::Index::BooleanIndexField::Compare(const uint8_t *a, const uint8_t *b) {
    return int(*a != 0) - int(*b != 0);
}

void DTable::IndexesCollection::Index::BooleanIndexField::Print(std::ostream &out, const uint8_t *value) {
    out << (*value ? "true" : "false");
}

int DTable::IndexesCollection::Index::BinaryIndexField::Compare(const uint8_t *a, const uint8_t *b) {
    int c = std::memcmp(a, b, Length());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void DTable::IndexesCollection::Index::BinaryIndexField::Print(std::ostream &out, const uint8_t *value) {
    static const char digits[] = "0123456789abcdef";
    for (uint32_t i = 0; i < Length(); ++i)
        out << digits[value[i] >> 4] << digits[value[i] & 15] << ' ';
    out << "(" << Length() << "byte(s))";
}
