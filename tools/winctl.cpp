// A small Windows helper for the scripts: waits for a window class to exist, or asks it to close.
//   winctl wait CLASS [TIMEOUT_MS]   exit 0 once a top-level window of CLASS exists, 1 on time-out
//   winctl close CLASS               posts WM_CLOSE to it; exit 1 when there is none
//   winctl command CLASS CHILDCLASS ID    posts WM_COMMAND ID to the CHILDCLASS child of CLASS
//   winctl show CLASS                prints its title, rectangle, visibility and show state
//   winctl run COMMAND_LINE          starts it as the shell starts a verb's command; exits with its exit code
//   winctl first-icon FILE           prints the name of the program's first icon group (what ",0" shows)
//   winctl version FILE              prints its version resource: file version (four numbers), product version
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

BOOL CALLBACK TakeFirst(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
    *reinterpret_cast<std::string *>(found) =
        IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
    return FALSE;
}

// Read by the system, as Explorer reads it, so that the check does not depend on a tool's listing.
int FirstIcon(const char *file) {
    HMODULE module = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::fprintf(stderr, "winctl: cannot open %s (error %lu)\n", file, GetLastError());
        return 1;
    }
    std::string name;
    EnumResourceNamesA(module, RT_GROUP_ICON, TakeFirst, reinterpret_cast<LONG_PTR>(&name));
    FreeLibrary(module);
    if (name.empty())
        return 1;
    std::printf("%s\n", name.c_str());
    return 0;
}

int Version(const char *file) {
    DWORD ignored = 0;
    std::string data(GetFileVersionInfoSizeA(file, &ignored), '\0');
    VS_FIXEDFILEINFO *fixed = nullptr;
    WORD *translation = nullptr;
    char *product = nullptr;
    UINT length = 0;
    if (data.empty() || !GetFileVersionInfoA(file, 0, static_cast<DWORD>(data.size()), &data[0]) ||
        !VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&fixed), &length) || !fixed ||
        !VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &length) ||
        length < 4) {
        std::fprintf(stderr, "winctl: %s has no version resource\n", file);
        return 1;
    }
    char key[64];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]);
    if (!VerQueryValueA(data.data(), key, reinterpret_cast<void **>(&product), &length))
        product = nullptr;
    std::printf("%lu.%lu.%lu.%lu %s\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xffff,
                fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xffff, product ? product : "");
    return 0;
}

} // namespace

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
    if (std::strcmp(argv[1], "first-icon") == 0)
        return FirstIcon(argv[2]);
    if (std::strcmp(argv[1], "version") == 0)
        return Version(argv[2]);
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
