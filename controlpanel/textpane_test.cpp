// The Text pane: its three edits and the switch between them, the font dialog, and the paste notices.
#include "controlpanel/panelresources.h"
#include "controlpanel/panetestwindows.h"
#include "controlpanel/pastepanes.h"
#include "view/viewmessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// Reads at most 2047 characters; a longer text would come back cut.
std::string TextOf(HWND window) {
    char buffer[2048] = "";
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// Types `text` into the pane's current edit as the keyboard would: the edit reports the change.
void TypeInto(PanelText &pane, const char *text) {
    // Replaces the selection, or inserts at the caret when nothing is selected, and makes the edit
    // send its change notification, through which the pane learns of the text.
    pane.edit->Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

// A pane whose font dialog answers from the test.
class ScriptedText : public PanelText {
  public:
    using PanelText::PanelText;
    // Stands in for the modal dialog: it counts the request, then either cancels or picks a height
    // of 30 that the test can recognize later.
    bool AskFont(LOGFONTA &font) override {
        ++asked;
        if (!confirm)
            return false;
        font.lfHeight = 30;
        return true;
    }
    bool confirm = false;
    int asked = 0;
};

// Ten lines, enough to overflow the edit so that it can scroll.
const char kLines[] = "first line of the text\r\nsecond\r\nthird line, longer than the others\r\nfourth\r\n"
                      "fifth line\r\nsixth\r\nseventh line\r\neighth\r\nninth\r\ntenth line";
} // namespace

TEST(PanelText, StartsLeftAlignedAndTypingSendsTheText) {
    Frame f;
    std::unique_ptr<PanelText> text(MakePane<PanelText>(PaneText, f.view.window));
    ASSERT_TRUE(text && text->edit);
    EXPECT_EQ(text->edit->Id(), IDC_TEXT_LEFT_EDIT);
    // A child of a hidden pane never counts as visible, so the second half accepts a pane that has
    // not been shown.
    EXPECT_TRUE(IsWindowVisible(text->Item(IDC_TEXT_LEFT_EDIT)) || !text->IsVisible());
    // The style bit is read directly because IsWindowVisible would be false for every edit in a
    // hidden pane and prove nothing.
    EXPECT_FALSE(GetWindowLongA(text->Item(IDC_TEXT_CENTER_EDIT), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(text->Item(IDC_TEXT_RIGHT_EDIT), GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(Checked(text->Handle(), IDC_ALIGN_LEFT));
    TypeInto(*text, "Hi");
    EXPECT_STREQ(text->text.c_str(), "Hi");
    ASSERT_EQ(f.view.Of(vm::SetPastedText).size(), 1u);
    EXPECT_EQ(f.view.Of(vm::SetPastedText)[0].wParam, 0u);
    // The log keeps only the pointer, so the string behind it must still exist when it is read
    // here.
    EXPECT_STREQ(reinterpret_cast<const char *>(f.view.Of(vm::SetPastedText)[0].lParam), "Hi");
}

TEST(PanelText, SwitchingAlignmentKeepsTextSelectionAndFirstVisibleCharacter) {
    Frame f;
    std::unique_ptr<PanelText> text(MakePane<PanelText>(PaneText, f.view.window));
    // The pane has to be on screen, as the IsWindowVisible checks below also depend on the
    // parents.
    text->Show(SW_SHOWNA);
    TypeInto(*text, kLines);
    HWND left = text->Item(IDC_TEXT_LEFT_EDIT);
    // Positions count both characters of each line break: the third line starts at 24 + 8 = 32, so
    // 40 to 45 selects "ne, l" within it.
    SendMessageA(left, EM_SETSEL, 40, 45);
    SendMessageA(left, EM_LINESCROLL, 0, 3);
    const int firstLine = static_cast<int>(SendMessageA(left, EM_GETFIRSTVISIBLELINE, 0, 0));
    // EM_CHARFROMPOS returns the character index in the low word and the line in the high word.
    const int firstChar = LOWORD(SendMessageA(left, EM_CHARFROMPOS, 0, MAKELPARAM(0, 0)));
    ASSERT_GT(firstLine, 0) << "scrolled down, so that the switch has a place to keep";
    // Drops the message caused by typing, so that the log holds only what the switch sends.
    f.view.log.clear();

    Click(text->Handle(), IDC_ALIGN_RIGHT);
    HWND right = text->Item(IDC_TEXT_RIGHT_EDIT);
    EXPECT_EQ(text->edit->Handle(), right);
    EXPECT_TRUE(IsWindowVisible(right));
    EXPECT_FALSE(IsWindowVisible(left));
    EXPECT_EQ(TextOf(right), kLines);
    DWORD start = 0, end = 0;
    SendMessageA(right, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 40u);
    EXPECT_EQ(end, 45u);
    // The same character at the top left; its line number may differ, as long lines wrap in an aligned edit.
    EXPECT_EQ(LOWORD(SendMessageA(right, EM_CHARFROMPOS, 0, MAKELPARAM(0, 0))), firstChar);
    // The right edit counts lines by its own wrapping, so its top line is compared with the line
    // where it places that character.
    EXPECT_EQ(SendMessageA(right, EM_GETFIRSTVISIBLELINE, 0, 0), SendMessageA(right, EM_LINEFROMCHAR, firstChar, 0));
    // With wParam 0 the message carries the alignment: 2 for right, and 1 for center below.
    EXPECT_EQ(f.view.Of(vm::TextFormat), (std::vector<Sent>{{vm::TextFormat, 0, 2}}));
    EXPECT_TRUE(f.view.Of(vm::SetPastedText).empty()) << "the switch is no change of the text";

    // The second switch starts from the right edit, so the text must travel on from there and not
    // from the left one. The log now holds both alignment messages, hence back().
    Click(text->Handle(), IDC_ALIGN_CENTER);
    EXPECT_EQ(text->edit->Id(), IDC_TEXT_CENTER_EDIT);
    EXPECT_EQ(TextOf(text->Item(IDC_TEXT_CENTER_EDIT)), kLines);
    EXPECT_EQ(f.view.Of(vm::TextFormat).back(), (Sent{vm::TextFormat, 0, 1}));
}

TEST(PanelText, ACancelledFontDialogSendsNothingAConfirmedOneSendsTheFont) {
    Frame f;
    // The second pointer lets the test script the dialog's answer; the unique_ptr owns the pane.
    ScriptedText *made = new ScriptedText(f.view.window);
    std::unique_ptr<PanelText> text(static_cast<PanelText *>(CreatePaneWindow(made)));
    ASSERT_TRUE(text);
    HFONT before = text->font->FontHandle();
    Click(text->Handle(), IDC_TEXT_FONT);
    EXPECT_EQ(made->asked, 1);
    EXPECT_TRUE(f.view.Of(vm::TextFormat).empty());
    EXPECT_EQ(text->font->FontHandle(), before);

    made->confirm = true;
    Click(text->Handle(), IDC_TEXT_FONT);
    ASSERT_EQ(f.view.Of(vm::TextFormat).size(), 1u);
    // A wParam of 1 marks a font message, as against 0 for an alignment.
    EXPECT_EQ(f.view.Of(vm::TextFormat)[0].wParam, 1u);
    EXPECT_NE(text->font->FontHandle(), before);
    // The visible edit must have received the same new font that the pane keeps.
    EXPECT_EQ(reinterpret_cast<HFONT>(text->edit->Send(WM_GETFONT)), text->font->FontHandle());
    LOGFONTA lf{};
    GetObjectA(text->font->FontHandle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, 30);
}

namespace {
// Looks for a visible top-level window with exactly this caption; returning FALSE ends the
// enumeration at the first match.
BOOL CALLBACK FindFontDialog(HWND w, LPARAM found) {
    char caption[64] = "";
    GetWindowTextA(w, caption, sizeof caption);
    if (IsWindowVisible(w) && std::string(caption) == "Font") {
        *reinterpret_cast<HWND *>(found) = w;
        return FALSE;
    }
    return TRUE;
}

// Cancels the font dialog once it is up.
void CALLBACK CancelFontDialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFontDialog, reinterpret_cast<LPARAM>(&dialog));
    // Without a dialog yet, the timer stays alive and tries again at its next tick.
    if (dialog) {
        // The timer stops before the cancel is posted, so that a later tick cannot post a second
        // one.
        KillTimer(nullptr, id);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}
} // namespace

TEST(PanelText, TheRealFontDialogCancelledChangesNothing) {
    Frame f;
    std::unique_ptr<PanelText> text(MakePane<PanelText>(PaneText, f.view.window));
    HFONT before = text->font->FontHandle();
    // The timer must run before the click, which blocks in the dialog's own message loop; that
    // loop dispatches the ticks. With a null window the system chooses the id, so the returned one
    // is kept.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, CancelFontDialog);
    Click(text->Handle(), IDC_TEXT_FONT); // returns when the dialog is cancelled
    // Needed if the click returned without a dialog, as the callback would then never have stopped
    // the timer.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(f.view.Of(vm::TextFormat).empty());
    EXPECT_EQ(text->font->FontHandle(), before);
}

TEST(PanelText, PastedTextShowsInAHiddenPaneAndIsLeftAloneInAVisibleOne) {
    Frame f;
    static const char pasted[] = "pasted\r\nwords";
    // The test view answers every request for the pasted text with this string.
    f.view.answers[vm::GetPastedText] = reinterpret_cast<LRESULT>(pasted);
    std::unique_ptr<PanelText> text(MakePane<PanelText>(PaneText, f.view.window));
    SendMessageA(text->Handle(), vm::Pasted, 2, 0); // a picture: not for this pane
    EXPECT_FALSE(text->IsVisible());
    SendMessageA(text->Handle(), vm::Pasted, 1, 0);
    EXPECT_TRUE(text->IsVisible());
    EXPECT_EQ(TextOf(text->edit->Handle()), pasted);
    EXPECT_TRUE(f.view.Of(vm::SetPastedText).empty()) << "the view's own text is not sent back";

    TypeInto(*text, "!");
    // Read back instead of spelled out, because where the "!" lands depends on the caret.
    const std::string typed = TextOf(text->edit->Handle());
    // The view would still answer with the old words, so fetching them again would wipe out the
    // typed character.
    SendMessageA(text->Handle(), vm::Pasted, 1, 0);
    EXPECT_EQ(TextOf(text->edit->Handle()), typed) << "while visible the pane keeps its text";

    SendMessageA(text->Handle(), vm::PasteCommitted, 0, 0);
    EXPECT_FALSE(text->IsVisible());
    EXPECT_TRUE(text->text.IsEmpty());
    text->Show(SW_SHOWNA);
    EXPECT_EQ(TextOf(text->edit->Handle()), "") << "shown again, the pane is empty";
}

// An opener shows its sub-pane without a show notice: after a commit or a drop the edit must already be empty,
// and what the user types then is all that goes to the view.
TEST(PanelText, ReopenedByItsOpenerAfterACommitOrADropItIsEmpty) {
    // Each notice gets a fresh frame and panes, so nothing from the commit run can help the drop
    // run pass.
    for (UINT notice : {vm::PasteCommitted, vm::PasteDropped}) {
        Frame f;
        std::unique_ptr<PanelText> text(MakePane<PanelText>(PaneText, f.view.window));
        std::unique_ptr<DlgPane> opener(MakePane(PaneEdit, f.view.window));
        ASSERT_TRUE(text && opener);
        ASSERT_TRUE(opener->OpenSubPane(text.get(), 0));
        // Lets pending messages and timers run for a moment before visibility is checked.
        PumpFor(100);
        ASSERT_TRUE(text->IsVisible());
        TypeInto(*text, "Sky");
        SendMessageA(text->Handle(), notice, 0, 0);
        EXPECT_FALSE(text->IsVisible());

        ASSERT_TRUE(opener->OpenSubPane(text.get(), 0));
        PumpFor(100);
        ASSERT_TRUE(text->IsVisible());
        EXPECT_EQ(TextOf(text->edit->Handle()), "") << "notice " << notice;
        f.view.log.clear();
        TypeInto(*text, "Q");
        ASSERT_EQ(f.view.Of(vm::SetPastedText).size(), 1u);
        // Text left over from before the notice would show up here together with the "Q".
        EXPECT_STREQ(reinterpret_cast<const char *>(f.view.Of(vm::SetPastedText)[0].lParam), "Q");
    }
}

TEST(PanelText, OkAndCancelGoToTheViewAndHide) {
    Frame f;
    std::unique_ptr<PanelText> text(MakePane<PanelText>(PaneText, f.view.window));
    text->Show(SW_SHOWNA);
    Click(text->Handle(), IDOK);
    EXPECT_FALSE(text->IsVisible());
    // The pane is already hidden by Ok, and Cancel must still reach the view.
    Click(text->Handle(), IDCANCEL);
    EXPECT_EQ(f.view.Commands(), (std::vector<int>{cmd::Commit, cmd::Drop}));
}
