/*
 * Tests the icon code from pictures to bytes and back. Generated discs go through WriteIco and
 * ReadIco, the results are compared with the pictures and with IconProblems, and fixed byte
 * positions are checked directly so that a mistake shared by writer and reader still shows. Other
 * tests damage good files or good entries in one place at a time and expect an error or an exact
 * list of problems. The XPM reader and the picture operations are tested on tiny inputs whose
 * results can be worked out by hand.
 */
#include "tools/icons/ico_file.h"
#include "tools/icons/icon_check.h"
#include "tools/icons/png_codec.h"
#include "tools/icons/xpm_picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

using namespace icons;

namespace {

// A disc with a soft edge on a clear ground, its colour varying across it; the clear pixels hold colour too,
// which the file must not keep.
IconImage Disc(int size) {
    IconImage image(size, size);
    // In integers only, so that the pictures themselves are the same on every machine.
    const int outer = size * size * 2 / 3, inner = size * size / 3; // squared radii, in half pixels
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Doubled coordinates put the centre between pixels without fractions: for size 16, dx
            // runs from -15 to 15 in steps of 2. There outer is 170 and inner 85, so dx 9 and dy 7
            // give d = 130 and alpha 40 * 255 / 85 = 120, while a corner, with d = 450, is clear.
            const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size, d = dx * dx + dy * dy;
            uint8_t *p = image.At(x, y);
            // Red grows with x and green with y, so a flipped or shifted picture would not compare
            // equal. For size 16 the last column gets 15 * 255 / 16 = 239.
            p[0] = static_cast<uint8_t>(x * 255 / size);
            p[1] = static_cast<uint8_t>(y * 255 / size);
            p[2] = 200;
            p[3] = static_cast<uint8_t>(d <= inner ? 255 : d >= outer ? 0 : (outer - d) * 255 / (outer - inner));
        }
    return image;
}

// The 256 picture comes first; the tests below count on it being entry 0 and the 48 picture entry
// 1.
std::vector<IconImage> FourSizes() { return {Disc(256), Disc(48), Disc(32), Disc(16)}; }

uint32_t Le32(const std::vector<uint8_t> &b, size_t at) {
    // The top byte is widened to unsigned before the shift, because a value of 128 or more shifted
    // by 24 would not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t Le16(const std::vector<uint8_t> &b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Be32(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

TEST(IcoFile, FourSizesReadBackAsWritten) {
    std::vector<IconImage> pictures = FourSizes();
    std::vector<IcoEntry> entries = ReadIco(WriteIco(pictures));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(IconProblems(entries, {{256, 256}, {48, 48}, {32, 32}, {16, 16}}).empty());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        // Among these four, the first is the one stored as PNG; the other three are bitmaps.
        EXPECT_EQ(entries[i].png, i == 0);
        IconImage expected = pictures[i];
        // The discs keep colour under clear pixels and the file does not, so the expected picture
        // needs the same clearing before it can match.
        ClearHiddenColours(expected);
        EXPECT_EQ(entries[i].image.rgba, expected.rgba);
    }
}

// The bytes follow from the pictures alone, on every machine: the same pictures always make this file.
TEST(IcoFile, TheSamePicturesMakeTheSameBytes) {
    std::vector<uint8_t> file = WriteIco(FourSizes());
    // Two runs in one process show that nothing varies between calls. The fixed size and checksum
    // below tie the bytes down across machines too, so a change to Disc, the row filters, the
    // deflate settings or the file layout means new numbers here.
    EXPECT_EQ(file, WriteIco(FourSizes()));
    EXPECT_EQ(file.size(), 22965u);
    EXPECT_EQ(crc32(0, file.data(), static_cast<uInt>(file.size())), 3517239827u);
}

// A 3x2 bitmap, read byte by byte: the layout Windows expects, without this project's reader.
TEST(IcoFile, ABitmapIsLaidOutAsWindowsReadsIt) {
    IconImage image(3, 2);
    const uint8_t pixels[6][4] = {{10, 20, 30, 255}, {40, 50, 60, 127}, {70, 80, 90, 0},
                                  {1, 2, 3, 128},    {4, 5, 6, 255},    {7, 8, 9, 1}};
    // Index 4, for example, lands at column 1 of row 1, so the table above reads as the picture's
    // two rows from the top.
    for (int i = 0; i < 6; ++i)
        std::memcpy(image.At(i % 3, i / 3), pixels[i], 4);
    std::vector<uint8_t> file = WriteIco({image});
    // The colours take 24 bytes. Three mask bits need one byte, padded to four, and two rows make
    // 8, so the whole file is 6 + 16 + 40 + 24 + 8 = 94 bytes.
    const size_t colours = 3 * 2 * 4, mask = 2 * 4; // mask rows padded to 32 bits
    ASSERT_EQ(file.size(), 6 + 16 + 40 + colours + mask);
    // The file header is three 16-bit fields: a zero, the type (1 for an icon, 2 for a cursor) and
    // the number of pictures.
    EXPECT_EQ(Le16(file, 0), 0u);
    EXPECT_EQ(Le16(file, 2), 1u);
    EXPECT_EQ(Le16(file, 4), 1u);
    // The 16-byte directory entry starts at 6 with one byte each for width and height, then the
    // palette size and a reserved byte, both 0 here.
    EXPECT_EQ(file[6], 3);
    EXPECT_EQ(file[7], 2);
    EXPECT_EQ(file[8], 0);
    EXPECT_EQ(file[9], 0);
    EXPECT_EQ(Le16(file, 10), 1u);
    EXPECT_EQ(Le16(file, 12), 32u);
    // The picture's length, 72 bytes, covers the bitmap header, colours and mask. Its offset, 22,
    // is the 6-byte header plus one 16-byte entry.
    EXPECT_EQ(Le32(file, 14), 40 + colours + mask);
    EXPECT_EQ(Le32(file, 18), 22u);
    const size_t bmp = 22;
    EXPECT_EQ(Le32(file, bmp), 40u);
    EXPECT_EQ(Le32(file, bmp + 4), 3u);
    EXPECT_EQ(Le32(file, bmp + 8), 4u); // twice the height: colours and mask
    EXPECT_EQ(Le16(file, bmp + 12), 1u);
    EXPECT_EQ(Le16(file, bmp + 14), 32u);
    EXPECT_EQ(Le32(file, bmp + 16), 0u); // BI_RGB
    // The bottom row first, blue-green-red-alpha; the clear pixel's colour is dropped.
    const std::vector<uint8_t> rows = {3,  2,  1,  128, 6,  5,  4,  255, 9, 8, 7, 1,
                                       30, 20, 10, 255, 60, 50, 40, 127, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + bmp + 40, file.begin() + bmp + 40 + colours), rows);
    // Masked out (1, from the high bit) where alpha is below one half: bottom row x=2, top row x=1 and x=2.
    const std::vector<uint8_t> masks = {0x20, 0, 0, 0, 0x60, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + bmp + 40 + colours, file.end()), masks);
}

TEST(IcoFile, The256PictureIsAPngOfOnlyItsPixels) {
    IconImage image = Disc(256);
    std::vector<uint8_t> file = WriteIco({image});
    EXPECT_EQ(file[6], 0); // 256 is written 0
    EXPECT_EQ(file[7], 0);
    const size_t offset = Le32(file, 18), size = Le32(file, 14);
    // The picture must end exactly where the file does, so nothing trails it.
    ASSERT_EQ(offset + size, file.size());
    std::vector<uint8_t> png(file.begin() + offset, file.end());
    ASSERT_EQ(std::memcmp(png.data(), kPngSignature, 8), 0);
    std::vector<std::string> chunks;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence steps of 12 plus
    // the length. The first one follows the 8-byte signature.
    for (size_t at = 8; at + 8 <= png.size(); at += 12 + Be32(png, at))
        chunks.emplace_back(reinterpret_cast<const char *>(&png[at + 4]), 4);
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // The signature takes 8 bytes and IHDR's length and type another 8. Width and height fill the
    // first 8 bytes of its data, so the depth is at offset 8 there and the colour type at 9.
    EXPECT_EQ(png[8 + 8 + 8], 8); // bit depth
    EXPECT_EQ(png[8 + 8 + 9], 6); // RGBA
    ClearHiddenColours(image);
    // Decoding goes through libpng, so the project's own encoder is checked against an independent
    // reader.
    EXPECT_EQ(DecodePng(png.data(), png.size()).rgba, image.rgba);
}

TEST(IcoFile, PicturesThatDoNotFitAreRefused) {
    // Three refusals: no pictures at all, a side above 256 and a side of 0.
    EXPECT_THROW(WriteIco({}), IconError);
    EXPECT_THROW(WriteIco({IconImage(257, 16)}), IconError);
    EXPECT_THROW(WriteIco({IconImage(0, 16)}), IconError);
}

// Every damaged file is a clear error, never a crash or a read outside it (the ASan build runs this too).
TEST(IcoFile, DamagedFilesAreErrors) {
    const std::vector<uint8_t> good = WriteIco(FourSizes());
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    // Copies the good file and replaces a single byte, so each such case differs from a readable
    // icon in one place.
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    // The offset field sits 12 bytes into a directory entry: at 6 + 12 = 18 for the first entry
    // and at 6 + 16 + 12 = 34 for the second.
    const size_t pngStart = Le32(good, 18), bitmap48 = Le32(good, 6 + 16 + 12);
    // The positions are chosen to hit one check each. Thirty bytes end inside the second directory
    // entry, and dropping the last byte makes the last picture run past the end. In the PNG, byte
    // 40 is the last letter of the IDAT chunk's type, since the signature and IHDR take 33 bytes
    // and the length 4. The 48 bitmap should state a height of 96, colours and mask together, so
    // 48 is wrong.
    std::vector<Case> cases = {
        {"empty", {}},
        {"a cursor", with(2, 2)},
        {"no pictures", with(4, 0)},
        {"directory cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"picture past the end", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"offset into the directory", with(18, 6)},
        {"PNG damaged", with(pngStart + 40, good[pngStart + 40] ^ 0xff)},
        {"directory width not the PNG's", with(6, 128)},
        {"bitmap header size", with(bitmap48, 12)},
        {"bitmap height not doubled", with(bitmap48 + 8, 48)},
        {"bitmap compressed", with(bitmap48 + 16, 3)},
    };
    for (const Case &c : cases)
        EXPECT_THROW(ReadIco(c.bytes), IconError) << c.what;
}

TEST(IconCheck, SaysWhatIsWrong) {
    // One PNG entry and one bitmap entry are enough to reach both sides of the format checks. The
    // unchanged entries must pass first, or the cases below would prove nothing.
    std::vector<IcoEntry> good = ReadIco(WriteIco({Disc(256), Disc(16)}));
    const std::vector<IconSize> sizes = {{256, 256}, {16, 16}};
    ASSERT_TRUE(IconProblems(good, sizes).empty());
    struct Case {
        const char *what;
        void (*change)(std::vector<IcoEntry> &);
        std::vector<std::string> problems;
    };
    // Whole lists are compared, so an additional or reordered message fails a case as well. A PNG
    // relabelled as a bitmap gives two messages, because its entry holds no mask.
    const std::vector<Case> cases = {
        {"one size missing",
         [](std::vector<IcoEntry> &e) { e.pop_back(); },
         {"the icon holds 256x256, expected 256x256 16x16"}},
        {"256 as a bitmap",
         [](std::vector<IcoEntry> &e) { e[0].png = false; },
         {"256x256 is a bitmap, expected PNG", "256x256 has no AND mask"}},
        {"16 as PNG", [](std::vector<IcoEntry> &e) { e[1].png = true; }, {"16x16 is PNG, expected a bitmap"}},
        {"8 bits", [](std::vector<IcoEntry> &e) { e[1].bitCount = 8; }, {"16x16 has 8 bits a pixel, expected 32"}},
        {"no transparency",
         [](std::vector<IcoEntry> &e) {
             for (size_t i = 3; i < e[1].image.rgba.size(); i += 4)
                 e[1].image.rgba[i] = 255;
             // The mask is changed along with the alpha; otherwise its disagreement would be
             // reported as a second problem.
             e[1].maskedOut.assign(e[1].maskedOut.size(), 0);
         },
         {"16x16 is opaque all over: it has no transparency"}},
        {"alpha unused",
         [](std::vector<IcoEntry> &e) {
             for (size_t i = 3; i < e[1].image.rgba.size(); i += 4)
                 e[1].image.rgba[i] = 0;
             // With alpha 0 everywhere the mask must be 1 everywhere, which leaves the clear
             // picture as the one problem.
             e[1].maskedOut.assign(e[1].maskedOut.size(), 1);
         },
         {"16x16 is clear all over: its alpha is not used"}},
        {"mask off",
         [](std::vector<IcoEntry> &e) { e[1].maskedOut[0] ^= 1; },
         {"16x16's AND mask does not follow its alpha"}},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps one change from leaking into the next.
        std::vector<IcoEntry> entries = good;
        c.change(entries);
        EXPECT_EQ(IconProblems(entries, sizes), c.problems) << c.what;
    }
}

TEST(Xpm, ReadsTheColourTableAndTheClearColour) {
    // The values line asks for 3 columns, 2 rows, 3 colours and 1 character a pixel. The first
    // colour's character is a space, so "# o" has a clear pixel in the middle, and "ffD000" mixes
    // the case of its digits.
    IconImage image = ReadXpm("/* XPM */\nstatic char *a[] = {\n\"3 2 3 1\",\n\"  c None\",\n\"# c #102060\",\n"
                              "\"o c #ffD000\",\n\"# o\",\n\"o##\"\n};\n");
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    const std::vector<uint8_t> expected = {0x10, 0x20, 0x60, 255, 0,    0,    0,    0,   0xff, 0xd0, 0,    255,
                                           0xff, 0xd0, 0,    255, 0x10, 0x20, 0x60, 255, 0x10, 0x20, 0x60, 255};
    EXPECT_EQ(image.rgba, expected);
    // Two characters a pixel: "ab" is a single key, and the row "ab" a single pixel.
    EXPECT_EQ(ReadXpm("/* XPM */ {\"1 1 1 2\", \"ab c #000000\", \"ab\"}").width, 1);
}

TEST(Xpm, RefusesWhatItCannotRead) {
    // Each text is close to a readable one-pixel picture and breaks the rule named beside it.
    const char *cases[] = {
        "static char *a[] = {\"1 1 1 1\", \"# c #000000\", \"#\"};", // no /* XPM */
        "/* XPM */ {\"1 1\", \"# c #000000\", \"#\"}",               // values line short
        "/* XPM */ {\"1 2 1 1\", \"# c #000000\", \"#\"}",           // a row missing
        "/* XPM */ {\"2 1 1 1\", \"# c #000000\", \"#\"}",           // a row short
        "/* XPM */ {\"1 1 1 1\", \"# c #000000\", \"o\"}",           // a colour not in the table
        "/* XPM */ {\"1 1 1 1\", \"# c black\", \"#\"}",             // a named colour
        "/* XPM */ {\"1 1 1 1\", \"# m #000000\", \"#\"}",           // not a colour key
        "/* XPM */ {\"1 1 1 1\", \"# c #000000\", \"#}",             // unclosed string
        "/* XPM */ {\"300 1 1 1\", \"# c #000000\", \"#\"}",         // no icon size
    };
    for (const char *text : cases)
        EXPECT_THROW(ReadXpm(text), IconError) << text;
}

// The same turns as ImageMagick's -flop and -rotate: 90 is clockwise.
TEST(IconImage, MirrorsAndTurns) {
    IconImage image(3, 2); // red channel: 1 2 3 / 4 5 6
    for (int i = 0; i < 6; ++i)
        image.At(i % 3, i / 3)[0] = static_cast<uint8_t>(i + 1);
    // Collects the red values row by row, which is enough to follow where each pixel went.
    auto reds = [](const IconImage &im) {
        std::vector<int> r;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                r.push_back(im.At(x, y)[0]);
        return r;
    };
    EXPECT_EQ(reds(Mirrored(image)), (std::vector<int>{3, 2, 1, 6, 5, 4}));
    // The 3x2 picture becomes 2 wide and 3 high, with the rows 4 1, 5 2 and 6 3: the old left
    // column, read upwards, is the new top row.
    IconImage right = Turned(image, 90);
    EXPECT_EQ(right.width, 2);
    EXPECT_EQ(reds(right), (std::vector<int>{4, 1, 5, 2, 6, 3}));
    EXPECT_EQ(reds(Turned(image, -90)), (std::vector<int>{3, 6, 2, 5, 1, 4}));
    EXPECT_THROW(Turned(image, 180), IconError);
    // A 2x2 frame needs 16 bytes; 15 is one short.
    EXPECT_THROW(FromRaw(2, 2, std::vector<uint8_t>(15)), IconError);
}

} // namespace
