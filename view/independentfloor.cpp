/*
 * Projects a flat array of stars and writes them as single pixels or discs into a 32-bit picture.
 * Loading fills the coordinates, shade table and scale factors that painting reads; turning
 * rewrites the coordinates in place, so successive turns add up. Painting takes the stars in
 * pairs, in load order, so a later star overwrites an earlier one whatever their depths. Discs
 * come from row spans captured through GDI on first use and kept across loads, with a direct
 * Ellipse call where there are no spans.
 */
#include "view/independentfloor.h"

#include "view/backbuffer.h"

#include <windows.h>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The largest capture, for radius 256, is 517 pixels a side, so span offsets and lengths fit
// int16_t.
constexpr int kMaxSpanRadius = 256;
constexpr int kCaptureMargin = 2; // around the square: shows whether Ellipse reaches past it
} // namespace

void IndependentFloor::Load(vec<StarPoint *> &stars, double focalDistance, int starSize, bool colorOn) {
    const int n = stars.Count();
    xyz.assign(3 * static_cast<size_t>(n + (n & 1)), 0.0); // even: the last pair's spare star has z = 0, culled
    for (int i = 0; i < n; ++i) {
        xyz[3 * i] = stars[i]->x;
        xyz[3 * i + 1] = stars[i]->y;
        xyz[3 * i + 2] = stars[i]->z;
    }
    focal = focalDistance;
    size = starSize;
    color = colorOn;
    // Pixels are 0x00RRGGBB: shade 63 becomes 0x3F0000 in colour mode and 0x3F3F3F otherwise.
    for (uint32_t g = 0; g < 256; ++g)
        shades[g] = color ? g << 16 : g * 0x010101u;
    nearColour = color ? 0xFF0000u : 0xFFFFFFu;
}

void IndependentFloor::TurnXZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    for (size_t i = 0; i < xyz.size(); i += 3) {
        // Both old values are read before either is overwritten, as each result needs both. A
        // spare star of zeros keeps z = 0 and stays culled.
        const double x = xyz[i], z = xyz[i + 2];
        xyz[i] = x * c - z * s;
        xyz[i + 2] = x * s + z * c;
    }
}

const std::vector<IndependentFloor::Span> &IndependentFloor::Spans(int r) {
    // Growing can move the inner vectors, so a reference returned earlier is valid only until a
    // call with a larger radius.
    if (spans.size() <= static_cast<size_t>(r)) {
        spans.resize(r + 1);
        captured.resize(r + 1);
    }
    std::vector<Span> &out = spans[r];
    if (captured[r])
        return out;
    // Set before the capture can fail, so a failed or rejected radius is not tried again; its
    // empty table sends such discs to Ellipse.
    captured[r] = true;
    const int side = 2 * r + 2 * kCaptureMargin + 1;
    BackBuffer square;
    if (!square.Ensure(side, side))
        return out;
    const DirectPixels &p = square.Pixels();
    std::memset(p.bits, 0, sizeof(uint32_t) * side * side);
    HGDIOBJ pen = SelectObject(square.DC(), GetStockObject(WHITE_PEN));
    HGDIOBJ brush = SelectObject(square.DC(), GetStockObject(WHITE_BRUSH));
    Ellipse(square.DC(), kCaptureMargin, kCaptureMargin, kCaptureMargin + 2 * r, kCaptureMargin + 2 * r);
    // GDI may batch drawing calls; the flush completes them before the bits are read directly.
    GdiFlush();
    SelectObject(square.DC(), brush);
    SelectObject(square.DC(), pen);
    for (int y = 0; y < side; ++y) {
        const uint32_t *row = p.bits + y * side;
        int first = 0, last = side - 1;
        while (first < side && !row[first])
            ++first;
        if (first == side)
            continue;
        // Needs no bound of its own: the pixel at `first` is set and stops the scan.
        while (!row[last])
            --last;
        if (std::count(row + first, row + last + 1, 0u) != 0) { // not one span: no table for this radius
            out.clear();
            return out;
        }
        out.push_back(Span{static_cast<int16_t>(y - kCaptureMargin), static_cast<int16_t>(first - kCaptureMargin),
                           static_cast<int16_t>(last - first + 1)});
    }
    return out;
}

void IndependentFloor::Disc(const DirectPixels &picture, HDC dc, int sx, int sy, int r, uint32_t colour) {
    if (r < 0)
        return; // beyond the conversion's range: too large for the view to draw as well
    const int width = picture.width, height = picture.height;
    // An out-of-range conversion leaves INT_MIN in sx or sy, so r is subtracted in 64 bits.
    const long long left = static_cast<long long>(sx) - r, top = static_cast<long long>(sy) - r;
    if (left + 2 * r <= 0 || left >= width || top + 2 * r <= 0 || top >= height)
        return;
    const std::vector<Span> *table = r <= kMaxSpanRadius ? &Spans(r) : nullptr;
    if (!table || table->empty()) {
        const long long limit = 1LL << 27; // GDI's coordinate space: the view leaves such a disc out too
        if (left < -limit || left + 2 * r > limit || top < -limit || top + 2 * r > limit)
            return;
        // COLORREF keeps red in the low byte, the reverse of the picture's pixels, so the channels
        // are taken apart and repacked.
        const COLORREF rgb = RGB(colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF);
        HPEN pen = CreatePen(PS_SOLID, 1, rgb);
        HBRUSH brush = CreateSolidBrush(rgb);
        HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
        Ellipse(dc, sx - r, sy - r, sx + r, sy + r);
        // Later stars may be written straight to the bits, so this disc has to be finished first
        // to keep the drawing order.
        GdiFlush();
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        return;
    }
    uint32_t *const bits = picture.bits;
    for (const Span &s : *table) {
        const long long y = top + s.dy;
        if (y < 0 || y >= height)
            continue;
        // A span wholly outside the row gives x0 >= x1 and writes nothing.
        const long long x0 = std::max(0LL, left + s.dx), x1 = std::min<long long>(width, left + s.dx + s.length);
        uint32_t *row = bits + y * width;
        for (long long x = x0; x < x1; ++x)
            row[x] = colour;
    }
}

void IndependentFloor::Paint(const DirectPixels &picture, HDC dc) {
    uint32_t *const bits = picture.bits;
    const int width = picture.width, height = picture.height;
    std::memset(bits, 0, sizeof(uint32_t) * width * height);
    const int cx = width / 2, cy = height / 2;
    const __m128d f = _mm_set1_pd(focal), zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    const __m128d kLimit = _mm_set1_pd(std::max(cx, cy)); // drawn below it: not at k >= cx and k >= cy
    const __m128d centre = _mm_set_pd(cy, cx), full = _mm_set1_pd(255.0), scale = _mm_set1_pd(size);
    const size_t n = xyz.size() / 3;
    const double *p = xyz.data();
    for (size_t i = 0; i < n; i += 2, p += 6) {
        // The six doubles load as (x0, y0), (z0, x1), (y1, z1); the shuffles regroup the last two.
        const __m128d a = _mm_loadu_pd(p), b = _mm_loadu_pd(p + 2), c = _mm_loadu_pd(p + 4);
        const __m128d z = _mm_shuffle_pd(b, c, 2);   // z0, z1
        const __m128d xy1 = _mm_shuffle_pd(b, c, 1); // x1, y1
        const __m128d k = _mm_div_pd(f, z);
        const int drawn = _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(z, zero), _mm_cmplt_pd(k, kLimit)));
        if (!drawn)
            continue;
        const __m128d k0 = _mm_unpacklo_pd(k, k), k1 = _mm_unpackhi_pd(k, k);
        alignas(16) int32_t screen[4], shade[4], radius[4];
        // Holds sx0, sy0, sx1, sy1, truncated toward zero: with cx = 320, focal 300, x = -50 and z
        // = 150, k is 2 and sx is 220.
        _mm_store_si128(reinterpret_cast<__m128i *>(screen),
                        _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(centre, _mm_mul_pd(k0, a))),
                                           _mm_cvttpd_epi32(_mm_add_pd(centre, _mm_mul_pd(k1, xy1)))));
        _mm_store_si128(reinterpret_cast<__m128i *>(shade), _mm_cvttpd_epi32(_mm_mul_pd(_mm_mul_pd(full, k), k)));
        _mm_store_si128(reinterpret_cast<__m128i *>(radius), _mm_cvttpd_epi32(_mm_mul_pd(_mm_mul_pd(scale, k), k)));
        const int isNear = _mm_movemask_pd(_mm_cmpge_pd(k, one));
        for (int j = 0; j < 2; ++j) {
            if (!(drawn & (1 << j)))
                continue;
            const int sx = screen[2 * j], sy = screen[2 * j + 1];
            // Must come before the shade lookup: for k well above 1, 255 * k * k runs past the 256
            // shades.
            if (isNear & (1 << j)) {
                Disc(picture, dc, sx, sy, radius[j] ? radius[j] : 1, nearColour);
                continue;
            }
            const int g = shade[j];
            // Shade 0 is skipped rather than painted black, which would erase stars already drawn
            // there.
            if (g == 0)
                continue;
            if (radius[j] > 1)
                Disc(picture, dc, sx, sy, radius[j], shades[g]);
            else if (static_cast<unsigned>(sx) < static_cast<unsigned>(width) &&
                     static_cast<unsigned>(sy) < static_cast<unsigned>(height))
                bits[sy * width + sx] = shades[g];
        }
    }
}
