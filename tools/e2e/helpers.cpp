/*
 * Gives the scenarios fresh folders, file lookups, waits on the view's panels, two ways to close
 * the program, screen captures and clicks. The waits ask the running program through the caller's
 * Session until the answer matches or time runs out. The closing helpers post WM_CLOSE, so that a
 * question box cannot block the driver, then wait for the exit and record the outcome with Check.
 * Nothing is kept between calls.
 */
#include "tools/e2e/helpers.h"

#include "foundation/testwindows.h"

#include "view/viewmessages.h"

#include <cstdio>

namespace e2e {

std::string WorkFolder(const char *scenario) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Wine hands out the same small process ids again in every session: a folder left by an earlier run (with its
    // files, which would make the Save dialog ask before replacing them) is never reused.
    const std::string base =
        std::string(temp) + "skyglass-e2e-" + scenario + "-" + std::to_string(GetCurrentProcessId());
    for (int n = 0;; ++n) {
        std::string folder = n ? base + "-" + std::to_string(n) : base;
        // Tries the plain name, then "-1", "-2" and so on while the name is taken. Any other error
        // also ends the loop, since another number would not cure it.
        if (CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
            return folder;
    }
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ExactName(const std::string &path) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(path.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    FindClose(h);
    return found.cFileName;
}

bool AwaitOsd(Session &s, unsigned modes) {
    return Await([&] { return s.AskView(vm::GetOsdModes, vm::OsdAllMask) == static_cast<LRESULT>(modes); },
                 "the OSD modes " + std::to_string(modes));
}

// Holds only until F5 is pressed: the panels report 0 during the splash and OsdAllNormal right
// after it.
bool AwaitSplashEnd(Session &s) { return AwaitOsd(s, vm::OsdAllNormal); }

void CloseUnmodified(Session &s) {
    PostMessageA(s.MainWindow(1000), WM_CLOSE, 0, 0);
    Check(s.WaitForExit(5000), "the program closes without a question");
}

void CloseAnsweringNo(Session &s) {
    PostMessageA(s.MainWindow(1000), WM_CLOSE, 0, 0);
    HWND question = s.Dialog("Vantor Skyglass");
    Check(question != nullptr, "closing asks whether to save");
    if (question)
        s.Click(question, IDNO);
    Check(s.WaitForExit(5000), "after No the program ends");
}

void SaveScreen(const std::string &path, const RECT *area) {
    const RECT whole{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT &r = area ? *area : whole;
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A positive height stores the rows bottom-up, the order a BMP file uses, so the bits are
    // written out unchanged.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may still hold the BitBlt in its batch; it must be carried out before the bits are read
    // directly.
    GdiFlush();
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const DWORD stride = ((w * 3 + 3) / 4) * 4, size = stride * h;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + size;
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, f);
        std::fwrite(&info.bmiHeader, sizeof(BITMAPINFOHEADER), 1, f);
        std::fwrite(bits, size, 1, f);
        std::fclose(f);
    }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

namespace {
void ClickAt(POINT p, Session::Button down, Session::Button up) {
    PlacePointer(p);
    Session::Mouse(p, down);
    Sleep(30);
    Session::Mouse(p, up);
}
} // namespace

void LeftClickAt(POINT p) { ClickAt(p, Session::Button::Down, Session::Button::Up); }

void RightClickAt(POINT p) { ClickAt(p, Session::Button::RightDown, Session::Button::RightUp); }

} // namespace e2e
