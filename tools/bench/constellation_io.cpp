// Times saving and loading constellations of 10,000, 100,000 and 1,000,000 stars (medians of 5), directly
// through the constellation file functions and, in the Windows program, through the view's save and load
// messages. Beside each figure it prints what it is measured against in the same run: the bare floor (the same
// record bytes written and read with the plain file calls, 64 KiB at a time) and, natively, SQLite's
// one-transaction insert and full scan of the same rows.
// A program to run by hand (natively, or under Wine), not a test:  constellation_io [MAX_STARS]
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "view/constellationfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#ifdef SKYGLASS_SQLITE_ANCHOR
#include <sqlite3.h>
#endif
#ifdef _WIN32
#include "view/viewclass.h"
#include "view/viewmessages.h"
#include <windows.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

template <class F> double MedianMs(F &&f) {
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        Clock::time_point t0 = Clock::now();
        f();
        ms.push_back(Milliseconds(t0));
    }
    std::sort(ms.begin(), ms.end());
    return ms[2];
}

void Fill(ivec<StarPoint> &stars, int n) {
    stars.Delete(0, -1);
    stars.Reserve(n);
    for (int i = 0; i < n; ++i)
        stars.Add(new StarPoint{double(i % 1000 - 500), double(i / 1000 % 1000 - 500), double(300 + i % 7919)});
}

// The floor: the rows' 24 bytes each written to a fresh file and read back, 64 KiB per call; and the same write
// with the file flushed before it is closed, as a save flushes its file before the rename.
void BareFloor(const std::string &path, ivec<StarPoint> &stars, double *write, double *read, double *flushed) {
    const int n = stars.Count();
    std::vector<double> rows(size_t(n) * 3);
    bool flush = false;
    auto writeRows = [&] {
        for (int i = 0; i < n; ++i) {
            rows[size_t(i) * 3] = stars[i]->x;
            rows[size_t(i) * 3 + 1] = stars[i]->y;
            rows[size_t(i) * 3 + 2] = stars[i]->z;
        }
        os::RemoveFile(path.c_str());
        os::Handle h = os::OpenFile(path.c_str(), os::kGenericRead | os::kGenericWrite, 0, os::kCreateAlways,
                                    os::kAttributeNormal);
        const char *bytes = reinterpret_cast<const char *>(rows.data());
        size_t total = rows.size() * sizeof(double);
        for (size_t at = 0; at < total;) {
            uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(65520, total - at)), done = 0;
            os::WriteFile(h, bytes + at, chunk, &done);
            at += chunk;
        }
        if (flush)
            os::FlushFileBuffers(h);
        os::CloseHandle(h);
    };
    *write = MedianMs(writeRows);
    flush = true;
    *flushed = MedianMs(writeRows);
    ivec<StarPoint> back;
    *read = MedianMs([&] {
        back.Delete(0, -1);
        back.Reserve(n);
        os::Handle h = os::OpenFile(path.c_str(), os::kGenericRead, 3, os::kOpenExisting, os::kAttributeNormal);
        std::vector<double> chunk(65520 / sizeof(double));
        uint32_t done = 0;
        while (os::ReadFile(h, chunk.data(), 65520, &done) && done > 0)
            for (uint32_t i = 0; i + 3 <= done / sizeof(double); i += 3)
                back.Add(new StarPoint{chunk[i], chunk[i + 1], chunk[i + 2]});
        os::CloseHandle(h);
    });
    os::RemoveFile(path.c_str());
}

#ifdef SKYGLASS_SQLITE_ANCHOR
// SQLite's insert of the same rows in one transaction, and its full scan of them into stars.
void SqliteAnchor(const std::string &path, ivec<StarPoint> &stars, double *insert, double *scan) {
    const int n = stars.Count();
    *insert = MedianMs([&] {
        os::RemoveFile(path.c_str());
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE stars(x REAL, y REAL, z REAL)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *put = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO stars VALUES (?, ?, ?)", -1, &put, nullptr);
        for (int i = 0; i < n; ++i) {
            sqlite3_bind_double(put, 1, stars[i]->x);
            sqlite3_bind_double(put, 2, stars[i]->y);
            sqlite3_bind_double(put, 3, stars[i]->z);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    ivec<StarPoint> back;
    *scan = MedianMs([&] {
        back.Delete(0, -1);
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *get = nullptr;
        sqlite3_prepare_v2(db, "SELECT x, y, z FROM stars", -1, &get, nullptr);
        while (sqlite3_step(get) == SQLITE_ROW)
            back.Add(new StarPoint{sqlite3_column_double(get, 0), sqlite3_column_double(get, 1),
                                   sqlite3_column_double(get, 2)});
        sqlite3_finalize(get);
        sqlite3_close(db);
    });
    os::RemoveFile(path.c_str());
}
#endif

void Direct(const std::string &path, int n) {
    ivec<StarPoint> stars;
    Fill(stars, n);
    bool saved = true, read = true;
    double save = MedianMs([&] { saved = SaveConstellation(nullptr, path.c_str(), stars) && saved; });
    ivec<StarPoint> loaded;
    double load = MedianMs([&] { read = LoadConstellation(nullptr, path.c_str(), loaded) && read; });
    double floorWrite, floorRead, floorFlushed;
    BareFloor(path + ".floor", stars, &floorWrite, &floorRead, &floorFlushed);
    std::printf("direct    %8d stars: save %8.1f ms (%5.2f us/star, %5.1f x floor %.1f ms)  load %8.1f ms (%5.2f "
                "us/star, %5.1f x floor %.1f ms)%s\n",
                n, save, 1000 * save / n, save / floorWrite, floorWrite, load, 1000 * load / n, load / floorRead,
                floorRead, saved && read && loaded.Count() == n ? "" : "  FAILED");
    // The save flushes its file (and natively its folder): beside the floor that flushes as well.
    std::printf("          %8d stars: floor with its flush %.1f ms (save %5.1f x that; the flush alone %.1f ms)\n", n,
                floorFlushed, save / floorFlushed, floorFlushed - floorWrite);
#ifdef SKYGLASS_SQLITE_ANCHOR
    double insert, scan;
    SqliteAnchor(path + ".sqlite", stars, &insert, &scan);
    std::printf("          %8d stars: SQLite insert in one transaction %.1f ms (save / insert %.2f, target <= 1); "
                "SQLite full scan %.1f ms (load / scan %.2f, target <= 3)\n",
                n, insert, save / insert, scan, load / scan);
#endif
}

#ifdef _WIN32
// The same through a real view window: the test grid command makes 1,000 stars a time.
void Messages(const std::string &path, int n) {
    HWND view = CreateWindowExA(0, "3DPOINTS", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < n / 1000; ++i)
        SendMessageA(view, WM_COMMAND, 1513, 0);
    LRESULT saved = 1, read = 1;
    double save = MedianMs([&] { saved &= SendMessageA(view, vm::Save, reinterpret_cast<WPARAM>(path.c_str()), 0); });
    SendMessageA(view, vm::ClearAll, 0, 0);
    double load = MedianMs([&] { read &= SendMessageA(view, vm::Load, reinterpret_cast<WPARAM>(path.c_str()), 0); });
    std::printf("messages  %8d stars: save %8.1f ms (%5.2f us/star)  load %8.1f ms (%5.2f us/star)%s\n", n, save,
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
