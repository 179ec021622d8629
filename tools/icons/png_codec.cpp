/*
 * Turns a picture into PNG bytes and PNG bytes into a picture. EncodePng sends the rows through
 * FilteredRows, which tries the filters with FilterRow, then through Deflate, and PutChunk wraps
 * the results. DecodePng does not use these helpers but leaves the work to libpng, so the encoder
 * has to keep exactly to the PNG format. Failures in zlib or libpng surface as IconError.
 */
#include "tools/icons/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace icons {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

namespace {

void PutBigEndian(std::vector<uint8_t> &out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data) {
    // The length counts the data alone, while the CRC covers type and data. That is why the start
    // of the checksummed range is taken after the length has been written.
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b, then c. PNG fixes that
// order, and a decoder repeats it, so changing it would corrupt pictures. With a = 10, b = 20 and
// c = 15 the estimate is 15 and c is chosen.
int Paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// The five PNG filters of one row; `above` is the unfiltered row before it (zeros for the first).
void FilterRow(int type, const uint8_t *row, const uint8_t *above, size_t length, uint8_t *out) {
    // Prediction compares the same channel of neighbouring pixels, four bytes apart. Neighbours
    // left of the first pixel count as 0, and the left value comes from the unfiltered row, as a
    // decoder will have restored it by then.
    const size_t bpp = 4;
    for (size_t i = 0; i < length; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        int up = above[i];
        int upLeft = i >= bpp ? above[i - bpp] : 0;
        int predicted = 0;
        switch (type) {
        case 1:
            predicted = left;
            break;
        case 2:
            predicted = up;
            break;
        case 3:
            // Added as ints, so the sum does not wrap: 200 and 100 average to 150.
            predicted = (left + up) / 2;
            break;
        case 4:
            predicted = Paeth(left, up, upLeft);
            break;
        default:
            break;
        }
        // The difference wraps modulo 256, and a decoder undoes it the same way: 5 - 10 is stored
        // as 251, and 251 + 10 gives 5 again.
        out[i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

// The rows, each with the filter whose bytes, read as signed, sum smallest (the usual rule; the first on a tie).
std::vector<uint8_t> FilteredRows(const IconImage &image) {
    const size_t length = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> out, zeros(length, 0), trial(length), best(length);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t *row = image.At(0, y);
        const uint8_t *above = y > 0 ? image.At(0, y - 1) : zeros.data();
        // A negative sum means that no filter has been tried yet, so type 0 is always taken first.
        long bestSum = -1;
        int bestType = 0;
        for (int type = 0; type <= 4; ++type) {
            FilterRow(type, row, above, length, trial.data());
            long sum = 0;
            // A byte of 251 stands for -5 and so adds 5.
            for (uint8_t b : trial)
                sum += b < 128 ? b : 256 - b;
            if (bestSum < 0 || sum < bestSum) {
                bestSum = sum;
                bestType = type;
                // Swapping saves a copy. The old contents left in trial do no harm, as the next
                // FilterRow overwrites the full row.
                best.swap(trial);
            }
        }
        // PNG wants the filter type ahead of each row, so a 256x256 picture gives 256 * (1 + 1024)
        // = 262400 bytes to compress.
        out.push_back(static_cast<uint8_t>(bestType));
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t> &data) {
    z_stream stream{};
    // Every setting named: a different default in another zlib would change the bytes.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw IconError("zlib: cannot start compressing");
    // deflateBound gives the largest size the result can have, so a single call with Z_FINISH can
    // complete.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef *>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Released before the result is tested, so the throw below does not leak zlib's state.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw IconError("zlib: compressing did not finish");
    return out;
}

} // namespace

std::vector<uint8_t> EncodePng(const IconImage &image) {
    std::vector<uint8_t> out(kPngSignature, kPngSignature + 8);
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(image.width));
    PutBigEndian(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, standard filters, not interlaced
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", Deflate(FilteredRows(image)));
    PutChunk(out, "IEND", {});
    return out;
}

IconImage DecodePng(const uint8_t *data, size_t size) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        throw IconError(std::string("PNG: ") + png.message);
    png.format = PNG_FORMAT_RGBA;
    // Checked from the header before the pixel buffer is allocated, so a file claiming enormous
    // sides costs no memory for them. libpng's state has to be freed by hand on this path.
    if (png.width == 0 || png.height == 0 || png.width > 256 || png.height > 256) {
        png_image_free(&png);
        throw IconError("PNG: " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                        " is no icon size (1 to 256)");
    }
    IconImage image(static_cast<int>(png.width), static_cast<int>(png.height));
    // A row stride of 0 means tightly packed rows, which is how IconImage stores them. This call
    // frees libpng's state itself, whether it succeeds or fails.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr))
        throw IconError(std::string("PNG: ") + png.message);
    return image;
}

} // namespace icons
