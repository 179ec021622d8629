// tabledesign.exe: designs tables through the structure sheet.
//   tabledesign NEW-FILE       creates a table interactively (the sheet starts with that name)
//   tabledesign FILE           shows the table's structure; on OK writes a copy with the new structure and the
//                              records (give the copy a new file name on the Data page)
//   tabledesign /view FILE     only shows the structure
#include "appframe/vtapp/boxes.h"
#include "appframe/vtapp/exceptions.h"
#include "appframe/vtapp/format.h"
#include "appframe/vtapp/frame.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "tabledialog/sheetdialog.h"
#include "tables/ktbl.h"

#include <windows.h>

#include <commctrl.h>
#include <string>
#include <vector>

namespace {
const char kTitle[] = "Vantor Table Design";
const char kUsage[] = "Usage: tabledesign NEW-FILE | FILE | /view FILE";

// The command line's words; double quotes group blanks into a word and are removed.
std::vector<std::string> Words(const char *line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (const char *p = line; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += *p;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

int Create(const std::string &file) {
    string name(file.c_str());
    iref<Table> table = CreateTableInteractively(nullptr, &name, 0);
    if (!table)
        return 1;
    aref<char> text = Format(600, "Created the table %s.", name.c_str());
    AppMessageBox(text.c_str(), box::IconInfo);
    return 0;
}

int Edit(const std::string &file, bool viewOnly) {
    iref<Table> table = OpenTable(nullptr, file.c_str(), ktbl::kReadOnly | ktbl::kShareReadOnly);
    if (!table) {
        aref<char> text = Format(600, "Unable to open %s. Error code 0x%08X", file.c_str(), os::LastError());
        AppErrorBox(text.c_str());
        return 1;
    }
    if (viewOnly)
        return table->EditStructure(nullptr, nullptr, nullptr, false) ? 0 : 1;
    iref<Table> copy;
    if (!table->EditStructure(nullptr, &copy, table->Records(), true))
        return 1;
    if (!copy)
        return 1;
    aref<char> text = Format(600, "Wrote the copy with %u records.", copy->Records()->Count());
    AppMessageBox(text.c_str(), box::IconInfo);
    return 0;
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    VTAppInit(instance, kTitle);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    InstallTableStructureSheet();
    std::vector<std::string> words = Words(commandLine);
    try {
        if (words.size() == 2 && lstrcmpiA(words[0].c_str(), "/view") == 0)
            return Edit(words[1], true);
        if (words.size() != 1) {
            AppMessageBox(kUsage, box::IconInfo);
            return 2;
        }
        if (FileExists(words[0].c_str()) || FileExists(WithDefaultExtension(words[0].c_str(), ".KTBL").c_str()))
            return Edit(FileExists(words[0].c_str())
                            ? words[0]
                            : std::string(WithDefaultExtension(words[0].c_str(), ".KTBL").c_str()),
                        false);
        return Create(words[0]);
    } catch (const VantorException &error) {
        AppErrorBox(error.Message());
        return 1;
    } catch (bool) { // the table engine's I/O failure
        AppErrorBox("A file of the table could not be read or written.");
        return 1;
    }
}
