#include "view/stardrawer.h"

#include "view/discmasks.h"
#include "view/projection.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

uint32_t DibPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The colour a one-pixel line of `pen` leaves, when the pen is a plain cosmetic solid pen.
bool SolidPenColor(HPEN pen, uint32_t &pixel) {
    LOGPEN lp;
    if (GetObjectA(pen, sizeof lp, &lp) != sizeof lp)
        return false;
    if ((lp.lopnStyle & PS_STYLE_MASK) != PS_SOLID || lp.lopnWidth.x > 1)
        return false;
    pixel = DibPixel(lp.lopnColor);
    return true;
}

// The colour a solid brush fills with.
bool SolidBrushColor(HBRUSH brush, uint32_t &pixel) {
    LOGBRUSH lb;
    if (GetObjectA(brush, sizeof lb, &lb) != sizeof lb || lb.lbStyle != BS_SOLID)
        return false;
    pixel = DibPixel(lb.lbColor);
    return true;
}

// Made once, on the user-interface thread that paints.
DiscMasks &Discs() {
    static DiscMasks *discs = new DiscMasks();
    return *discs;
}

// The index of the last star whose disc covers the whole picture with its inside, or 0: every star before it
// is painted over, so drawing may begin there. Only for pictures in memory with solid brushes, where a disc's
// inside is one colour. The stars are tried from the last one back; only those deep enough in front can cover.
// The scale from which a disc of `d` may cover the picture: its radius reaches half the diagonal.
double CoveringScale(const StarDrawing &d, const DirectPixels &pixels) {
    const double w = pixels.width, h = pixels.height;
    return std::sqrt(std::sqrt(w * w + h * h) / 2 / d.size) * 0.999; // k * k * size >= the half diagonal
}

// Whether the last paint of a large set of stars met one close enough to cover the picture. Only a hint for
// skipping the search of FirstUncoveredStar: stale, it costs time, never a pixel.
struct CoverHint {
    const void *stars = nullptr;
    bool deepStars = true;
};
CoverHint coverHint;
constexpr int kHintedStars = 4096; // smaller sets are always searched

int FirstUncoveredStar(const StarDrawing &d, vec<StarPoint *> &stars, const DirectPixels &pixels) {
    if (!d.perspective || d.size <= 0 || d.focalDistance <= 0)
        return 0;
    if (stars.Count() >= kHintedStars && coverHint.stars == &stars && !coverHint.deepStars)
        return 0;
    const double deepest = d.focalDistance / CoveringScale(d, pixels);
    constexpr int kMargin = 3; // pixels inside the outline
    for (int i = stars.Count() - 1; i > 0; --i) {
        const StarPoint &p = *stars[i];
        if (!(p.z > 0 && p.z <= deepest))
            continue;
        ProjectedStar s;
        if (!ProjectStar(p, d.focalDistance, d.origin.x, d.origin.y, d.size, true, s))
            continue;
        if (!s.isNear && (!(s.radius > 1) || (d.brightness && ShadeLevel(s.k) == 0)))
            continue;
        const long long r = s.radius - kMargin;
        if (r <= 0 || s.radius >= (1LL << 26))
            continue; // too large to be drawn at all
        bool covers = true;
        for (long long cornerX : {0LL, static_cast<long long>(pixels.width - 1)})
            for (long long cornerY : {0LL, static_cast<long long>(pixels.height - 1)}) {
                const long long dx = cornerX - s.sx, dy = cornerY - s.sy;
                covers = covers && dx * dx + dy * dy <= r * r;
            }
        if (covers)
            return i;
    }
    return 0;
}

// Direct writes equal GDI's only in plain device coordinates, with copy mode and no clipping region.
bool DirectWritesAllowed(HDC dc) {
    POINT viewport, window;
    if (GetROP2(dc) != R2_COPYPEN || GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) != GM_COMPATIBLE)
        return false;
    if (!GetViewportOrgEx(dc, &viewport) || !GetWindowOrgEx(dc, &window))
        return false;
    if (viewport.x || viewport.y || window.x || window.y)
        return false;
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    const int clipped = GetClipRgn(dc, probe);
    DeleteObject(probe);
    return clipped == 0;
}

// Pens and brushes of the shaded far stars, red (colour on) or grey, made on first use and deleted at the end.
class ShadeCache {
  public:
    ShadeCache() = default;
    ShadeCache(const ShadeCache &) = delete;
    ShadeCache &operator=(const ShadeCache &) = delete;
    ~ShadeCache() {
        for (int c = 0; c < 2; ++c)
            for (int g = 0; g < 256; ++g) {
                if (pens[c][g])
                    DeleteObject(pens[c][g]);
                if (brushes[c][g])
                    DeleteObject(brushes[c][g]);
            }
    }
    static COLORREF Color(bool red, int g) { return red ? RGB(g, 0, 0) : RGB(g, g, g); }
    HPEN Pen(bool red, int g) {
        HPEN &p = pens[red][g];
        if (!p)
            p = CreatePen(PS_SOLID, 1, Color(red, g));
        return p;
    }
    HBRUSH Brush(bool red, int g) {
        HBRUSH &b = brushes[red][g];
        if (!b)
            b = CreateSolidBrush(Color(red, g));
        return b;
    }

  private:
    HPEN pens[2][256] = {};
    HBRUSH brushes[2][256] = {};
};

// Keeps track of what is selected so that equal consecutive styles cost no SelectObject.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ pen, HGDIOBJ brush) : dc(dc), pen(pen), brush(brush) {}
    void Use(HGDIOBJ wantPen, HGDIOBJ wantBrush) {
        if (wantPen != pen)
            SelectObject(dc, pen = wantPen);
        if (wantBrush && wantBrush != brush)
            SelectObject(dc, brush = wantBrush);
    }

  private:
    HDC dc;
    HGDIOBJ pen, brush;
};

// What the paint reads to sort one star, held by value: the results written while sorting cannot alias it.
struct StarRule {
    StarPoint *const *stars;
    double focalDistance;
    int cx, cy, size;
    bool perspective, shaded;
    RECT clip;
    // The part of the clip rectangle inside the memory picture (empty without one): its left and top, and its
    // width and height.
    int memoryLeft, memoryTop;
    unsigned memoryWidth, memoryHeight;
    int width;            // the memory picture's, for offsets
    double coveringScale; // from this scale on a disc may cover the whole picture
    // The clip rectangle lies inside the memory picture: a pixel outside the one is outside the other.
    bool clipInMemory;
};

enum class StarFate { Skipped, MemoryPixel, Pixel, Disc };

// What becomes of star `p`: not drawn (culled, too dim or outside the clip rectangle), a single pixel inside the
// memory picture and the clip rectangle, a single pixel elsewhere in the clip rectangle, or a disc that meets it.
// `shade` is the level of a shaded far star, else 0; `deep` is set when the star's disc could cover the picture.
// Perspective and shading are the drawing's (`rule`), given again as constants so that each loop is made for one.
template <bool kPerspective, bool kShaded>
SKYGLASS_ALWAYS_INLINE StarFate SortStar(const StarRule &rule, const StarPoint &p, ProjectedStar &s, int &shade,
                                         bool &deep) {
    if (!ProjectStar(p, rule.focalDistance, rule.cx, rule.cy, rule.size, kPerspective, s))
        return StarFate::Skipped;
    shade = 0;
    if (kShaded && !s.isNear) {
        shade = ShadeLevel(s.k);
        if (shade == 0)
            return StarFate::Skipped;
    }
    const RECT &clip = rule.clip;
    if (s.isNear || s.radius > 1) {
        if (s.k >= rule.coveringScale) // only a disc can cover the picture
            deep = true;
        const int r = s.radius ? s.radius : 1;
        // 64-bit: a disc of a star just beyond the culling limit may reach far outside the coordinate range.
        const long long left = static_cast<long long>(s.sx) - r, right = static_cast<long long>(s.sx) + r;
        const long long top = static_cast<long long>(s.sy) - r, bottom = static_cast<long long>(s.sy) + r;
        if (right <= clip.left || left >= clip.right || bottom <= clip.top || top >= clip.bottom)
            return StarFate::Skipped;
        // GDI's coordinate space ends at 2^27; a larger disc covers the view anyway but cannot be drawn.
        const long long limit = 1LL << 27;
        if (left < -limit || right > limit || top < -limit || bottom > limit)
            return StarFate::Skipped;
        return StarFate::Disc;
    }
    // Unsigned differences: one test for each side pair, and no overflow at the ends of the int range.
    if (static_cast<unsigned>(s.sx) - static_cast<unsigned>(rule.memoryLeft) < rule.memoryWidth &&
        static_cast<unsigned>(s.sy) - static_cast<unsigned>(rule.memoryTop) < rule.memoryHeight)
        return StarFate::MemoryPixel;
    if (s.sx >= clip.left && s.sx < clip.right && s.sy >= clip.top && s.sy < clip.bottom)
        return StarFate::Pixel;
    return StarFate::Skipped;
}

// One call of DrawStarSet.
class StarSetPainter {
  public:
    StarSetPainter(const StarDrawing &d, vec<StarPoint *> &stars);
    ~StarSetPainter();
    StarSetPainter(const StarSetPainter &) = delete;
    StarSetPainter &operator=(const StarSetPainter &) = delete;

    void Paint();

  private:
    // The stars [begin, end): pixels inside the memory picture written here, every other star drawn by
    // DrawSorted. A function of its own for each mode, so that the loop keeps its values in registers.
    template <bool kPerspective, bool kShaded> SKYGLASS_NOINLINE void DrawStars(int begin, int end);
    // The stars [begin, end) in perspective, two at a time, into a memory picture that holds the clip
    // rectangle: far single pixels written here, every other star that is drawn by DrawStar.
    template <bool kShaded> SKYGLASS_NOINLINE void DrawPairs(int begin, int end);
    // One star as DrawStars draws it.
    template <bool kPerspective, bool kShaded> SKYGLASS_NOINLINE void DrawStar(const StarPoint &p);
    // A star that is drawn but is not a pixel in memory: a disc from a mask or by Ellipse, a pixel by GDI. With a
    // memory picture nothing is left pending in GDI afterwards.
    void DrawSorted(const ProjectedStar &s, int shade, StarFate fate);

    const StarDrawing &d;
    HDC dc;
    HGDIOBJ callerPen, callerBrush;
    Selection selection;
    ShadeCache shades;
    const DirectPixels *direct;
    uint32_t callerPixel = 0, nearPixel = 0, farPixel = 0;
    uint32_t callerFill = 0, nearFill = 0, farFill = 0;
    bool directDiscs;
    DiscMasks *masks; // with directDiscs
    bool deepStars = false;
    vec<StarPoint *> &stars;
    StarRule rule;
    uint32_t shadePixels[256]; // the shaded stars' pixel values, by level
};

StarSetPainter::StarSetPainter(const StarDrawing &d, vec<StarPoint *> &stars)
    : d(d), dc(d.dc),
      // The caller's pen and brush are the style of stars without colour or shading.
      callerPen(SelectObject(dc, GetStockObject(WHITE_PEN))),
      callerBrush(SelectObject(dc, GetStockObject(WHITE_BRUSH))),
      selection(dc, GetStockObject(WHITE_PEN), GetStockObject(WHITE_BRUSH)),
      direct(d.direct && DirectWritesAllowed(dc) ? d.direct : nullptr), stars(stars) {
    if (direct && !(SolidPenColor(static_cast<HPEN>(callerPen), callerPixel) && SolidPenColor(d.nearPen, nearPixel) &&
                    SolidPenColor(d.farPen, farPixel)))
        direct = nullptr;
    // Discs from the masks need solid brushes as well.
    directDiscs = direct && SolidBrushColor(static_cast<HBRUSH>(callerBrush), callerFill) &&
                  SolidBrushColor(d.nearBrush, nearFill) && SolidBrushColor(d.farBrush, farFill);
    masks = directDiscs ? &Discs() : nullptr;
    rule.stars = stars.begin();
    rule.focalDistance = d.focalDistance;
    rule.cx = d.origin.x;
    rule.cy = d.origin.y;
    rule.size = d.size;
    rule.perspective = d.perspective;
    rule.shaded = d.perspective && d.brightness;
    rule.clip = d.clip;
    rule.memoryLeft = rule.memoryTop = 0;
    rule.memoryWidth = rule.memoryHeight = 0;
    rule.width = direct ? direct->width : 0;
    if (direct) {
        const LONG left = std::max<LONG>(d.clip.left, 0), top = std::max<LONG>(d.clip.top, 0);
        const LONG right = std::min<LONG>(d.clip.right, direct->width);
        const LONG bottom = std::min<LONG>(d.clip.bottom, direct->height);
        if (left < right && top < bottom) {
            rule.memoryLeft = left;
            rule.memoryTop = top;
            rule.memoryWidth = static_cast<unsigned>(right - left);
            rule.memoryHeight = static_cast<unsigned>(bottom - top);
        }
    }
    rule.clipInMemory = rule.memoryWidth > 0 && rule.memoryLeft == d.clip.left && rule.memoryTop == d.clip.top &&
                        rule.memoryLeft + static_cast<LONG>(rule.memoryWidth) == d.clip.right &&
                        rule.memoryTop + static_cast<LONG>(rule.memoryHeight) == d.clip.bottom;
    rule.coveringScale = directDiscs && d.size > 0 ? CoveringScale(d, *direct) : 0;
    for (int g = 0; g < 256; ++g)
        shadePixels[g] = DibPixel(ShadeCache::Color(d.color, g));
}

StarSetPainter::~StarSetPainter() {
    SelectObject(dc, callerPen);
    SelectObject(dc, callerBrush);
}

void StarSetPainter::DrawSorted(const ProjectedStar &s, int shade, StarFate fate) {
    HGDIOBJ pen = callerPen, brush = callerBrush;
    uint32_t pixel = callerPixel, fill = callerFill;
    if (shade) { // pens and brushes of a shaded star are made only when GDI draws it
        pixel = shadePixels[shade];
        if (s.radius > 1)
            fill = pixel;
    } else if (d.color) {
        pen = s.isNear ? d.nearPen : d.farPen;
        brush = s.isNear ? d.nearBrush : d.farBrush;
        pixel = s.isNear ? nearPixel : farPixel;
        fill = s.isNear ? nearFill : farFill;
    }
    if (fate == StarFate::Disc) {
        const int r = s.radius ? s.radius : 1;
        if (masks && r <= DiscMasks::kMaxRadius && masks->Draw(*direct, s.sx, s.sy, r, pixel, fill))
            return;
        if (shade) {
            pen = shades.Pen(d.color, shade);
            brush = shades.Brush(d.color, shade); // radius > 1 here: shaded discs are far
        }
        selection.Use(pen, brush);
        Ellipse(dc, s.sx - r, s.sy - r, s.sx + r, s.sy + r); // within GDI's range: SortStar checked
    } else {
        selection.Use(shade ? shades.Pen(d.color, shade) : pen, nullptr);
        MoveToEx(dc, s.sx, s.sy, nullptr);
        LineTo(dc, s.sx + 1, s.sy + 1);
    }
    if (direct)
        GdiFlush(); // GDI may batch drawing: done before the next pixel is written into memory
}

template <bool kPerspective, bool kShaded> void StarSetPainter::DrawStars(int begin, int end) {
    const StarRule local = rule; // held by value: the pixel writes cannot alias it
    uint32_t *const bits = direct ? direct->bits : nullptr;
    // A far pixel without shading has one colour: the far pen's with colour on, else the caller's.
    const uint32_t plain = d.color ? farPixel : callerPixel;
    const uint32_t *const shadeOf = shadePixels;
    bool anyDeep = false;
    StarPoint *const *const all = local.stars;
    for (StarPoint *const *star = all + begin, *const *const last = all + end; star != last; ++star) {
        ProjectedStar s;
        int shade;
        const StarFate fate = SortStar<kPerspective, kShaded>(local, **star, s, shade, anyDeep);
        if (fate == StarFate::MemoryPixel)
            bits[s.sy * local.width + s.sx] = kShaded ? shadeOf[shade] : plain;
        else if (fate != StarFate::Skipped)
            DrawSorted(s, shade, fate);
    }
    if (anyDeep)
        deepStars = true;
}

template <bool kPerspective, bool kShaded> void StarSetPainter::DrawStar(const StarPoint &p) {
    ProjectedStar s;
    int shade;
    const StarFate fate = SortStar<kPerspective, kShaded>(rule, p, s, shade, deepStars);
    if (fate == StarFate::MemoryPixel)
        direct->bits[s.sy * rule.width + s.sx] = kShaded ? shadePixels[shade] : d.color ? farPixel : callerPixel;
    else if (fate != StarFate::Skipped)
        DrawSorted(s, shade, fate);
}

template <bool kShaded> void StarSetPainter::DrawPairs(int begin, int end) {
    const StarRule local = rule; // held by value: the pixel writes cannot alias it
    uint32_t *const bits = direct->bits;
    const uint32_t plain = d.color ? farPixel : callerPixel;
    const uint32_t *const shadeOf = shadePixels;
    const PairProjector projector(local.focalDistance, local.cx, local.cy, local.size);
    StarPoint *const *star = local.stars + begin, *const *const last = local.stars + end;
    for (; last - star >= 2; star += 2) {
        StarPair pair;
        projector.Project(*star[0], *star[1], pair);
        if (!pair.drawn)
            continue;
        // Star j of the pair: a far single pixel in memory is written, one outside the clip rectangle or too
        // dim is left out, and anything else (near, a disc, a value beyond the int range) goes through DrawStar.
        auto draw = [&](int j) SKYGLASS_ALWAYS_INLINE_LAMBDA {
            if (!(pair.drawn & (1 << j)))
                return;
            if (pair.farBits & (1 << j)) {
                const int sx = pair.screen[2 * j], sy = pair.screen[2 * j + 1], level = pair.levels[2 + j];
                if (kShaded && static_cast<unsigned>(level - 1) >= 255u) {
                    if (level == 0)
                        return;                                           // too dim to show
                } else if (static_cast<unsigned>(pair.levels[j]) <= 1u) { // a single pixel
                    if (static_cast<unsigned>(sx - local.memoryLeft) < local.memoryWidth &&
                        static_cast<unsigned>(sy - local.memoryTop) < local.memoryHeight) {
                        bits[sy * local.width + sx] = kShaded ? shadeOf[level] : plain;
                        return;
                    }
                    if (sx != INT_MIN && sy != INT_MIN)
                        return; // outside the clip rectangle
                }
            }
            DrawStar<true, kShaded>(*star[j]);
        };
        draw(0);
        draw(1);
    }
    if (star != last)
        DrawStar<true, kShaded>(**star);
}

void StarSetPainter::Paint() {
    const int n = stars.Count();
    const int first = directDiscs ? FirstUncoveredStar(d, stars, *direct) : 0;
    if (direct)
        GdiFlush(); // what the caller drew with GDI lies under the pixels written into memory
    if (!rule.perspective)
        DrawStars<false, false>(first, n);
    else if (rule.clipInMemory && rule.shaded)
        DrawPairs<true>(first, n);
    else if (rule.clipInMemory)
        DrawPairs<false>(first, n);
    else if (rule.shaded)
        DrawStars<true, true>(first, n);
    else
        DrawStars<true, false>(first, n);
    if (directDiscs && n >= kHintedStars) {
        coverHint.stars = &stars;
        coverHint.deepStars = deepStars;
    }
}

} // namespace

void DrawStarSet(const StarDrawing &d, vec<StarPoint *> &stars) {
    StarSetPainter painter(d, stars);
    painter.Paint();
}
