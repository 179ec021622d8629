// The dialogs' icons as the system reads them: each size the icon group offers, picked and made into an icon by
// the system's own reader, with the alpha of its picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Read {
    bool png = false;
    LONG width = 0, height = 0;
    bool someClear = false, someSeen = false;
};

// The picture the group NAME offers for SIZE pixels, through LookupIconIdFromDirectoryEx and
// CreateIconFromResourceEx, and then read back from the icon's colour bitmap.
Read ReadAtSize(const char *name, int size) {
    Read read;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC group = FindResourceA(module, name, MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    if (!group)
        return read;
    auto *directory = static_cast<BYTE *>(LockResource(LoadResource(module, group)));
    int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC picture = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3)); // RT_ICON
    if (!picture)
        return read;
    auto *bytes = static_cast<BYTE *>(LockResource(LoadResource(module, picture)));
    const DWORD length = SizeofResource(module, picture);
    read.png = length >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0;
    HICON icon = CreateIconFromResourceEx(bytes, length, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info) || !info.hbmColor) {
        if (icon)
            DestroyIcon(icon);
        return read;
    }
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    read.width = bm.bmWidth;
    read.height = bm.bmHeight;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = bm.bmWidth;
    bmi.bmiHeader.biHeight = -bm.bmHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4);
    HDC screen = GetDC(nullptr);
    if (GetDIBits(screen, info.hbmColor, 0, bm.bmHeight, pixels.data(), &bmi, DIB_RGB_COLORS) == bm.bmHeight)
        for (size_t i = 3; i < pixels.size(); i += 4) {
            read.someClear |= pixels[i] < 255;
            read.someSeen |= pixels[i] > 0;
        }
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return read;
}

TEST(IconResources, EverySizeIsReadWithItsAlpha) {
    for (const char *name : {"Product", "problem", "deleted"})
        for (int size : {256, 48, 32, 16}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
            Read read = ReadAtSize(name, size);
            EXPECT_EQ(read.png, size == 256);
            EXPECT_EQ(read.width, size);
            EXPECT_EQ(read.height, size);
            EXPECT_TRUE(read.someClear) << "no transparent pixel";
            EXPECT_TRUE(read.someSeen) << "the alpha is not used";
        }
}

} // namespace
