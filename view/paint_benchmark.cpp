// Timing of the view's painting: a 1024 x 768 view with no stars (what every paint costs besides them: clearing,
// panels, sight, the copy to the window), with 100,000 and 1,000,000 stars spread in front of the viewer (mostly
// far shaded pixels, some near discs; colour and brightness on), and with the constellation file given on the
// command line (the real sky of ./run sky). Reports milliseconds per paint through the back buffer against two
// floors measured in the same run: the view's own projection and disc masks writing the same pixels into memory
// without GDI, and an independent floor (view/independentfloor.h: a flat array of the coordinates, projected
// with SSE2) that must give the view's picture pixel for pixel, the count of differing pixels printed beside it.
// Then per paint straight to a device context, and per move-and-paint (one Right key) beside the independent
// floor's own turn and paint, with the move alone; medians of 5, each figure taken in turn with its floors.
// Usage: view_paint_benchmark [CONSTELLATION_FILE]
#include "view/backbuffer.h"
#include "view/discmasks.h"
#include "view/independentfloor.h"
#include "view/projection.h"
#include "view/threedview.h"
#include "view/viewclass.h"
#include "view/viewmessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double Now() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

void Fill(ThreeDView &v, int count) {
    v.ClearStars();
    unsigned seed = 2024;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    for (int i = 0; i < count; ++i) {
        // One star in fifty is near (150 < z <= 300: a disc of radius 1 to 4), the rest far.
        const int z = next(50) == 0 ? 150 + next(150) : 301 + next(3000);
        const int halfW = z * 512 / 300, halfH = z * 384 / 300;
        v.mainGroup.AddPoint(next(2 * halfW) - halfW, next(2 * halfH) - halfH, z);
    }
}

// The floor of a paint: the background cleared, every star projected and culled as the paint does it, and its
// pixel or disc written into memory.
void FloorPaint(ThreeDView &v, uint32_t *bits, int w, int h, DiscMasks &discs) {
    std::memset(bits, 0, static_cast<size_t>(w) * h * sizeof bits[0]);
    const DirectPixels pixels{bits, w, h};
    const int n = v.visibleStars.Count();
    const int size = static_cast<int>(v.starSize);
    for (int i = 0; i < n; ++i) {
        ProjectedStar s;
        if (!ProjectStar(*v.visibleStars[i], v.focalDistance, w / 2, h / 2, size, true, s))
            continue;
        uint32_t colour = 0xFF0000;
        if (!s.isNear) {
            const int g = ShadeLevel(s.k);
            if (g == 0)
                continue;
            colour = static_cast<uint32_t>(g) << 16;
        }
        const int r = s.radius ? s.radius : 1;
        if ((s.isNear || s.radius > 1) && !discs.Draw(pixels, s.sx, s.sy, r, colour, colour)) {
            // Beyond the masks: the rows of the disc that lie in the picture.
            const long long top = std::max(0LL, static_cast<long long>(s.sy) - r),
                            bottom = std::min(static_cast<long long>(h), static_cast<long long>(s.sy) + r);
            for (long long y = top; y < bottom; ++y) {
                const double dy = static_cast<double>(y - s.sy), half = std::sqrt(double(r) * r - dy * dy);
                const long long x0 = std::max(0LL, static_cast<long long>(s.sx - half)),
                                x1 = std::min(static_cast<long long>(w), static_cast<long long>(s.sx + half));
                for (long long x = x0; x < x1; ++x)
                    bits[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = colour;
            }
        } else if (!(s.isNear || s.radius > 1) && s.sx >= 0 && s.sy >= 0 && s.sx < w && s.sy < h)
            bits[static_cast<size_t>(s.sy) * w + s.sx] = colour;
    }
}

template <class F> double MsPer(int rounds, F &&f) {
    const double start = Now();
    for (int i = 0; i < rounds; ++i)
        f();
    return (Now() - start) / rounds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kWidth = 1024, kHeight = 768;

// The pixels in which the view's picture of its stars (panels and sight hidden) and the independent floor's
// differ, or -1 when no picture could be made.
int DifferingPixels(HWND window, ThreeDView *view, IndependentFloor &floor, BackBuffer &floorPicture) {
    BackBuffer picture;
    if (!picture.Ensure(kWidth, kHeight))
        return -1;
    const LRESULT osd = SendMessageA(window, vm::GetOsdModes, vm::OsdAllMask, 0);
    const unsigned sight = view->sightShapes;
    SendMessageA(window, vm::SetOsdModes, vm::OsdAllMask, 0);
    view->sightShapes = 0;
    const RECT all{0, 0, kWidth, kHeight};
    view->PaintTo(picture.DC(), all, true);
    GdiFlush();
    view->sightShapes = sight;
    SendMessageA(window, vm::SetOsdModes, vm::OsdAllMask, osd);
    floor.Paint(floorPicture.Pixels(), floorPicture.DC());
    int differing = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
        differing += (picture.Pixels().bits[i] & 0xFFFFFF) != (floorPicture.Pixels().bits[i] & 0xFFFFFF);
    return differing;
}

void Report(const char *what, HWND window, ThreeDView *view, HDC screen, int rounds) {
    const RECT all{0, 0, kWidth, kHeight};
    std::vector<uint32_t> bits(kWidth * kHeight);
    DiscMasks discs;
    IndependentFloor independent;
    BackBuffer floorPicture;
    if (!floorPicture.Ensure(kWidth, kHeight))
        return;
    independent.Load(view->visibleStars, view->focalDistance, static_cast<int>(view->starSize), view->colorOn);
    view->offscreenPaint = true;
    view->PaintTo(screen, all, true); // warm-up
    FloorPaint(*view, bits.data(), kWidth, kHeight, discs);
    const int differing = DifferingPixels(window, view, independent, floorPicture);
    // Medians of 5 samples, the three taken in turn so that all meet the machine alike.
    std::vector<double> buffered, floor, own;
    for (int sample = 0; sample < 5; ++sample) {
        buffered.push_back(MsPer(rounds, [&] { view->PaintTo(screen, all, true); }));
        floor.push_back(MsPer(rounds, [&] { FloorPaint(*view, bits.data(), kWidth, kHeight, discs); }));
        own.push_back(MsPer(rounds, [&] { independent.Paint(floorPicture.Pixels(), floorPicture.DC()); }));
    }
    const double paint = Median(buffered), bare = Median(floor), least = Median(own);
    const double direct = MsPer(1, [&] { view->PaintTo(screen, all, false); });
    std::printf("%s: paint %.2f ms (back buffer; floor %.2f ms, %.2f x floor; independent floor %.2f ms, %.2f x, %d "
                "pixels differ; targets <= 33 ms, <= 1.5 x floor, <= 1.2 x independent floor), %.1f ms (straight to "
                "the DC)\n",
                what, paint, bare, paint / bare, least, paint / least, differing, direct);
    // One Right key: the view turns its stars by the turn step and repaints. Its floor: the independent floor
    // turning its own array by the same angle, then painting it.
    std::vector<double> moveAndPaint, floorMoveAndPaint, moveOnly, floorMoveOnly;
    for (int sample = 0; sample < 5; ++sample) {
        moveAndPaint.push_back(MsPer(1, [&] { SendMessageA(window, WM_COMMAND, 1507, 0); }));
        floorMoveAndPaint.push_back(MsPer(1, [&] {
            independent.TurnXZ(view->rotationStep);
            independent.Paint(floorPicture.Pixels(), floorPicture.DC());
        }));
    }
    for (int sample = 0; sample < 5; ++sample) {
        moveOnly.push_back(MsPer(1, [&] { view->mainGroup.StarGroup::Move(0, 0, 0, 0, view->rotationStep, 0); }));
        floorMoveOnly.push_back(MsPer(1, [&] { independent.TurnXZ(view->rotationStep); }));
    }
    const double moved = Median(moveAndPaint), floorMoved = Median(floorMoveAndPaint);
    std::printf("%*s  move-and-paint %.1f ms (target <= 66 ms; independent floor's turn and paint %.1f ms, %.2f x; "
                "move alone %.1f ms, the floor's turn %.1f ms; %d pixels differ after the turns)\n",
                static_cast<int>(std::strlen(what)), "", moved, floorMoved, moved / floorMoved, Median(moveOnly),
                Median(floorMoveOnly), DifferingPixels(window, view, independent, floorPicture));
}

} // namespace

int main(int argc, char **argv) {
    RegisterViewWindowClass();
    HWND window = CreateWindowExA(0, "3DPOINTS", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ThreeDView *view = dynamic_cast<ThreeDView *>(DWindow::FromHandle(window));
    if (!view) {
        std::printf("no view\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNA);
    view->EndSplash(); // timed as the program paints: with the panels and the sight
    HDC screen = GetDC(window);
    char what[64];
    for (int count : {0, 100000, 1000000}) { // 0: what every paint costs besides the stars
        Fill(*view, count);
        std::snprintf(what, sizeof what, "%7d stars", count);
        Report(what, window, view, screen, count > 100000 ? 4 : 20);
    }
    if (argc > 1) {
        if (SendMessageA(window, vm::Load, reinterpret_cast<WPARAM>(argv[1]), 0)) {
            std::snprintf(what, sizeof what, "%7d stars of the sky", view->visibleStars.Count());
            Report(what, window, view, screen, 20);
        } else {
            std::printf("cannot load %s\n", argv[1]);
        }
    }
    ReleaseDC(window, screen);
    DestroyWindow(window);
    return 0;
}
