#include "appframe/vtapp/format.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// What one conversion asks for. The flags are read in the fixed order '-', '#', '0', each at most once; a
// precision of 0 means none was given.
struct Spec {
    enum Type { Unknown, Char, WideChar, Text, WideText, Signed, Unsigned, Hex };
    bool left = false, prefix = false, zero = false;
    bool longSize = false, shortSize = false, wideSize = false, pointerSize = false, size64 = false;
    bool upper = false;
    size_t width = 0;
    size_t precision = 0;
    Type type = Unknown;
};

// Digits of a width or precision; saturates instead of wrapping, the output is cut to the size anyway.
size_t ReadNumber(const char *&p) {
    size_t n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 100000000)
            n = n * 10 + static_cast<size_t>(*p - '0');
        ++p;
    }
    return n;
}

// Reads the conversion after its '%'. An unknown type letter is left unread, so that it is copied as text.
Spec Parse(const char *&p) {
    Spec s;
    if (*p == '-') {
        s.left = true;
        ++p;
    }
    if (*p == '#') {
        s.prefix = true;
        ++p;
    }
    if (*p == '0') {
        s.zero = true;
        ++p;
    }
    s.width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        s.precision = ReadNumber(p);
    }
    if (*p == 'l') {
        s.longSize = true;
        ++p;
    } else if (*p == 'h') {
        s.shortSize = true;
        ++p;
    } else if (*p == 'w') {
        s.wideSize = true;
        ++p;
    } else if (*p == 'I') {
        if (p[1] == '6' && p[2] == '4') {
            s.size64 = true;
            p += 3;
        } else if (p[1] == '3' && p[2] == '2') {
            p += 3;
        } else {
            s.pointerSize = true;
            ++p;
        }
    }
    switch (*p) {
    case 'c':
        s.type = s.longSize ? Spec::WideChar : Spec::Char;
        break;
    case 'C':
        s.type = s.shortSize ? Spec::Char : Spec::WideChar;
        break;
    case 'd':
    case 'i':
        s.type = Spec::Signed;
        break;
    case 's':
        s.type = s.longSize || s.wideSize ? Spec::WideText : Spec::Text;
        break;
    case 'S':
        s.type = s.shortSize || s.wideSize ? Spec::Text : Spec::WideText;
        break;
    case 'u':
        s.type = Spec::Unsigned;
        break;
    case 'p':
        // Always every digit of the pointer: the width given is replaced.
        s.width = 2 * sizeof(void *);
        s.zero = true;
        s.pointerSize = true;
        s.upper = true;
        s.type = Spec::Hex;
        break;
    case 'X':
        s.upper = true;
        s.type = Spec::Hex;
        break;
    case 'x':
        s.type = Spec::Hex;
        break;
    default:
        return s;
    }
    ++p;
    return s;
}

char NarrowChar(wint_t c) { return static_cast<unsigned long>(c) < 0x80 ? static_cast<char>(c) : '?'; }

std::string Digits(uint64_t v, unsigned base, bool upper) {
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[24];
    char *end = buffer + sizeof buffer;
    char *d = end;
    do {
        *--d = set[v % base];
        v /= base;
    } while (v);
    return std::string(d, end);
}

// The number a numeric conversion takes: 32 bits unless I64 is given (h is read and ignored), sign-extended
// for %d and %i only.
uint64_t NumberArgument(const Spec &s, va_list &args, bool &negative) {
    negative = false;
    if (s.size64 && !s.pointerSize) {
        int64_t v = va_arg(args, int64_t);
        negative = s.type == Spec::Signed && v < 0;
        return negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    }
    if (s.pointerSize && sizeof(void *) > 4) {
        intptr_t v = va_arg(args, intptr_t);
        negative = s.type == Spec::Signed && v < 0;
        return negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(static_cast<uintptr_t>(v));
    }
    if (s.type == Spec::Signed) {
        int32_t v = va_arg(args, int32_t);
        negative = v < 0;
        return negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
    }
    return va_arg(args, uint32_t);
}

// Appends `n` characters `c`, never beyond `limit` characters in all.
void Fill(std::string &out, size_t n, char c, size_t limit) {
    if (out.size() < limit)
        out.append(n < limit - out.size() ? n : limit - out.size(), c);
}

// One conversion, laid out as wvsprintfA does: the precision is the least number of characters of the number
// including its sign ('0' fills up to the width instead when set, '-' cancels '0'); spaces fill from the
// precision to the width; a "0x" prefix stands outside both. Nothing is made beyond `limit` characters.
void Convert(std::string &out, Spec s, va_list &args, size_t limit) {
    if (s.left)
        s.zero = false;
    std::string body;   // the converted value, without padding, zeros or prefix
    std::string prefix; // the sign and "0x" or "0X"
    size_t zeros = 0;
    switch (s.type) {
    case Spec::Unknown:
        // Only the spaces up to the width; the letter follows as plain text.
        if (!s.left && s.width > s.precision)
            Fill(out, s.width - s.precision, ' ', limit);
        return;
    case Spec::Char:
        body = std::string(1, static_cast<char>(va_arg(args, int)));
        s.precision = 1;
        break;
    case Spec::WideChar:
        body = std::string(1, NarrowChar(static_cast<wint_t>(va_arg(args, int))));
        s.precision = 1;
        break;
    case Spec::Text: {
        const char *t = va_arg(args, const char *);
        if (!t)
            t = "(null)";
        size_t n = 0;
        while ((s.precision == 0 || n < s.precision) && n < limit && t[n])
            ++n;
        body.assign(t, n);
        s.precision = n;
        break;
    }
    case Spec::WideText: {
        const wchar_t *w = va_arg(args, const wchar_t *);
        if (!w)
            w = L"(null)";
        size_t n = 0;
        while ((s.precision == 0 || n < s.precision) && n < limit && w[n])
            body += NarrowChar(static_cast<wint_t>(w[n++]));
        s.precision = n;
        break;
    }
    case Spec::Signed:
    case Spec::Unsigned:
    case Spec::Hex: {
        bool negative = false;
        uint64_t v = NumberArgument(s, args, negative);
        body = Digits(v, s.type == Spec::Hex ? 16 : 10, s.upper);
        if (s.prefix && s.type == Spec::Hex)
            prefix = s.upper ? "0X" : "0x";
        if (negative)
            prefix += '-';
        const size_t length = body.size() + (negative ? 1 : 0);
        if (s.precision < length)
            s.precision = length;
        if (s.zero && s.width > s.precision)
            s.precision = s.width;
        zeros = s.precision - length;
        break;
    }
    }
    const size_t spaces = s.width > s.precision ? s.width - s.precision : 0;
    if (!s.left)
        Fill(out, spaces, ' ', limit);
    out += prefix;
    Fill(out, zeros, '0', limit);
    out += body;
    if (s.left)
        Fill(out, spaces, ' ', limit);
}

} // namespace

aref<char> FormatV(int size, const char *format, va_list args) {
    if (size < 1)
        return aref<char>("");
    const size_t limit = static_cast<size_t>(size - 1);
    std::string out;
    const char *p = format ? format : "";
    // A va_list that can be passed on by reference on every target.
    va_list rest;
    va_copy(rest, args);
    while (*p && out.size() < limit) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += *p++;
            continue;
        }
        Spec s = Parse(p);
        Convert(out, s, rest, limit);
    }
    va_end(rest);
    if (out.size() > limit)
        out.resize(limit);
    return aref<char>(out.c_str());
}

aref<char> Format(int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    aref<char> result = FormatV(size, format, args);
    va_end(args);
    return result;
}

aref<char> Join(const list<aref<char>> &texts, const char *separator) {
    std::string out;
    for (int i = 0; i < texts.Count(); ++i) {
        if (i > 0) {
            if (separator)
                out += separator;
            out += ' ';
        }
        // A null element reads as an empty text, as in the other text-list helpers.
        if (texts[i])
            out += texts[i]->c_str();
    }
    return aref<char>(out.c_str());
}
