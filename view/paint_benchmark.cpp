// Timing of the view's painting: a 1024 x 768 view with 100,000 and 1,000,000 stars spread in front of the viewer
// (mostly far shaded pixels, some near discs; colour and brightness on). Reports milliseconds per paint through the
// back buffer, per paint straight to a device context, and per move-and-paint (one Right key).
#include "view/threedview.h"
#include "view/viewclass.h"

#include <cstdio>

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

template <class F> double MsPer(int rounds, F &&f) {
    const double start = Now();
    for (int i = 0; i < rounds; ++i)
        f();
    return (Now() - start) / rounds;
}

} // namespace

int main() {
    RegisterViewWindowClass();
    HWND window = CreateWindowExA(0, "3DPOINTS", "", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ThreeDView *view = dynamic_cast<ThreeDView *>(DWindow::FromHandle(window));
    if (!view) {
        std::printf("no view\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNA);
    view->EndSplash(); // timed as the program paints: with the panels and the sight
    HDC screen = GetDC(window);
    const RECT all{0, 0, 1024, 768};

    for (int count : {100000, 1000000}) {
        Fill(*view, count);
        const int rounds = count > 100000 ? 5 : 20;
        view->PaintTo(screen, all, true); // warm-up
        const double buffered = MsPer(rounds, [&] { view->PaintTo(screen, all, true); });
        const double direct = MsPer(count > 100000 ? 1 : 3, [&] { view->PaintTo(screen, all, false); });
        view->offscreenPaint = true;
        const double moveAndPaint =
            MsPer(rounds, [&] { SendMessageA(window, WM_COMMAND, 1507, 0); }); // Right: Move, then Redraw paints
        const double moveOnly = MsPer(rounds, [&] { view->mainGroup.StarGroup::Move(0, 0, 0, 0, 0.01, 0); });
        std::printf("%7d stars: paint %.1f ms (back buffer), %.1f ms (straight to the DC); "
                    "move-and-paint %.1f ms (move alone %.1f ms)\n",
                    count, buffered, direct, moveAndPaint, moveOnly);
    }
    ReleaseDC(window, screen);
    DestroyWindow(window);
    return 0;
}
