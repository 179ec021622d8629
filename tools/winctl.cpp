// A small Windows helper for the scripts: waits for a window class to exist, or asks it to close.
//   winctl wait CLASS [TIMEOUT_MS]   exit 0 once a top-level window of CLASS exists, 1 on time-out
//   winctl close CLASS               posts WM_CLOSE to it; exit 1 when there is none
//   winctl command CLASS CHILDCLASS ID    posts WM_COMMAND ID to the CHILDCLASS child of CLASS
//   winctl show CLASS                prints its title, rectangle, visibility and show state
//   winctl run COMMAND_LINE          starts it as the shell starts a verb's command; exits with its exit code
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: winctl wait CLASS [TIMEOUT_MS] | winctl close CLASS\n");
        return 2;
    }
    const char *cls = argv[2];
    if (std::strcmp(argv[1], "run") == 0) {
        // The whole line, quotes and all, as the registry holds it: the started program parses its arguments.
        std::string line(argv[2]);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            std::fprintf(stderr, "winctl: cannot start %s (error %lu)\n", argv[2], GetLastError());
            return 1;
        }
        CloseHandle(pi.hThread);
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        return static_cast<int>(code);
    }
    if (std::strcmp(argv[1], "wait") == 0) {
        DWORD timeout = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 30000;
        DWORD start = GetTickCount();
        while (!FindWindowA(cls, nullptr)) {
            if (GetTickCount() - start > timeout)
                return 1;
            Sleep(100);
        }
        return 0;
    }
    if (std::strcmp(argv[1], "close") == 0) {
        HWND window = FindWindowA(cls, nullptr);
        if (!window)
            return 1;
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    if (std::strcmp(argv[1], "command") == 0 && argc > 4) {
        HWND window = FindWindowA(cls, nullptr);
        HWND child = window ? FindWindowExA(window, nullptr, argv[3], nullptr) : nullptr;
        if (!child)
            return 1;
        PostMessageA(child, WM_COMMAND, std::strtoul(argv[4], nullptr, 10), 0);
        return 0;
    }
    if (std::strcmp(argv[1], "show") == 0) {
        HWND window = FindWindowA(cls, nullptr);
        if (!window)
            return 1;
        char title[256] = "";
        GetWindowTextA(window, title, sizeof title);
        RECT r;
        GetWindowRect(window, &r);
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof wp;
        GetWindowPlacement(window, &wp);
        std::printf("title \"%s\" rect %ld,%ld,%ld,%ld visible %d show %u\n", title, r.left, r.top, r.right, r.bottom,
                    IsWindowVisible(window) ? 1 : 0, wp.showCmd);
        return 0;
    }
    std::fprintf(stderr, "winctl: unknown command %s\n", argv[1]);
    return 2;
}
