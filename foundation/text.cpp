#include "foundation/text.h"

#include <cctype>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

char *CopyOf(const char *s, size_t length) {
    char *buffer = new char[length + 1];
    if (length)
        std::memcpy(buffer, s, length);
    buffer[length] = '\0';
    return buffer;
}

// Tests n before reading s[n], so `s` needs no terminator within its first `most` bytes: "abcdef"
// with 3 gives 3, "ab" with 5 gives 2.
size_t BoundedLength(const char *s, size_t most) {
    size_t n = 0;
    while (n < most && s[n])
        ++n;
    return n;
}

// Takes a fresh new[] buffer over, freeing it should the body not be made.
arptr<char> *BodyFor(char *buffer) {
    try {
        return new arptr<char>(buffer);
    } catch (...) {
        delete[] buffer;
        throw;
    }
}

// Only `b` may be null: `a` is measured unchecked, so the operators turn a null left side into ""
// first.
aref<char> Concat(const char *a, const char *b) {
    size_t la = std::strlen(a), lb = b ? std::strlen(b) : 0;
    char *buffer = new char[la + lb + 1];
    std::memcpy(buffer, a, la);
    if (lb)
        std::memcpy(buffer + la, b, lb);
    buffer[la + lb] = '\0';
    return aref<char>(BodyFor(buffer));
}

} // namespace

int TextCompare(const char *a, const char *b) {
    if (!a)
        a = "";
    if (!b)
        b = "";
#ifdef _WIN32
    int c = lstrcmpA(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
#else
    // First without case; the first difference in case decides a tie, lower case first.
    int tie = 0;
    for (size_t i = 0;; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        int lx = std::tolower(x), ly = std::tolower(y);
        if (lx != ly)
            return lx < ly ? -1 : 1;
        if (!x)
            return tie;
        // Kept from the first difference in case and used only if the texts match to their ends:
        // "aB" against "Ab" gives -1.
        if (!tie && x != y)
            tie = std::islower(x) ? -1 : 1;
    }
#endif
}

int TextCompareIgnoringCase(const char *a, const char *b) {
    if (!a)
        a = "";
    if (!b)
        b = "";
#ifdef _WIN32
    int c = lstrcmpiA(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
#else
    for (size_t i = 0;; ++i) {
        int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
#endif
}

bool AppendTextSortKey(const char *s, size_t n, bool ignoreCase, std::string &out) {
#ifdef _WIN32
    if (n > 0x7FFFFFFF)
        return false;
    DWORD flags = LCMAP_SORTKEY | (ignoreCase ? NORM_IGNORECASE : 0);
    // The empty text (which a length cannot name) as a terminated one.
    const char *text = n == 0 ? "" : s;
    int length = n == 0 ? -1 : static_cast<int>(n);
    // Keys are a few bytes per character; a first call finds the size when that is not enough.
    size_t at = out.size();
    int size = static_cast<int>(4 * n + 16);
    out.resize(at + static_cast<size_t>(size));
    int made = LCMapStringA(LOCALE_USER_DEFAULT, flags, text, length, &out[at], size);
    if (made <= 0) {
        size = LCMapStringA(LOCALE_USER_DEFAULT, flags, text, length, nullptr, 0);
        if (size <= 0) {
            out.resize(at);
            return false;
        }
        out.resize(at + static_cast<size_t>(size));
        made = LCMapStringA(LOCALE_USER_DEFAULT, flags, text, length, &out[at], size);
    }
    if (made <= 0) {
        out.resize(at);
        return false;
    }
    out.resize(at + static_cast<size_t>(made));
    return true;
#else
    // The letters without case, then (unless case is ignored) one mark per byte: lower case before upper case
    // at the first byte where only case differs, as TextCompare breaks a tie.
    for (size_t i = 0; i < n; ++i)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    if (ignoreCase)
        return true;
    out += '\0';
    for (size_t i = 0; i < n; ++i)
        out += std::isupper(static_cast<unsigned char>(s[i])) ? '\2' : '\1';
    return true;
#endif
}

aref<char>::aref(const char *s) : xref(BodyFor(CopyOf(s ? s : "", s ? std::strlen(s) : 0))) {}

// The sign is tested before the cast, which would turn -1 into a huge size_t.
aref<char>::aref(const char *s, int length)
    : xref(BodyFor(s && length > 0 ? CopyOf(s, BoundedLength(s, static_cast<size_t>(length))) : CopyOf("", 0))) {}

int aref<char>::Length() const {
    const char *s = Get();
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

aref<char> &aref<char>::operator+=(const char *s) {
    *this = *this + s;
    return *this;
}

aref<char> operator+(const aref<char> &a, const char *b) { return Concat(a.c_str(), b); }
aref<char> operator+(const aref<char> &a, const aref<char> &b) { return Concat(a.c_str(), b.c_str()); }
aref<char> operator+(const char *a, const aref<char> &b) { return Concat(a ? a : "", b.c_str()); }

RString::RString(const char *s) : aptr<char>(s ? CopyOf(s, std::strlen(s)) : nullptr) {}

RString &RString::operator=(const char *s) {
    // Copied before the old buffer is replaced, so that `s` may point into it and a failed
    // allocation leaves it in place.
    char *copy = s ? CopyOf(s, std::strlen(s)) : nullptr;
    aptr<char>::operator=(copy);
    return *this;
}
