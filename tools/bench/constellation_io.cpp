// Times saving and loading constellations of 10,000, 100,000 and 1,000,000 stars, directly through the
// constellation file functions and, in the Windows program, through the view's save and load messages.
// A program to run by hand (natively, or under Wine), not a test:  constellation_io [MAX_STARS]
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "view/constellationfile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#ifdef _WIN32
#include "view/viewclass.h"
#include "view/viewmessages.h"
#include <windows.h>
#endif

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void Direct(const std::string &path, int n) {
    ivec<StarPoint> stars;
    for (int i = 0; i < n; ++i)
        stars.Add(new StarPoint{double(i % 1000 - 500), double(i / 1000 % 1000 - 500), double(300 + i % 7919)});
    auto t0 = std::chrono::steady_clock::now();
    bool saved = SaveConstellation(nullptr, path.c_str(), stars);
    double save = Milliseconds(t0);
    ivec<StarPoint> loaded;
    t0 = std::chrono::steady_clock::now();
    bool read = LoadConstellation(nullptr, path.c_str(), loaded);
    double load = Milliseconds(t0);
    std::printf("direct    %8d stars: save %9.1f ms (%6.2f us/star)  load %9.1f ms (%6.2f us/star)%s\n", n, save,
                1000 * save / n, load, 1000 * load / n, saved && read && loaded.Count() == n ? "" : "  FAILED");
}

#ifdef _WIN32
// The same through a real view window: the test grid command makes 1,000 stars a time.
void Messages(const std::string &path, int n) {
    HWND view = CreateWindowExA(0, "3DPOINTS", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < n / 1000; ++i)
        SendMessageA(view, WM_COMMAND, 1513, 0);
    auto t0 = std::chrono::steady_clock::now();
    LRESULT saved = SendMessageA(view, vm::Save, reinterpret_cast<WPARAM>(path.c_str()), 0);
    double save = Milliseconds(t0);
    SendMessageA(view, vm::ClearAll, 0, 0);
    t0 = std::chrono::steady_clock::now();
    LRESULT read = SendMessageA(view, vm::Load, reinterpret_cast<WPARAM>(path.c_str()), 0);
    double load = Milliseconds(t0);
    std::printf("messages  %8d stars: save %9.1f ms (%6.2f us/star)  load %9.1f ms (%6.2f us/star)%s\n", n, save,
                1000 * save / n, load, 1000 * load / n, saved && read ? "" : "  FAILED");
    DestroyWindow(view);
}
#endif

} // namespace

int main(int argc, char **argv) {
    int most = argc > 1 ? std::atoi(argv[1]) : 1000000;
    BoxRecorder quiet; // a failure shows in the output, not in a box
    std::string path = std::string(TempFileName("SGB").c_str());
    os::RemoveFile(path.c_str());
    path += kConstellationSuffix;
#ifdef _WIN32
    RegisterViewWindowClass();
#endif
    for (int n = 10000; n <= most; n *= 10) {
        Direct(path, n);
#ifdef _WIN32
        Messages(path, n);
#endif
    }
    os::RemoveFile(path.c_str());
    return 0;
}
