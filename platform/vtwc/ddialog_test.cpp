/*
 * Runs real dialogs from a template in the test program's own module and watches which handlers
 * they reach. TestDialog records each call and then defers to DDialog, so the library's own
 * behaviour stays under test. Modal cases end themselves through a command posted during
 * initialisation, since Execute does not return before the dialog ends. Modeless cases send
 * messages directly and check the window right afterwards.
 */
#include "platform/vtwc/ddialog.h"
#include "platform/vtwc/pendingexception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {
// Posts `commandOnInit` to itself at WM_INITDIALOG and records the slots it passes through.
class TestDialog : public DDialog {
  public:
    explicit TestDialog(int commandOnInit = 0, const char *name = "VTWCTESTDLG")
        : DDialog(GetModuleHandleA(nullptr), name), commandOnInit(commandOnInit) {}
    ~TestDialog() override { ++destroyed(); }
    // Returned by reference so that a test can set it back to 0; dialogs of earlier tests have
    // already raised it.
    static int &destroyed() {
        static int count = 0;
        return count;
    }

    LRESULT InitDialog() override {
        initialised = true;
        // Posted rather than sent, so the command waits in the queue until initialisation is over
        // and the modal loop fetches it. The identifier fills the low word and the notification
        // code is 0.
        if (commandOnInit)
            PostMessageA(Handle(), WM_COMMAND, commandOnInit, 0);
        return DDialog::InitDialog();
    }
    LRESULT Command(int code, int id, HWND control) override {
        commands.push_back(id);
        // The identifier is recorded before the throw, and 900 never reaches the base class.
        if (id == 900)
            throw std::runtime_error("command failed");
        return DDialog::Command(code, id, control);
    }
    LRESULT Ok() override {
        ++oks;
        return DDialog::Ok();
    }
    LRESULT Activation(bool active) override {
        activations.push_back(active);
        return DDialog::Activation(active);
    }

    int commandOnInit;
    bool initialised = false;
    int oks = 0;
    std::vector<int> commands;
    std::vector<bool> activations;
};
} // namespace

TEST(DDialog, ExecuteRunsModallyUntilEndDialog) {
    struct Case {
        int command;
        INT_PTR result;
        int oks;
    };
    // IDCANCEL goes to Cancel and not to Ok, hence the expected 0 in the second case.
    for (Case c : {Case{IDOK, IDOK, 1}, Case{IDCANCEL, IDCANCEL, 0}}) {
        TestDialog dialog(c.command);
        EXPECT_EQ(dialog.Execute(), c.result);
        EXPECT_TRUE(dialog.initialised);
        EXPECT_EQ(dialog.oks, c.oks);
        // The edit controls report their focus changes as commands too.
        EXPECT_EQ(std::count(dialog.commands.begin(), dialog.commands.end(), c.command), 1);
        EXPECT_EQ(dialog.Handle(), nullptr) << "the ended dialog's window is gone";
    }
}

TEST(DDialog, ExceptionInAModalHandlerEndsItAndReachesTheCaller) {
    // Drops an exception left by an earlier test, which Execute would otherwise throw here.
    TakePendingException();
    TestDialog dialog(900);
    // The posted 900 throws in Command, the exception is stored, the dialog ends with -1, and
    // Execute then throws instead of returning that value.
    EXPECT_THROW(dialog.Execute(), std::runtime_error);
    EXPECT_FALSE(HasPendingException());
}

TEST(DDialog, MissingTemplateFails) {
    TestDialog dialog(0, "NOSUCHDIALOG");
    // With no template there is no window and so no WM_INITDIALOG, which is why the object stays
    // uninitialised.
    EXPECT_EQ(dialog.Execute(), -1);
    EXPECT_EQ(dialog.Create(nullptr), nullptr);
    EXPECT_FALSE(dialog.initialised);
}

TEST(DDialog, ModelessLivesUntilEndDialogOrItsObjectGoes) {
    TestDialog::destroyed() = 0;
    auto *dialog = new TestDialog;
    HWND window = dialog->Create(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(dialog->initialised);
    EXPECT_EQ(DWindow::FromHandle(window), dialog);
    // Create does not show the window; only a template with the visible style would.
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_NE(dialog->Item(101), nullptr);

    // SendMessageA returns only after Command, Ok and EndDialog have run, so the window can be
    // checked at once.
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(window)) << "a modeless dialog ends by being destroyed";
    EXPECT_EQ(dialog->Handle(), nullptr);
    EXPECT_EQ(TestDialog::destroyed(), 0) << "the library never deletes a dialog object";

    // The ended dialog cleared its handle, so one object can open a second window; deleting the
    // object then has to take that window with it.
    window = dialog->Create(nullptr);
    ASSERT_NE(window, nullptr);
    delete dialog;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(TestDialog::destroyed(), 1);
}

TEST(DDialog, ActivationReportsBothDirections) {
    TestDialog dialog;
    HWND window = dialog.Create(nullptr);
    ASSERT_NE(window, nullptr);
    // Creation can report activations of its own, so the record starts afresh and only the last
    // two entries are compared.
    dialog.activations.clear();
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
    SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
    ASSERT_GE(dialog.activations.size(), 2u);
    EXPECT_TRUE(dialog.activations[dialog.activations.size() - 2]);
    EXPECT_FALSE(dialog.activations.back());
}
