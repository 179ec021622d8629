/*
 * Plays a script of steps against the modal dialogs of the current thread. A thread timer calls
 * Tick, which forwards to the current driver; Run compares the top dialog's caption with the next
 * step's and runs the step, waits, or gives up after a time. Trouble is gathered as texts in
 * failures instead of being thrown. The modal loop dispatches the timer, so the driver must exist
 * before the dialog is shown. Separate functions check a dialog's layout and save a window's
 * picture.
 */
#include "tabledialog/sheetdriver.h"

#include <commctrl.h>
#include <cstdio>
#include <vector>

namespace {
// A timer callback gets no user pointer, so Tick finds its driver here; one driver may be alive at
// a time.
SheetDriver *current = nullptr;

BOOL CALLBACK FindTop(HWND window, LPARAM found) {
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof cls);
    // A dialog that opened a modal one is disabled meanwhile, so the enabled test picks the
    // innermost. "#32770" is the window class of standard dialogs.
    if (IsWindowVisible(window) && IsWindowEnabled(window) && lstrcmpA(cls, "#32770") == 0) {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

namespace {
struct Search {
    int id;
    HWND found;
};
BOOL CALLBACK FindControl(HWND window, LPARAM parameter) {
    auto *search = reinterpret_cast<Search *>(parameter);
    if (GetDlgCtrlID(window) == search->id) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND SheetDriver::Control(HWND dialog, int id) {
    if (HWND direct = GetDlgItem(dialog, id))
        return direct;
    // GetDlgItem looks at direct children, while EnumChildWindows also descends into pages and
    // panes. The first match wins, and both pages use numbers such as IDC_TD_NAME, so steps pass
    // the page rather than the sheet.
    Search search = {id, nullptr};
    EnumChildWindows(dialog, FindControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND TopDialog() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindTop, reinterpret_cast<LPARAM>(&found));
    return found;
}

SheetDriver::SheetDriver() {
    current = this;
    started = GetTickCount();
    // Without a window, the timer messages go to the thread's queue, and whichever modal loop is
    // running dispatches them to Tick.
    timer = SetTimer(nullptr, 0, 30, Tick);
}

SheetDriver::~SheetDriver() {
    KillTimer(nullptr, timer);
    current = nullptr;
}

SheetDriver &SheetDriver::On(const char *caption, Step step) {
    steps.push_back({caption, std::move(step)});
    return *this;
}

void CALLBACK SheetDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current)
        current->Run();
}

void SheetDriver::Run() {
    // A step that lets messages be dispatched could bring another tick; the flag keeps the next
    // step from starting inside this one.
    if (running)
        return;
    HWND top = TopDialog();
    if (!top)
        return;
    if (Finished()) {
        // Every step ran but a dialog stays open (a step's click was refused): close it, so the test ends.
        if (GetTickCount() - started > 5000) {
            failures.push_back("a dialog stayed open after the last step");
            // Restarting the clock leaves five seconds between attempts, so nested dialogs are
            // cancelled one after another.
            started = GetTickCount();
            PostMessageA(top, WM_COMMAND, IDCANCEL, 0);
        }
        return;
    }
    char caption[128] = "";
    GetWindowTextA(top, caption, sizeof caption);
    if (steps[next].caption != caption) {
        // A dialog nobody waits for: after a while, give up on the script and close it.
        if (GetTickCount() - started > 20000) {
            failures.push_back("waited for \"" + steps[next].caption + "\", found \"" + caption + "\"");
            // Counts the script as finished, dropping its remaining steps. The clock is not
            // restarted, so a dialog still open at the next tick is closed without another wait.
            next = steps.size();
            PostMessageA(top, WM_COMMAND, IDCANCEL, 0);
        }
        return;
    }
    running = true;
    // The step is copied because it may append to the vector with On, which could move the
    // elements while it runs.
    Pending step = steps[next++];
    started = GetTickCount();
    step.step(top);
    running = false;
}

void SheetDriver::Click(HWND dialog, int id) {
    HWND button = Control(dialog, id);
    // The command goes straight to the parent, past the button, so a disabled button would act as
    // well; these tests refuse what a user could not click.
    if (!button || !IsWindowEnabled(button) || !IsWindowVisible(button)) {
        failures.push_back("button " + std::to_string(id) + " cannot be clicked");
        return;
    }
    // The sheet's own buttons report to the sheet, a page's to the page, a pane's to the pane.
    PostMessageA(GetParent(button) ? GetParent(button) : dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void SheetDriver::Toggle(HWND dialog, int id) {
    HWND button = Control(dialog, id);
    if (!button || !IsWindowEnabled(button)) {
        failures.push_back("button " + std::to_string(id) + " cannot be toggled");
        return;
    }
    // BM_CLICK makes the button change itself and notify its parent before returning, so the
    // caller can check the result on the next line.
    SendMessageA(button, BM_CLICK, 0, 0);
}

// An edit reports the new text to its parent with EN_CHANGE during this call.
void SheetDriver::Type(HWND dialog, int id, const char *text) { SetWindowTextA(Control(dialog, id), text); }

std::string SheetDriver::Text(HWND dialog, int id) {
    char text[512] = "";
    GetWindowTextA(Control(dialog, id), text, sizeof text);
    return text;
}

bool SheetDriver::Enabled(HWND dialog, int id) {
    HWND item = Control(dialog, id);
    // A control that is not found counts as disabled.
    return item && IsWindowEnabled(item);
}

bool SheetDriver::Checked(HWND dialog, int id) {
    return SendMessageA(Control(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SheetDriver::SelectRows(HWND dialog, int list, const std::vector<int> &rows) {
    HWND view = Control(dialog, list);
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    // Index -1 addresses the whole list, so the old selection is cleared before the new rows are
    // set. The list sends its change notifications during these calls, and the page has reacted by
    // the time they return.
    SendMessageA(view, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    for (int row : rows) {
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(view, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
}

std::string SheetDriver::RowText(HWND dialog, int list, int row, int column) {
    char text[512] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // For texts supplied on demand the list asks its parent during this call, so the page's own
    // text source is exercised too.
    SendMessageA(Control(dialog, list), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

int SheetDriver::Rows(HWND dialog, int list) {
    return static_cast<int>(SendMessageA(Control(dialog, list), LVM_GETITEMCOUNT, 0, 0));
}

HWND SheetDriver::Page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

void SheetDriver::ShowPage(HWND sheet, int index) { SendMessageA(sheet, PSM_SETCURSEL, index, 0); }

bool SaveWindowBitmap(HWND window, const char *path) {
    RECT r;
    if (!GetWindowRect(window, &r))
        return false;
    int width = r.right - r.left, height = r.bottom - r.top;
    // The window's own pixels (its surface, children included), not whatever the screen shows over it.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The window DC includes caption and borders, matching the size taken from GetWindowRect.
    HDC screen = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height stores the rows bottom-up, the order a BMP file uses, so the bits are
    // written unchanged.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // GDI may batch the copy; the flush completes it before the bits are read.
    GdiFlush();
    SelectObject(memory, old);
    // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes and takes 304.
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + stride * height;
    bool ok = false;
    if (FILE *out = std::fopen(path, "wb")) {
        ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
             std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
             std::fwrite(bits, stride * height, 1, out) == 1;
        std::fclose(out);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return ok;
}

namespace {
bool IsGroupBox(HWND window) {
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof cls);
    // The button kind is a number in the low style bits, not a flag, so it is masked out and
    // compared.
    return lstrcmpiA(cls, "Button") == 0 && (GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

std::string Describe(HWND window) {
    char cls[32] = "", text[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    GetWindowTextA(window, text, sizeof text);
    return std::string(cls) + " " + std::to_string(GetDlgCtrlID(window)) + " \"" + text + "\"";
}
} // namespace

std::vector<std::string> LayoutProblems(HWND dialog) {
    std::vector<std::string> problems;
    RECT client;
    GetClientRect(dialog, &client);
    std::vector<std::pair<HWND, RECT>> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT r;
        GetWindowRect(child, &r);
        // The rectangle is converted as two points, from screen to the dialog's client
        // coordinates, to be comparable with `client`.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            problems.push_back(Describe(child) + " leaves its dialog");
        char cls[16] = "";
        GetClassNameA(child, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") == 0) {
            for (const std::string &p : LayoutProblems(child))
                problems.push_back(p);
            continue; // a page or pane: its own controls were checked, it may lie in a frame
        }
        if (lstrcmpiA(cls, "msctls_updown32") == 0)
            continue; // sits on its buddy edit by design
        for (const auto &other : controls) {
            RECT overlap;
            // Neighbours that merely touch pass: one ending at x = 50 and one starting there have
            // an empty intersection. Comparing with earlier controls alone reports a pair once.
            if (!IsGroupBox(child) && !IsGroupBox(other.first) && IntersectRect(&overlap, &r, &other.second))
                problems.push_back(Describe(child) + " overlaps " + Describe(other.first));
        }
        controls.push_back({child, r});
    }
    return problems;
}
