// What a copy puts on the real clipboard, byte for byte.
#include "view/viewtestwindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Lowest byte first, whatever the machine's own order: 24 becomes the bytes 24, 0, 0, 0.
void PutU32(std::vector<unsigned char> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutDouble(std::vector<unsigned char> &out, double v) {
    uint64_t bits;
    // Copies the bit pattern; a cast to an integer would convert the value and lose the fraction.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// The clipboard's block of `format` as bytes, with its allocation flags; empty when there is none.
std::vector<unsigned char> ClipboardBytes(HWND window, UINT format, UINT *flags) {
    // The bytes are copied while the block is locked, because the handle belongs to the clipboard
    // and must not be used after it is closed.
    std::vector<unsigned char> bytes;
    if (!OpenClipboard(window))
        return bytes;
    HANDLE data = GetClipboardData(format);
    if (data) {
        *flags = GlobalFlags(data);
        const unsigned char *p = static_cast<const unsigned char *>(GlobalLock(data));
        if (p)
            bytes.assign(p, p + GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

TEST(ViewClipboard, CopyPutsTheTextAndThePrivateBlockByteForByte) {
    ViewWindow vw(200, 150);
    ThreeDView &v = *vw.view;
    v.mainGroup.AddPoint(1, 2, 3);
    v.mainGroup.AddPoint(0, 0, 300);
    v.mainGroup[1].x = -4.5; // a turned star keeps its fraction
    v.mainGroup[1].y = 1.0 / 3;
    // Sent straight to the window and handled before the call returns, so the clipboard can be
    // read on the next line.
    SendMessageA(vw.window, WM_COPY, 0, 0);

    UINT flags = 0;
    const std::vector<unsigned char> text = ClipboardBytes(vw.window, CF_TEXT, &flags);
    const std::string lines = "1.00\t2.00\t3.00\r\n-4.50\t0.33\t300.00\r\n";
    // A global block may be larger than was asked for, so only a lower bound is checked, with room
    // for the final NUL.
    ASSERT_GE(text.size(), lines.size() + 1);
    // This constructor stops at the first NUL and so ignores spare bytes after the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(text.data())), lines);

    std::vector<unsigned char> expected;
    const char name[] = "Vantor Skyglass Space";
    expected.insert(expected.end(), name, name + sizeof name); // with its NUL: 22 bytes
    PutU32(expected, 24);
    PutU32(expected, 2);
    for (double d : {1.0, 2.0, 3.0, -4.5, 1.0 / 3, 300.0})
        PutDouble(expected, d);
    // 22 bytes of name, two counts of 4 and six doubles of 8: 22 + 8 + 48 = 78.
    ASSERT_EQ(expected.size(), 78u);
    // Cleared again because ClipboardBytes leaves the flags alone when it finds no block, and
    // those of the text would then be checked.
    flags = 0;
    EXPECT_EQ(ClipboardBytes(vw.window, v.clipboardFormat, &flags), expected);
    EXPECT_EQ(flags & GMEM_DDESHARE, static_cast<UINT>(GMEM_DDESHARE));
}

TEST(ViewClipboard, AnEmptyConstellationStillGivesAnEmptyTextAndACountOfZero) {
    ViewWindow vw(200, 150);
    SendMessageA(vw.window, WM_COPY, 0, 0);
    UINT flags = 0;
    const std::vector<unsigned char> text = ClipboardBytes(vw.window, CF_TEXT, &flags);
    ASSERT_FALSE(text.empty());
    // The text is there but ends at once.
    EXPECT_EQ(text[0], 0);
    std::vector<unsigned char> expected;
    const char name[] = "Vantor Skyglass Space";
    expected.insert(expected.end(), name, name + sizeof name);
    PutU32(expected, 24);
    PutU32(expected, 0);
    // The header alone, 30 bytes, with no star after it.
    EXPECT_EQ(ClipboardBytes(vw.window, vw.view->clipboardFormat, &flags), expected);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
}

} // namespace
