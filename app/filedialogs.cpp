/*
 * Asks for file names through the Windows common dialogs, unless a replacement has been set to
 * answer instead. Both questions go through one routine that differs only in the flags and the
 * dialog function, and a chosen name has the case of its extension corrected before it is
 * returned.
 */
#include "app/filedialogs.h"

#include "app/appstate.h"

#include <commdlg.h>

#include <cstring>
#include <string>

namespace {

// Filter pairs, each text terminated, the list closed by an empty text.
const char kFilter[] = "Constellations (*.Skyglass-KTBL)\0*.Skyglass-KTBL\0"
                       "Table files (*.*KTBL)\0*.*KTBL\0"
                       "All files(*.*)\0*.*\0";

class CommonFileDialogs : public FileDialogs {
  public:
    string AskOpenName(HWND owner) override {
        return Run(owner, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES, GetOpenFileNameA);
    }
    string AskSaveName(HWND owner) override {
        return Run(owner,
                   OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT | OFN_EXPLORER |
                       OFN_LONGNAMES,
                   GetSaveFileNameA);
    }

  private:
    static string Run(HWND owner, DWORD flags, BOOL(WINAPI *dialog)(LPOPENFILENAMEA)) {
        char name[MAX_PATH] = "";
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = name;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrTitle = "Save space";
        // The dialog wants the extension without its dot; with it, it would append a second one.
        ofn.lpstrDefExt = kConstellationExtension + 1;
        ofn.Flags = flags;
        // The dialog returns FALSE for an error as well as for a cancel, so callers see an empty
        // name in both cases.
        if (!dialog(&ofn))
            return string("");
        return WithExtensionCaseOf(name, kConstellationExtension);
    }
};

FileDialogs *replacement = nullptr;

} // namespace

FileDialogs::~FileDialogs() = default;

string WithExtensionCaseOf(const char *name, const char *extension) {
    const size_t n = std::strlen(name), e = std::strlen(extension);
    // Testing the length first keeps n - e from wrapping below zero, and leaves a name that is
    // nothing but the extension alone. For orion.skyglass-ktbl, n is 19 and e is 14, so the
    // comparison starts at offset 5 and orion is kept.
    if (n <= e || _stricmp(name + n - e, extension) != 0)
        return string(name);
    std::string exact(name, n - e);
    return string((exact + extension).c_str());
}

// The pointer is borrowed and never deleted here, so the caller must keep the object alive until
// it is replaced.
FileDialogs *SetFileDialogs(FileDialogs *dialogs) {
    FileDialogs *previous = replacement;
    replacement = dialogs;
    return previous;
}

FileDialogs &CurrentFileDialogs() {
    static CommonFileDialogs common;
    return replacement ? *replacement : common;
}
