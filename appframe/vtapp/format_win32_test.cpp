// Format against the platform's own wvsprintfA, case by case.
#include "appframe/vtapp/format.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

// The one argument of a case.
struct Arg {
    // The kind tells ExpectSame which of the fields below to pass on; the others keep their
    // defaults and are not read.
    enum Kind { None, Int, Int64, Text, WideText, Pointer } kind;
    int i = 0;
    int64_t i64 = 0;
    const char *text = nullptr;
    const wchar_t *wide = nullptr;
    void *pointer = nullptr;
};
// For formats that take no argument: nothing is passed after the format, so such a case must not
// hold a conversion that would fetch one.
Arg None() { return Arg{Arg::None}; }
Arg I(int v) {
    Arg a{Arg::Int};
    a.i = v;
    return a;
}
Arg I64(int64_t v) {
    Arg a{Arg::Int64};
    a.i64 = v;
    return a;
}
Arg T(const char *v) {
    Arg a{Arg::Text};
    a.text = v;
    return a;
}
Arg W(const wchar_t *v) {
    Arg a{Arg::WideText};
    a.wide = v;
    return a;
}
Arg P(uintptr_t v) {
    Arg a{Arg::Pointer};
    a.pointer = reinterpret_cast<void *>(v);
    return a;
}

// Gives the system's answer, against which Format is measured. wvsprintfA writes at most 1024
// bytes; the buffer is one longer and zeroed, so the text stays terminated even when that limit is
// filled.
std::string Platform(const char *format, ...) {
    char buffer[1025] = {};
    va_list args;
    va_start(args, format);
    wvsprintfA(buffer, format, args);
    va_end(args);
    return buffer;
}

// Passes the same arguments to both formatters and prints the format when the results differ. Size
// 1025 lets Format give up to 1024 characters, so its own bound does not cut a text that the
// system would still write whole.
template <class... A> void ExpectSame(const char *format, A... args) {
    EXPECT_EQ(std::string(Format(1025, format, args...).c_str()), Platform(format, args...)) << format;
}

// Unpacks an Arg into a call with the argument's real C++ type. For an Arg this overload wins over
// the template because it is no template itself; the calls inside pass a plain value or nothing
// and so reach the template instead of coming back here.
void ExpectSame(const char *format, const Arg &a) {
    switch (a.kind) {
    case Arg::None:
        return ExpectSame(format);
    case Arg::Int:
        return ExpectSame(format, a.i);
    case Arg::Int64:
        return ExpectSame(format, a.i64);
    case Arg::Text:
        return ExpectSame(format, a.text);
    case Arg::WideText:
        return ExpectSame(format, a.wide);
    case Arg::Pointer:
        return ExpectSame(format, a.pointer);
    }
}

// The table holds no expected texts: what the system prints is the expectation. Two rows traced:
// "%5.3d|" with -7 fills three places, sign included, to "-07" and then adds two blanks; "%999d"
// with 1 gives 998 blanks and the digit, still below the system's limit of 1024.
TEST(FormatOnWindows, AgreesWithTheSystemFormatter) {
    const struct {
        const char *format;
        Arg arg;
    } cases[] = {
        // What the program itself formats.
        {"%s|", T("stars.KX")},
        {"%i", I(-12)},
        {"%u", I(-1)},
        {"%x", I(0xbeef)},
        {"%X", I(0xbeef)},
        {"%04X", I(18)},
        {"%08X", I(5)},
        {"LumeoR error %04X", I(0x12345)},
        // The alternate form: "0x" even for 0, and outside the width and the precision.
        {"%#x", I(0)},
        {"%#X", I(0)},
        {"%#x", I(26)},
        {"%#08x", I(26)},
        {"%#8x|", I(26)},
        {"%-#6x|", I(26)},
        {"%#.5X", I(0x1f)},
        {"%#05X", I(0x1f)},
        {"%#5.3x|", I(0x1f)},
        {"%#x", I(static_cast<int>(0x80000000u))},
        {"%#s|", T("ab")},
        // Precision and the sign.
        {"%.3d", I(-7)},
        {"%5.3d|", I(-7)},
        {"%05.3d|", I(-7)},
        {"%010.3d|", I(-7)},
        {"%-10.3d|", I(-7)},
        {"%.3u|", I(5)},
        {"%.0d|", I(0)},
        {"%5.d|", I(5)},
        {"%05d", I(-42)},
        {"%d", I(INT32_MIN)},
        // Sizes: h is ignored on numbers, one letter only, I64 and I32.
        {"%hd", I(0x18000)},
        {"%hu", I(0x18000)},
        {"%hx", I(0x18000)},
        {"%ld", I(-12)},
        {"%lu", I(-1)},
        {"%lx", I(255)},
        {"%lld|", I(12)},
        {"%hhd|", I(5)},
        {"%I64d", I64(-5000000000LL)},
        {"%I64u", I64(-1)},
        {"%I64X", I64(0xABCDEF0123LL)},
        {"%#I64x|", I64(1)},
        {"%-I64d|", I64(-1)},
        {"%I32d", I(-5)},
        {"%Id", I(-5)},
        {"%Ix", I(0xabc)},
        {"%I6d|", I(5)},
        // Flags in a fixed order.
        {"%0-5d|", I(42)},
        {"%-0-5d|", I(42)},
        {"%#-6x|", I(26)},
        {"%0#8x|", I(26)},
        {"%-05d|", I(-42)},
        {"%--5d|", I(5)},
        {"%##x|", I(5)},
        {"%00d|", I(5)},
        {"%+d", I(5)},
        {"% d", I(5)},
        {"%*d", I(5)},
        // Texts and characters.
        {"%.0s|", T("abc")},
        {"%.1s|", T("abc")},
        {"%3.1s|", T("abc")},
        {"%-3.1s|", T("abc")},
        {"%05s|", T("ab")},
        {"%s|", T(nullptr)},
        {"%.2s|", T(nullptr)},
        {"%hs|", T("narrow")},
        {"%hS|", T("narrow")},
        {"%ls|", W(L"wide")},
        {"%ws|", W(L"wide")},
        {"%S|", W(L"wide")},
        {"%lS|", W(L"wide")},
        {"%.1ls|", W(L"ab")},
        {"%5ls|", W(L"ab")},
        {"%ls|", W(nullptr)},
        {"%c|", I('A')},
        {"%c|", I(0x141)},
        {"%5c|", I('x')},
        {"%-5c|", I('x')},
        {"%05c|", I('x')},
        {"%.3c|", I('x')},
        {"%hc|", I('A')},
        {"%wc|", I('a')},
        {"%lc|", I(L'W')},
        {"%C|", I(L'Q')},
        {"%hC|", I('q')},
        // Pointers: every digit, whatever the width.
        {"%p|", P(0x1234)},
        {"%12p|", P(0x1234)},
        {"%-12p|", P(0x1234)},
        {"%#p|", P(0x12)},
        {"%.3p|", P(0x12)},
        {"%hp|", P(0x12345)},
        {"%p|", P(0)},
        // Unknown letters and the end of the format.
        {"100%%", None()},
        {"%5%|", None()},
        {"%-5%|", None()},
        {"%5q|", None()},
        {"%-5q|", None()},
        {"%5f|", None()},
        {"%#o", None()},
        {"abc%5", None()},
        {"abc%5.2", None()},
        {"abc%", None()},
        {"abc%-", None()},
        {"abc%l", None()},
        {"%999d", I(1)},
    };
    // A format such as %+d copies its letters and leaves the argument unread, which a variadic
    // call permits.
    for (const auto &c : cases)
        ExpectSame(c.format, c.arg);
}

// With several conversions each must take exactly its own argument, or the later ones read wrong
// values.
TEST(FormatOnWindows, SeveralConversionsInARow) {
    ExpectSame("LumeoR call error. LumeoResult:0x%04X, Windows error:0x%08X. Call: %s, line# %i", 18, 5, "x.cpp", 77);
    // By the rules in format.h this is "-1|t|0x0|-07". The 64-bit number stands first: a wrong
    // size taken for it would shift everything after it where arguments lie packed on the stack.
    ExpectSame("%I64d|%s|%#x|%.3d", static_cast<int64_t>(-1), "t", 0, -7);
}

} // namespace
