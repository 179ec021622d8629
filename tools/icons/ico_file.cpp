/*
 * Converts between pictures in memory and the bytes of an icon file. WriteIco encodes every
 * picture before it writes the directory, because an entry needs the size and offset of its data.
 * ReadIco goes the other way: it checks the header, the directory and each entry's range, then
 * hands the data to the PNG decoder or to ReadBitmap. Numbers are stored low byte first, and
 * bitmap rows run from the bottom up while IconImage counts from the top, so both directions flip
 * them. Input that cannot be used ends in an IconError.
 */
#include "tools/icons/ico_file.h"

#include "tools/icons/png_codec.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace icons {

namespace {

const size_t kHeaderSize = 6, kEntrySize = 16, kInfoHeaderSize = 40;

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12. Higher bits are dropped by
// the casts.
void Put16(std::vector<uint8_t> &out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

// These do no bounds check: the caller makes sure that 2 or 4 bytes are there.
uint32_t Get16(const uint8_t *p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const uint8_t *p) { return Get16(p) | (Get16(p + 2) << 16); }

// Mask rows hold one bit a pixel, padded to a multiple of 4 bytes. A width of 48 needs 6 bytes of
// bits but takes (48 + 31) / 32 * 4 = 8.
size_t MaskRowBytes(int width) { return (static_cast<size_t>(width) + 31) / 32 * 4; }

// Builds header, colours and mask in that order. A 16 x 16 picture takes 40 + 1024 + 64 = 1128
// bytes.
std::vector<uint8_t> Bitmap(const IconImage &image) {
    const size_t colourBytes = static_cast<size_t>(image.width) * image.height * 4;
    const size_t maskBytes = MaskRowBytes(image.width) * image.height;
    std::vector<uint8_t> out;
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(image.width));
    Put32(out, static_cast<uint32_t>(image.height * 2)); // the colours and the mask
    Put16(out, 1);                                       // planes
    Put16(out, 32);                                      // bits a pixel
    Put32(out, 0);                                       // BI_RGB
    Put32(out, static_cast<uint32_t>(colourBytes + maskBytes));
    // The fields above fill 24 bytes; these four bring the header to the 40 it declares.
    for (int i = 0; i < 4; ++i)
        Put32(out, 0); // no resolution, no colour table
    // Bottom row first. Pixels of 4 bytes keep each row a multiple of 4, so colour rows need no
    // padding.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t *p = image.At(x, y);
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    for (int y = image.height - 1; y >= 0; --y) {
        // Starts at zero, so the padding bits after the last pixel stay clear.
        std::vector<uint8_t> row(MaskRowBytes(image.width), 0);
        for (int x = 0; x < image.width; ++x)
            if (MaskedOut(image.Alpha(x, y)))
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Takes an entry that already has the directory's width and height, checks the bitmap against them
// and returns it with the rest filled in. The caller guarantees that `size` bytes can be read at
// `data`.
IcoEntry ReadBitmap(IcoEntry entry, const uint8_t *data, size_t size) {
    const std::string what = "the " + SizeText(entry.width, entry.height) + " bitmap";
    // The length is tested first, so the header reads here and below stay inside the data.
    if (size < kInfoHeaderSize || Get32(data) != kInfoHeaderSize)
        throw IconError(what + " has no BITMAPINFOHEADER");
    // Compared as signed numbers, so a negative height, which marks a top-down bitmap, is refused
    // too.
    if (static_cast<int32_t>(Get32(data + 4)) != entry.width ||
        static_cast<int32_t>(Get32(data + 8)) != entry.height * 2)
        throw IconError(what + " says it is " + std::to_string(static_cast<int32_t>(Get32(data + 4))) + " by " +
                        std::to_string(static_cast<int32_t>(Get32(data + 8))) + " (the height counts twice)");
    if (Get16(data + 12) != 1 || Get32(data + 16) != 0)
        throw IconError(what + " is not one plane of BI_RGB");
    entry.bitCount = static_cast<int>(Get16(data + 14));
    // The code below counts on 4 bytes a pixel, so other depths return here with bitCount set and
    // the image and mask left empty.
    if (entry.bitCount != 32)
        return entry;
    const size_t colourBytes = static_cast<size_t>(entry.width) * entry.height * 4;
    const size_t rowBytes = MaskRowBytes(entry.width);
    // Tested before the loop, which then reads pixels and mask bits without further checks.
    if (size < kInfoHeaderSize + colourBytes + rowBytes * entry.height)
        throw IconError(what + " is cut short");
    entry.image = IconImage(entry.width, entry.height);
    entry.maskedOut.assign(static_cast<size_t>(entry.width) * entry.height, 0);
    const uint8_t *colours = data + kInfoHeaderSize;
    const uint8_t *mask = colours + colourBytes;
    for (int row = 0; row < entry.height; ++row) {
        // Row 0 of the file is the bottom of the picture: with a height of 16 it goes to y = 15.
        int y = entry.height - 1 - row;
        for (int x = 0; x < entry.width; ++x) {
            const uint8_t *bgra = colours + (static_cast<size_t>(row) * entry.width + x) * 4;
            uint8_t *p = entry.image.At(x, y);
            p[0] = bgra[2];
            p[1] = bgra[1];
            p[2] = bgra[0];
            p[3] = bgra[3];
            // Undoes the packing in Bitmap: for x = 10 it shifts byte 1 right by 5 and keeps the
            // lowest bit. Rows are rowBytes apart because of their padding.
            entry.maskedOut[static_cast<size_t>(y) * entry.width + x] =
                (mask[row * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return entry;
}

} // namespace

// An alpha of 127 is masked out, 128 is not.
bool MaskedOut(uint8_t alpha) { return alpha < 128; }

std::vector<uint8_t> WriteIco(const std::vector<IconImage> &pictures) {
    // The count has to fit the header's 16-bit field, and ReadIco refuses an icon with none.
    if (pictures.empty() || pictures.size() > 0xffff)
        throw IconError("an icon holds 1 to 65535 pictures");
    std::vector<std::vector<uint8_t>> stored;
    // Works on a copy, as ClearHiddenColours changes the picture it is given and the caller's
    // stays as it was.
    for (IconImage picture : pictures) {
        if (picture.width < 1 || picture.height < 1 || picture.width > 256 || picture.height > 256)
            throw IconError("a picture of " + SizeText(picture.width, picture.height) +
                            " does not fit an icon (1 to 256 pixels a side)");
        ClearHiddenColours(picture);
        // One side of 256 is enough for PNG, so 256 x 16 is PNG while 255 x 255 is a bitmap.
        stored.push_back(picture.width == 256 || picture.height == 256 ? EncodePng(picture) : Bitmap(picture));
    }
    std::vector<uint8_t> out;
    Put16(out, 0); // reserved
    Put16(out, 1); // an icon, not a cursor
    Put16(out, static_cast<uint32_t>(pictures.size()));
    // Offsets count from the start of the file, and the first picture follows the directory. With
    // two pictures it starts at 6 + 32 = 38, and if it takes 1128 bytes the second starts at 1166.
    size_t offset = kHeaderSize + kEntrySize * pictures.size();
    for (size_t i = 0; i < pictures.size(); ++i) {
        out.push_back(static_cast<uint8_t>(pictures[i].width)); // 256 is written 0
        out.push_back(static_cast<uint8_t>(pictures[i].height));
        out.push_back(0); // no palette
        out.push_back(0); // reserved
        Put16(out, 1);    // planes
        Put16(out, 32);   // bits a pixel
        Put32(out, static_cast<uint32_t>(stored[i].size()));
        Put32(out, static_cast<uint32_t>(offset));
        offset += stored[i].size();
    }
    // Same order as the directory and no gaps, or the offsets written above would point to the
    // wrong bytes.
    for (const std::vector<uint8_t> &data : stored)
        out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<IcoEntry> ReadIco(const std::vector<uint8_t> &file) {
    if (file.size() < kHeaderSize || Get16(file.data()) != 0 || Get16(file.data() + 2) != 1)
        throw IconError("not an icon file (no icon header)");
    const size_t count = Get16(file.data() + 4);
    if (count == 0)
        throw IconError("the icon holds no pictures");
    // Makes sure the whole directory is present before the loop reads any entry from it.
    if (file.size() < kHeaderSize + kEntrySize * count)
        throw IconError("the icon's directory of " + std::to_string(count) + " pictures is cut short");
    std::vector<IcoEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *d = file.data() + kHeaderSize + kEntrySize * i;
        IcoEntry entry;
        entry.width = d[0] == 0 ? 256 : d[0];
        entry.height = d[1] == 0 ? 256 : d[1];
        const size_t size = Get32(d + 8), offset = Get32(d + 12);
        // The offset is compared with the file size before the subtraction, which therefore cannot
        // wrap below zero. Data ending exactly at the end of the file passes: offset 22 and size
        // 1128 in a file of 1150 bytes.
        if (offset < kHeaderSize + kEntrySize * count || offset > file.size() || size > file.size() - offset)
            throw IconError("picture " + std::to_string(i + 1) + " (" + SizeText(entry.width, entry.height) +
                            ") lies outside the file");
        const uint8_t *data = file.data() + offset;
        // The data's own signature picks the decoder, not the picture's size, so a small PNG is
        // read as well. The length test keeps memcmp inside the entry.
        if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
            entry.png = true;
            entry.bitCount = 32;
            entry.image = DecodePng(data, size);
            // A PNG carries its own size, which has to agree with the directory's, as ReadBitmap
            // demands of a bitmap.
            if (entry.image.width != entry.width || entry.image.height != entry.height)
                throw IconError("the directory says " + SizeText(entry.width, entry.height) + ", its PNG is " +
                                SizeText(entry.image.width, entry.image.height));
            entries.push_back(std::move(entry));
        } else {
            entries.push_back(ReadBitmap(std::move(entry), data, size));
        }
    }
    return entries;
}

} // namespace icons
