// The property sheet, its pages, the subclassed dialog and the list view port in real windows.
#include "platform/vtwc/dsubclassdialog.h"
#include "platform/vtwc/listview.h"
#include "platform/vtwc/propsheet.h"
#include "platform/vtwc/propsheetpage.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <functional>
#include <vector>

namespace {
HINSTANCE Module() { return GetModuleHandleA(nullptr); }

// The overrides write their name before calling the base, so the log keeps the order of the
// sheet's notifications while the base's answers still decide what the sheet does.
class LoggingPage : public PropSheetPage {
  public:
    LoggingPage() : PropSheetPage(Module(), "VTWCTESTPAGE") {}
    LRESULT SetActive() override {
        log.push_back("active");
        return PropSheetPage::SetActive();
    }
    LRESULT Apply() override {
        log.push_back("apply");
        return PropSheetPage::Apply();
    }
    LRESULT Reset() override {
        log.push_back("reset");
        return PropSheetPage::Reset();
    }
    std::vector<std::string> log;
};

// Runs `action` on the sheet once it exists, from a thread timer inside its modal loop.
class Sheet : public PropSheet {
  public:
    explicit Sheet(std::function<void(Sheet &)> action) : PropSheet(Module(), "Sheet"), action(std::move(action)) {}
    // Called when the frame exists but the sheet is not yet running its modal loop. The action is
    // therefore put off with a timer that has no window: its message is dispatched to Tick by that
    // loop.
    void Initialized() override {
        initialised = Handle() != nullptr;
        current = this;
        SetTimer(nullptr, 0, 20, Tick);
    }
    // A timer callback carries no user pointer, so the sheet is found through the static
    // `current`. Without a window, SetTimer picks its own id; the id received here is that one,
    // and killing it first makes the action run once.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (current)
            current->action(*current);
    }
    // The id is recorded before the base acts on it, so a command appears in the list even when
    // the sheet refuses it.
    LRESULT Command(int code, int id, HWND control) override {
        commands.push_back(id);
        return PropSheet::Command(code, id, control);
    }
    static Sheet *current;
    std::function<void(Sheet &)> action;
    bool initialised = false;
    std::vector<int> commands;
};
Sheet *Sheet::current = nullptr;
} // namespace

TEST(PropSheet, OkAppliesThePagesAndAnswersIdok) {
    LoggingPage page;
    Sheet sheet([](Sheet &s) {
        char caption[32] = "";
        GetWindowTextA(s.Handle(), caption, sizeof caption);
        EXPECT_STREQ(caption, "Sheet");
        EXPECT_EQ(s.ActivePage(), s.PageAt(0));
        // Both commands are posted, so they are handled after the action has returned, in this
        // order: 4000 goes through to the system, then IDOK ends the sheet.
        PostMessageA(s.Handle(), WM_COMMAND, 4000, 0);
        PostMessageA(s.Handle(), WM_COMMAND, IDOK, 0);
    });
    sheet.AddPage(&page);
    EXPECT_EQ(sheet.Execute(nullptr), IDOK);
    EXPECT_TRUE(sheet.initialised);
    EXPECT_EQ(sheet.commands, (std::vector<int>{4000, IDOK}));
    // No "reset" may follow "apply": closing with OK and cancelling are exclusive paths for a
    // page.
    EXPECT_EQ(page.log, (std::vector<std::string>{"active", "apply"}));
    EXPECT_EQ(sheet.Handle(), nullptr);
    EXPECT_EQ(page.Handle(), nullptr);
}

TEST(PropSheet, ADisabledOkIsRefusedAndCancelAnswersIdcancel) {
    LoggingPage page;
    Sheet sheet([](Sheet &s) {
        // The command is sent straight to the frame, so no click on the disabled button is
        // involved; the refusal has to come from the sheet's own check of the button. SendMessageA
        // returns only after the command was handled, which makes the IsWindow check below
        // meaningful.
        EnableWindow(s.OkButton(), FALSE);
        SendMessageA(s.Handle(), WM_COMMAND, IDOK, 0); // refused: the sheet stays
        EXPECT_TRUE(IsWindow(s.Handle()));
        // Posts the close, so the action can finish first; the page then gets its reset and
        // Execute answers IDCANCEL.
        s.Abort();
    });
    sheet.AddPage(&page);
    EXPECT_EQ(sheet.Execute(nullptr), IDCANCEL);
    EXPECT_EQ(page.log, (std::vector<std::string>{"active", "reset"}));
}

namespace {
// A nonzero answer from Command keeps the message from the dialog procedure; passing it to the
// base lets it through.
class CommandWatcher : public DSubclassDialog {
  public:
    LRESULT Command(int code, int id, HWND control) override {
        if (id >= 900) // not the edit's own notifications
            ids.push_back(id);
        if (id == 900)
            return 1; // kept from the dialog
        return DSubclassDialog::Command(code, id, control);
    }
    std::vector<int> ids;
};

// Counts the commands from 900 up that get past the watcher. The counter's address arrives by
// WM_USER and stays in a static, so each round must send its own address before it sends commands.
INT_PTR CALLBACK CountingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    static int *seen = nullptr;
    if (message == WM_USER)
        seen = reinterpret_cast<int *>(wParam);
    if (message == WM_COMMAND && LOWORD(wParam) >= 900 && seen)
        ++*seen;
    return message == WM_INITDIALOG;
}
} // namespace

TEST(DSubclassDialog, SeesCommandsFirstAndOutlivesItsWindow) {
    CommandWatcher watcher;
    // The same watcher object serves two dialogs in turn, which works only if the destruction of
    // the first window detaches it.
    for (int round = 0; round < 2; ++round) {
        int reachedDialog = 0;
        HWND dialog = CreateDialogParamA(Module(), "VTWCTESTDLG", nullptr, CountingProc, 0);
        ASSERT_TRUE(dialog);
        SendMessageA(dialog, WM_USER, reinterpret_cast<WPARAM>(&reachedDialog), 0);
        ASSERT_TRUE(watcher.Attach(dialog));
        SendMessageA(dialog, WM_COMMAND, 900, 0);
        SendMessageA(dialog, WM_COMMAND, 901, 0);
        EXPECT_EQ(reachedDialog, 1); // only 901
        DestroyWindow(dialog);
        EXPECT_EQ(watcher.Handle(), nullptr); // detached, not deleted: it attaches again next round
    }
    EXPECT_EQ(watcher.ids, (std::vector<int>{900, 901, 900, 901}));
}

TEST(ListView, RowsCarryDataImagesAndSelection) {
    // The list view class must be registered before a window of that class can be created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HWND parent =
        CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, Module(), nullptr);
    HWND control = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 280, 180, parent,
                                   reinterpret_cast<HMENU>(101), Module(), nullptr);
    ASSERT_TRUE(control);
    // The port finds the control by its parent and the id 101, the value given as the menu
    // argument above.
    ListView list(parent, 101);
    list.Prepare();
    EXPECT_EQ(list.InsertColumn(0, "Name", 80), 0);
    EXPECT_EQ(list.InsertColumn(1, "ID", 40), 1);
    EXPECT_EQ(list.ColumnCount(), 2);
    // Row i carries the data 100 + i, so row 3 answers 103 and rows can still be told apart after
    // a deletion; row 2 alone starts with an image.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.InsertItem(i, 100 + i, i == 2 ? 0 : I_IMAGENONE), i);
    EXPECT_EQ(list.ItemCount(), 4);
    EXPECT_EQ(list.ItemData(3), 103);
    EXPECT_EQ(list.ItemImage(2), 0);
    EXPECT_TRUE(list.SetItemImage(1, 0));
    EXPECT_EQ(list.ItemImage(1), 0);
    list.Select(1, true);
    list.Select(3, true);
    EXPECT_EQ(list.SelectedCount(), 2);
    // Without an argument the search starts at the top; with one it starts after that row. Rows 1
    // and 3 are selected, so the answers are 1, 3 and then -1.
    EXPECT_EQ(list.NextSelected(), 1);
    EXPECT_EQ(list.NextSelected(1), 3);
    EXPECT_EQ(list.NextSelected(3), -1);
    list.SelectOnly(0);
    EXPECT_EQ(list.SelectedCount(), 1);
    EXPECT_TRUE(list.IsSelected(0));
    EXPECT_TRUE(list.DeleteItem(0));
    // The rows move up after the deletion: the former row 1, with data 101, is now row 0.
    EXPECT_EQ(list.ItemData(0), 101);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.ItemCount(), 0);
    DestroyWindow(parent);
}
