#include "appframe/vtapp/format.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

struct Spec {
    bool left = false, zero = false, alt = false;
    int width = 0;
    int precision = -1;
    bool wide = false;   // l prefix on c/s: a wide character or text
    bool narrow = false; // h prefix
};

void Pad(std::string &out, size_t n, char c) { out.append(n, c); }

void EmitField(std::string &out, const Spec &s, const std::string &body, const std::string &prefix, bool numeric) {
    size_t len = prefix.size() + body.size();
    size_t pad = s.width > 0 && static_cast<size_t>(s.width) > len ? s.width - len : 0;
    if (s.left) {
        out += prefix;
        out += body;
        Pad(out, pad, ' ');
    } else if (s.zero && numeric) {
        out += prefix;
        Pad(out, pad, '0');
        out += body;
    } else {
        Pad(out, pad, ' ');
        out += prefix;
        out += body;
    }
}

std::string Digits(uint32_t v, unsigned base, bool upper, int precision) {
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string d;
    do {
        d.insert(d.begin(), set[v % base]);
        v /= base;
    } while (v);
    if (precision >= 0 && d.size() < static_cast<size_t>(precision))
        d.insert(0, precision - d.size(), '0');
    return d;
}

std::string NarrowWide(const wchar_t *w, int precision) {
    std::string r;
    for (; *w && (precision < 0 || static_cast<int>(r.size()) < precision); ++w)
        r += static_cast<unsigned long>(*w) < 0x80 ? static_cast<char>(*w) : '?';
    return r;
}

} // namespace

aref<char> FormatV(int size, const char *format, va_list args) {
    if (size < 1)
        return aref<char>("");
    std::string out;
    const char *p = format ? format : "";
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += *p++;
            continue;
        }
        Spec s;
        for (;; ++p) {
            if (*p == '-')
                s.left = true;
            else if (*p == '0')
                s.zero = true;
            else if (*p == '#')
                s.alt = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9')
            s.width = s.width * 10 + (*p++ - '0');
        if (*p == '.') {
            ++p;
            s.precision = 0;
            while (*p >= '0' && *p <= '9')
                s.precision = s.precision * 10 + (*p++ - '0');
        }
        if (*p == 'l' || *p == 'w') {
            s.wide = true;
            ++p;
        } else if (*p == 'h') {
            s.narrow = true;
            ++p;
        }
        char type = *p;
        if (!type)
            break;
        ++p;
        switch (type) {
        case 'd':
        case 'i': {
            int32_t v = va_arg(args, int32_t);
            if (s.narrow)
                v = static_cast<int16_t>(v);
            uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            EmitField(out, s, Digits(mag, 10, false, s.precision), v < 0 ? "-" : "", true);
            break;
        }
        case 'u': {
            uint32_t v = va_arg(args, uint32_t);
            if (s.narrow)
                v = static_cast<uint16_t>(v);
            EmitField(out, s, Digits(v, 10, false, s.precision), "", true);
            break;
        }
        case 'x':
        case 'X':
        case 'p': {
            uint32_t v = type == 'p' ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(va_arg(args, void *)))
                                     : va_arg(args, uint32_t);
            if (s.narrow)
                v = static_cast<uint16_t>(v);
            bool upper = type != 'x';
            if (type == 'p' && s.precision < 0)
                s.precision = 8;
            std::string prefix = s.alt && v ? (upper ? "0X" : "0x") : "";
            EmitField(out, s, Digits(v, 16, upper, s.precision), prefix, true);
            break;
        }
        case 'c':
        case 'C': {
            int v = va_arg(args, int);
            char c = (s.wide || type == 'C') && !s.narrow ? ((v >= 0 && v < 0x80) ? static_cast<char>(v) : '?')
                                                          : static_cast<char>(v);
            EmitField(out, s, std::string(1, c), "", false);
            break;
        }
        case 's':
        case 'S': {
            bool wide = (s.wide || type == 'S') && !s.narrow;
            std::string body;
            if (wide) {
                const wchar_t *w = va_arg(args, const wchar_t *);
                body = w ? NarrowWide(w, s.precision) : "(null)";
            } else {
                const char *t = va_arg(args, const char *);
                if (!t)
                    t = "(null)";
                size_t n = std::strlen(t);
                if (s.precision >= 0 && n > static_cast<size_t>(s.precision))
                    n = s.precision;
                body.assign(t, n);
            }
            EmitField(out, s, body, "", false);
            break;
        }
        default:
            // An unknown type letter is copied as it stands.
            out += type;
            break;
        }
    }
    if (out.size() > static_cast<size_t>(size - 1))
        out.resize(size - 1);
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
        out += texts[i]->c_str();
    }
    return aref<char>(out.c_str());
}
