#pragma once
// Shared text: aref<char> (and string, its everyday name) on a counted array body, and RString, a text buffer
// owned outright. A text may be null (no buffer) or empty; readers treat both as "". Comparisons follow the
// Windows lstrcmpA order (see TextCompare).
#include "foundation/ptr.h"
#include "foundation/ref.h"
#include "foundation/vec.h"

#include <cstddef>
#include <string>

// Three-way text comparison (-1, 0 or 1); a null text is the empty text. On Windows it is lstrcmpA (the user's
// locale, word sort). Elsewhere it approximates that order: letters compare without case first, and texts that
// differ only in case put lower case first ("a" < "A" < "b"); other bytes compare by value. Equal (0) only for
// identical texts.
int TextCompare(const char *a, const char *b);
// As TextCompare without regard to case: lstrcmpiA on Windows; elsewhere the bytes compare by value after
// lower-casing the ASCII letters, so only identical texts up to case are equal.
int TextCompareIgnoringCase(const char *a, const char *b);

// A sort key for the first `n` bytes of `s` (no NUL among them): the bytes of two keys compare (as unsigned
// bytes, a proper prefix first) as TextCompare (with `ignoreCase`, TextCompareIgnoringCase) compares the texts,
// equal keys for texts that compare equal. On Windows LCMapStringA makes it (the user's locale, word sort).
// Appends the key to `out`; false (nothing appended) when no key could be made.
bool AppendTextSortKey(const char *s, size_t n, bool ignoreCase, std::string &out);

template <> class aref<char> : public xref {
  public:
    // A null text.
    aref() : xref(new arptr<char>()) {}
    explicit aref(arptr<char> *body) : xref(body) {}
    // A copy of `s`; a null `s` gives an empty (not null) text.
    aref(const char *s);
    // A copy of at most `length` characters of `s` (fewer when `s` ends first), terminated; a null `s` or a
    // negative length gives an empty text.
    aref(const char *s, int length);
    // Takes a buffer made with new char[] over as the text, without copying.
    static aref Adopt(char *buffer) { return aref(new arptr<char>(buffer)); }

    // The text's buffer, null for a null text.
    char *Get() const { return static_cast<arptr<char> *>(body)->Get(); }
    // Never null: "" for a null text.
    const char *c_str() const {
        const char *s = Get();
        return s ? s : "";
    }
    bool IsNull() const { return Get() == nullptr; }
    // True for a null text and for "".
    bool IsEmpty() const { return !Get() || !*Get(); }
    int Length() const;
    // REQUIRES: a text that is not null, 0 <= i <= Length().
    char &operator[](std::ptrdiff_t i) const { return Get()[i]; }

    // Appends `s` (a null `s` appends nothing) in a new body; other handles on the old text keep it.
    aref &operator+=(const char *s);
    aref &operator+=(const aref &s) { return *this += s.c_str(); }
};

// The concatenation in a new text of the combined length.
aref<char> operator+(const aref<char> &a, const char *b);
aref<char> operator+(const aref<char> &a, const aref<char> &b);
aref<char> operator+(const char *a, const aref<char> &b);

inline bool operator==(const aref<char> &a, const aref<char> &b) { return TextCompare(a.c_str(), b.c_str()) == 0; }
inline bool operator!=(const aref<char> &a, const aref<char> &b) { return TextCompare(a.c_str(), b.c_str()) != 0; }
inline bool operator<(const aref<char> &a, const aref<char> &b) { return TextCompare(a.c_str(), b.c_str()) < 0; }
inline bool operator>(const aref<char> &a, const aref<char> &b) { return TextCompare(a.c_str(), b.c_str()) > 0; }
inline bool operator<=(const aref<char> &a, const aref<char> &b) { return TextCompare(a.c_str(), b.c_str()) <= 0; }
inline bool operator>=(const aref<char> &a, const aref<char> &b) { return TextCompare(a.c_str(), b.c_str()) >= 0; }
inline bool operator==(const aref<char> &a, const char *b) { return TextCompare(a.c_str(), b) == 0; }
inline bool operator!=(const aref<char> &a, const char *b) { return TextCompare(a.c_str(), b) != 0; }
inline bool operator<(const aref<char> &a, const char *b) { return TextCompare(a.c_str(), b) < 0; }
inline bool operator>(const aref<char> &a, const char *b) { return TextCompare(a.c_str(), b) > 0; }
inline bool operator<=(const aref<char> &a, const char *b) { return TextCompare(a.c_str(), b) <= 0; }
inline bool operator>=(const aref<char> &a, const char *b) { return TextCompare(a.c_str(), b) >= 0; }
inline bool operator==(const char *a, const aref<char> &b) { return TextCompare(a, b.c_str()) == 0; }
inline bool operator!=(const char *a, const aref<char> &b) { return TextCompare(a, b.c_str()) != 0; }
inline bool operator<(const char *a, const aref<char> &b) { return TextCompare(a, b.c_str()) < 0; }
inline bool operator>(const char *a, const aref<char> &b) { return TextCompare(a, b.c_str()) > 0; }
inline bool operator<=(const char *a, const aref<char> &b) { return TextCompare(a, b.c_str()) <= 0; }
inline bool operator>=(const char *a, const aref<char> &b) { return TextCompare(a, b.c_str()) >= 0; }

// The system's everyday text: an aref<char> by another name, sharing bodies with it.
class string : public aref<char> {
  public:
    using aref<char>::aref;
    string() = default;
    string(const aref<char> &text) : aref<char>(text) {}
    static string Adopt(char *buffer) { return string(aref<char>::Adopt(buffer)); }
};

// A text buffer owned outright (not shared).
class RString : public aptr<char> {
  public:
    RString() = default;
    // A copy of `s` (a null `s` gives a null buffer).
    explicit RString(const char *s);
    RString(RString &&other) noexcept : aptr<char>(other.Release()) {}
    RString &operator=(RString &&other) noexcept {
        if (this != &other)
            aptr<char>::operator=(other.Release());
        return *this;
    }
    // Replaces the buffer with a copy of `s`.
    RString &operator=(const char *s);
    // Never null: "" for a null buffer.
    const char *c_str() const { return p ? p : ""; }
};

// Three-way comparison of two text lists: element by element with TextCompare (a null element reads as ""); the
// first difference decides, a proper prefix is less, equal lists give 0.
template <class S> int CompareTextLists(const vec<S *> &a, const vec<S *> &b) {
    int n = a.Count() < b.Count() ? a.Count() : b.Count();
    for (int i = 0; i < n; ++i) {
        int c = TextCompare(a[i] ? a[i]->c_str() : "", b[i] ? b[i]->c_str() : "");
        if (c != 0)
            return c;
    }
    return a.Count() < b.Count() ? -1 : a.Count() > b.Count() ? 1 : 0;
}
