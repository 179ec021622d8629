#include "tools/e2e/helpers.h"

#include "view/viewmessages.h"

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

} // namespace e2e
