#include "view/stardrawer.h"

#include "view/discmasks.h"
#include "view/projection.h"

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

} // namespace

void DrawStarSet(const StarDrawing &d, vec<StarPoint *> &stars) {
    HDC dc = d.dc;
    // The caller's pen and brush are the style of stars without colour or shading.
    HGDIOBJ callerPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ callerBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Selection selection(dc, GetStockObject(WHITE_PEN), GetStockObject(WHITE_BRUSH));
    ShadeCache shades;

    const DirectPixels *direct = d.direct && DirectWritesAllowed(dc) ? d.direct : nullptr;
    uint32_t callerPixel = 0, nearPixel = 0, farPixel = 0;
    if (direct && !(SolidPenColor(static_cast<HPEN>(callerPen), callerPixel) && SolidPenColor(d.nearPen, nearPixel) &&
                    SolidPenColor(d.farPen, farPixel)))
        direct = nullptr;
    // Discs from the masks need solid brushes as well.
    uint32_t callerFill = 0, nearFill = 0, farFill = 0;
    const bool directDiscs = direct && SolidBrushColor(static_cast<HBRUSH>(callerBrush), callerFill) &&
                             SolidBrushColor(d.nearBrush, nearFill) && SolidBrushColor(d.farBrush, farFill);
    bool gdiPending = false; // GDI may batch drawing; flushed before memory is written

    const int cx = d.origin.x, cy = d.origin.y;
    const int n = stars.Count();
    const double coveringScale = directDiscs && d.size > 0 ? CoveringScale(d, *direct) : 0;
    bool deepStars = false;
    // Held in locals: the pixel writes below could otherwise alias them and make every star reload them.
    StarPoint *const *const list = stars.begin();
    const double focalDistance = d.focalDistance;
    const int size = d.size;
    const bool perspective = d.perspective, shaded = d.perspective && d.brightness, color = d.color;
    const RECT clip = d.clip;
    uint32_t *const bits = direct ? direct->bits : nullptr;
    const int width = direct ? direct->width : 0, height = direct ? direct->height : 0;
    uint32_t shadePixels[256]; // the shaded stars' pixel values, by level
    for (int g = 0; g < 256; ++g)
        shadePixels[g] = DibPixel(ShadeCache::Color(color, g));
    for (int i = directDiscs ? FirstUncoveredStar(d, stars, *direct) : 0; i < n; ++i) {
        ProjectedStar s;
        if (!ProjectStar(*list[i], focalDistance, cx, cy, size, perspective, s))
            continue;
        deepStars |= s.k >= coveringScale;
        HGDIOBJ pen = callerPen, brush = callerBrush;
        uint32_t pixel = callerPixel, fill = callerFill;
        int shade = 0; // the shaded star's level: its pen and brush are made only when GDI draws it
        if (shaded && !s.isNear) {
            shade = ShadeLevel(s.k);
            if (shade == 0)
                continue;
            pixel = shadePixels[shade];
            if (s.radius > 1)
                fill = pixel;
        } else if (color) {
            pen = s.isNear ? d.nearPen : d.farPen;
            brush = s.isNear ? d.nearBrush : d.farBrush;
            pixel = s.isNear ? nearPixel : farPixel;
            fill = s.isNear ? nearFill : farFill;
        }

        if (s.isNear || s.radius > 1) {
            const int r = s.radius ? s.radius : 1;
            // 64-bit: a disc of a star just beyond the culling limit may reach far outside the coordinate range.
            const long long left = static_cast<long long>(s.sx) - r, right = static_cast<long long>(s.sx) + r;
            const long long top = static_cast<long long>(s.sy) - r, bottom = static_cast<long long>(s.sy) + r;
            if (right <= clip.left || left >= clip.right || bottom <= clip.top || top >= clip.bottom)
                continue;
            // GDI's coordinate space ends at 2^27; a larger disc covers the view anyway but cannot be drawn.
            const long long limit = 1LL << 27;
            if (left < -limit || right > limit || top < -limit || bottom > limit)
                continue;
            if (directDiscs && r <= DiscMasks::kMaxRadius) {
                if (gdiPending) {
                    GdiFlush();
                    gdiPending = false;
                }
                if (Discs().Draw(*direct, s.sx, s.sy, r, pixel, fill))
                    continue;
            }
            if (shade) {
                pen = shades.Pen(d.color, shade);
                brush = shades.Brush(d.color, shade); // radius > 1 here: shaded discs are far
            }
            selection.Use(pen, brush);
            Ellipse(dc, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                    static_cast<int>(bottom));
            gdiPending = true;
        } else if (s.sx >= clip.left && s.sx < clip.right && s.sy >= clip.top && s.sy < clip.bottom) {
            if (bits && s.sx >= 0 && s.sy >= 0 && s.sx < width && s.sy < height) {
                if (gdiPending) {
                    GdiFlush();
                    gdiPending = false;
                }
                bits[static_cast<size_t>(s.sy) * width + s.sx] = pixel;
            } else {
                selection.Use(shade ? shades.Pen(d.color, shade) : pen, nullptr);
                MoveToEx(dc, s.sx, s.sy, nullptr);
                LineTo(dc, s.sx + 1, s.sy + 1);
                gdiPending = true;
            }
        }
    }
    if (directDiscs && n >= kHintedStars) {
        coverHint.stars = &stars;
        coverHint.deepStars = deepStars;
    }
    SelectObject(dc, callerPen);
    SelectObject(dc, callerBrush);
}
