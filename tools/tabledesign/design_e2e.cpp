// tabledesign_e2e TABLEDESIGN.EXE SCRATCH-BASE: the table designer as a user runs it. Starts
// "tabledesign SCRATCH-BASE", designs a table of two fields and a unique index in its sheet through the windows
// of the other process, confirms the closing message and checks the table it wrote. Exit code 0 on success.
#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "tabledialog/tabledialog_ids.h"
#include "tables/ktbl.h"
#include "tables/kx_audit_testing.h"

#include <windows.h>

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {
// Process id of the designer under test. main must set it before Design runs, because FindDialog
// uses it to pass over windows of other programs that carry the same caption.
DWORD processId = 0;

// EnumWindows hands its callback one LPARAM, so this carries the wanted caption in and the
// matching window out.
struct Found {
    const char *caption;
    HWND window;
};

// Returning FALSE ends the enumeration at the first match; TRUE goes on to the next top-level
// window.
BOOL CALLBACK FindDialog(HWND window, LPARAM parameter) {
    auto *found = reinterpret_cast<Found *>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[128] = "";
    GetWindowTextA(window, caption, sizeof caption);
    // The enabled test is what makes the waits work: a modal dialog disables its owner, so the
    // sheet matches again once the dialog above it has closed.
    if (owner == processId && IsWindowVisible(window) && IsWindowEnabled(window) &&
        lstrcmpA(caption, found->caption) == 0) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// The other process's dialog with one of these captions once it takes input; null after 20 seconds.
HWND WaitFor(const char *caption, const char *other = nullptr) {
    // 400 rounds of 50 ms make the 20 seconds; each round tries both captions, so whichever window
    // comes first ends the wait.
    for (int i = 0; i < 400; ++i) {
        for (const char *c : {caption, other}) {
            Found found = {c, nullptr};
            if (c)
                EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&found));
            if (found.window)
                return found.window;
        }
        Sleep(50);
    }
    std::fprintf(stderr, "no window \"%s\"\n", caption);
    return nullptr;
}

// Clicks a button once it is enabled (the other process may still be finishing the step before).
bool Click(HWND dialog, int id) {
    // Waits up to 100 x 50 ms, about 5 seconds, for the button to become enabled. A missing button
    // fails at once.
    HWND button = GetDlgItem(dialog, id);
    for (int i = 0; i < 100 && button && !IsWindowEnabled(button); ++i)
        Sleep(50);
    if (!button || !IsWindowEnabled(button)) {
        std::fprintf(stderr, "button %d cannot be clicked\n", id);
        return false;
    }
    // Posted, not sent: a click that opens a modal dialog would keep SendMessage from returning
    // until that dialog closes, and this program is the one that has to close it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}

// GetDlgItem looks at direct children alone, so a control inside a nested pane cannot be reached
// from the field dialog. This finds the visible child window that holds the control, or null when
// none does.
HWND Pane(HWND field, int id) {
    HWND found = nullptr;
    for (HWND child = GetWindow(field, GW_CHILD); child && !found; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, id) && IsWindowVisible(child))
            found = child;
    return found;
}

// Asked anew at each use, since the answer changes when the sheet turns to another page.
HWND Page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Needs the Data page in front, because the Add button is looked up on the current page. It
// returns true once the sheet takes input again, so the next step can follow directly.
bool AddField(HWND sheet, const char *name, const char *id, bool text) {
    if (!Click(Page(sheet), IDC_TD_ADD))
        return false;
    HWND field = WaitFor("Field");
    if (!field)
        return false;
    SetDlgItemTextA(field, IDC_TD_NAME, name);
    SetDlgItemTextA(field, IDC_TD_ID, id);
    if (text) {
        SetDlgItemTextA(Pane(field, IDC_TD_LENGTH), IDC_TD_LENGTH, "24");
    } else {
        // BM_CLICK is sent, so the dialog has handled the choice of type before the next line
        // looks for the visible pane with the integer box.
        SendMessageA(GetDlgItem(field, IDC_TD_TYPE_NUMBER), BM_CLICK, 0, 0);
        HWND pane = Pane(field, IDC_TD_INTEGER);
        SendMessageA(GetDlgItem(pane, IDC_TD_INTEGER), BM_CLICK, 0, 0);
    }
    return Click(field, IDOK) && WaitFor("Table structure");
}

// The order matters: the index is made while Code is the one field, so its key dialog has a single
// field to offer. Title follows afterwards, which also tests adding a field to a table that
// already has an index.
bool Design(const std::string &base) {
    HWND sheet = WaitFor("Table structure");
    if (!sheet || !AddField(sheet, "Code", "1", false))
        return false;
    // Sent rather than posted, so the page has changed before Page(sheet) is asked for the current
    // one.
    SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    if (!Click(Page(sheet), IDC_TD_ADD))
        return false;
    HWND index = WaitFor("Index");
    if (!index)
        return false;
    SetDlgItemTextA(index, IDC_TD_NAME, "ByCode");
    SetDlgItemTextA(index, IDC_TD_ID, "10");
    SendMessageA(GetDlgItem(index, IDC_TD_UNIQUE), BM_CLICK, 0, 0);
    if (!Click(index, IDC_TD_ADD))
        return false;
    HWND key = WaitFor("Key field"); // the one field offered is chosen already
    // The dialogs close from the inside out: the key field returns to the index, the index to the
    // sheet. Each wait keeps the next click from reaching a window that is still disabled.
    if (!key || !Click(key, IDOK) || !WaitFor("Index") || !Click(index, IDOK) || !WaitFor("Table structure"))
        return false;
    SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
    if (!AddField(sheet, "Title", "2", true))
        return false;
    char name[MAX_PATH] = "";
    GetDlgItemTextA(Page(sheet), IDC_TD_NAME, name, sizeof name);
    // Back on the first page, the name box must still hold the base name given on the command
    // line.
    if (base != name) {
        std::fprintf(stderr, "the sheet starts with \"%s\"\n", name);
        return false;
    }
    if (!Click(sheet, IDOK))
        return false;
    // Success and failure show different captions; waiting for both reports an error at once
    // instead of after the time-out.
    HWND done = WaitFor("Vantor Table Design", "Vantor Table Design error");
    if (!done)
        return false;
    char caption[64] = "", text[512] = "";
    GetWindowTextA(done, caption, sizeof caption);
    GetDlgItemTextA(done, 0xFFFF, text, sizeof text);
    if (std::strstr(caption, "error")) {
        std::fprintf(stderr, "%s\n", text);
        Click(done, IDCANCEL);
        return false;
    }
    return Click(done, IDOK);
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tabledesign_e2e TABLEDESIGN.EXE SCRATCH-BASE\n");
        return 2;
    }
    std::string base = argv[2];
    // Leftovers of an earlier run must go first: the designer opens an existing table for editing
    // instead of creating one, and the checks below could pass on old files.
    for (const char *ext : {".KTBL", ".KX"})
        os::RemoveFile((base + ext).c_str());
    // The quotes keep a path with blanks together as one argument.
    std::string command = std::string("\"") + argv[1] + "\" \"" + base + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "cannot start %s\n", argv[1]);
        return 1;
    }
    processId = process.dwProcessId;
    bool designed = Design(base);
    // Starts as a failure, so an exit code that cannot be read does not pass.
    DWORD code = 1;
    // After a failed Design the program may still be waiting in a dialog; it gets 20 seconds to
    // end before it is stopped.
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!designed || code != 0) {
        std::fprintf(stderr, "designing failed (exit code %lu)\n", code);
        return 1;
    }
    bool ok = true;
    {
        // The block drops this reference to the table before the index file is read separately and
        // both files are removed.
        iref<Table> table = OpenTable(nullptr, (base + ".KTBL").c_str(), ktbl::kReadOnly | ktbl::kNoUser);
        if (!table || table->Fields()->Count() != 2 || table->Indexes()->Count() != 1 ||
            !FileExists((base + ".KX").c_str())) {
            std::fprintf(stderr, "the table is not as designed\n");
            ok = false;
        } else {
            table->Indexes()->Check();
        }
    }
    // The index file read by a reader independent of the engine.
    std::ifstream in(base + ".KX", std::ios::binary);
    // Reads the whole file as bytes; a file that did not open gives an empty vector.
    kx_audit::Audit audit =
        kx_audit::Check(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // Closed before the removal below, since Windows refuses to delete a file that an ordinary
    // stream still holds open.
    in.close();
    if (!audit.error.empty() || audit.items.size() != 1) {
        std::fprintf(stderr, "the index file does not read back: %s\n", audit.error.c_str());
        ok = false;
    }
    for (const char *ext : {".KTBL", ".KX"})
        os::RemoveFile((base + ext).c_str());
    std::printf(ok ? "designed and checked\n" : "failed\n");
    return ok ? 0 : 1;
}
