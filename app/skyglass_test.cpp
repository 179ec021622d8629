/*
 * Drives a real frame window with window messages and checks what reaches the recording view,
 * which boxes and file dialogs appear and what the title says. Each fixture test starts with a
 * frame that already has its view attached. Boxes and dialogs answer from queues, which a test has
 * to fill before it sends the command, because the question comes up while SendMessageA is still
 * running. Sent messages are finished on return, but posted messages and timers take effect only
 * once Pump runs. The test at the end needs no window and checks the file name helper alone.
 */
#include "app/appstate.h"
#include "app/filedialogs.h"
#include "app/recordingview.h"
#include "app/skyglass.h"
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtapp/frame.h"
#include "view/viewmessages.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// Takes the place of the file dialogs for its lifetime and then puts the previous ones back. Open
// and save questions draw from the same queue, so names must be listed in the order in which the
// dialogs will ask, whichever kind they are.
class ScriptedDialogs : public FileDialogs {
  public:
    ScriptedDialogs() : previous(SetFileDialogs(this)) {}
    ~ScriptedDialogs() override { SetFileDialogs(previous); }
    string AskOpenName(HWND) override { return Next(opened); }
    string AskSaveName(HWND) override { return Next(saved); }

    std::deque<std::string> names; // "" = cancelled
    int opened = 0, saved = 0;

  private:
    string Next(int &count) {
        // Counted before the queue is looked at, so a cancelled dialog and one that finds no name
        // left count too. The counters tell how often a dialog was asked for, not how often a name
        // came back.
        ++count;
        // An exhausted queue reads as a cancelled dialog. The box recorder differs here: without a
        // scripted answer it presses OK.
        if (names.empty())
            return string("");
        std::string n = names.front();
        names.pop_front();
        return string(n.c_str());
    }
    FileDialogs *previous;
};

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VTAppReset();
        VTAppInit(GetModuleHandleA(nullptr), "Vantor Skyglass");
        // The class has to exist before CreateWindowExA names it, or no frame is made. SetUp runs
        // once per test, so the call must also return true when an earlier test in the same
        // process has registered the class.
        ASSERT_TRUE(Skyglass::RegisterWindowClass());
        RecordingView::Register("RecordingView");
        App().windowMode = AppState::Windowed;
        frame = CreateWindowExA(0, "SKYGLASS", "Vantor Skyglass", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(frame);
        SetMainWindow(frame);
        // The view starts with no size at all, so a later match with the frame's client area can
        // only come from the frame laying it out.
        HWND viewWindow = CreateWindowExA(WS_EX_CONTROLPARENT, "RecordingView", "", WS_CHILD, 0, 0, 0, 0, frame,
                                          nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(viewWindow);
        view = RecordingView::last;
        // Sent, not posted, so the attaching is done when the test body starts. The log already
        // holds its messages by then, which is why tests that expect an exact log clear it first.
        SendMessageA(frame, vm::AttachView, reinterpret_cast<WPARAM>(viewWindow), 0);
    }
    void TearDown() override {
        // The close and full-screen tests have already destroyed the frame. Otherwise destroying
        // it here also destroys the view, as long as that is still its child.
        if (IsWindow(frame))
            DestroyWindow(frame);
        App() = AppState();
        VTAppReset();
    }

    // With a zero high word and a zero lParam this has the form of a menu command. The result is
    // whatever the frame's handler returned.
    LRESULT Command(int id) { return SendMessageA(frame, WM_COMMAND, static_cast<WPARAM>(id), 0); }
    std::string Title() {
        char text[300] = "";
        GetWindowTextA(frame, text, sizeof text);
        return text;
    }
    // Handles what is waiting for this thread's windows and returns as soon as the queue is empty.
    // It does not wait for a timer that is not yet due, so tests that need one call it repeatedly
    // with pauses.
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    HWND frame = nullptr;
    RecordingView *view = nullptr;
    // Both recorders are members, so they are in place before SetUp and stay until after TearDown.
    // A box or dialog raised while the frame is made or destroyed is caught as well.
    BoxRecorder boxes;
    ScriptedDialogs dialogs;
};

TEST_F(MainWindowTest, AttachingLaysOutTheViewAndTitlesTheFrame) {
    ASSERT_NE(view, nullptr);
    const RecordingView::Message *attached = view->LastOf(vm::Attached);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(attached->wParam), frame);
    EXPECT_EQ(GetParent(view->Handle()), frame);
    RECT client, viewRect;
    GetClientRect(frame, &client);
    // A client rectangle always starts at 0,0, so right and bottom are the size. The view's
    // position inside the frame is not compared.
    GetClientRect(view->Handle(), &viewRect);
    EXPECT_EQ(viewRect.right, client.right);
    EXPECT_EQ(viewRect.bottom, client.bottom);
    EXPECT_EQ(Title(), "Vantor Skyglass");

    view->path = "C:\\sky\\orion.Skyglass-KTBL";
    // Attaching the view that is already there returns it as its own predecessor and also brings
    // the title up to date with the path just set.
    HWND old = reinterpret_cast<HWND>(SendMessageA(frame, vm::AttachView, (WPARAM)view->Handle(), 0));
    EXPECT_EQ(old, view->Handle());
    EXPECT_EQ(Title(), "Vantor Skyglass - C:\\sky\\orion.Skyglass-KTBL");

    // Resizing the frame resizes the view.
    SetWindowPos(frame, nullptr, 0, 0, 500, 420, SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos sends its size messages before it returns, so the new layout can be read
    // without Pump.
    GetClientRect(frame, &client);
    GetClientRect(view->Handle(), &viewRect);
    EXPECT_EQ(viewRect.right, client.right);
    EXPECT_EQ(viewRect.bottom, client.bottom);
}

// The frame's activation puts the panes on top again once it is done (Wine raises an activated frame above
// them); losing the activation leaves them alone. The post itself is looked for in the view's queue: the
// application's activation (WM_ACTIVATEAPP, which another program on the desktop may change at any time) sends
// the same message.
TEST_F(MainWindowTest, ActivationPutsThePanesOnTopAgain) {
    for (WPARAM state : {WPARAM(WA_ACTIVE), WPARAM(WA_CLICKACTIVE), WPARAM(WA_INACTIVE)}) {
        // Removes posts left by SetUp or the previous round, which would otherwise pass for the
        // answer to this activation.
        Pump();
        SendMessageA(frame, WM_ACTIVATE, state, 0);
        MSG posted;
        // PM_NOREMOVE leaves the post in the queue, so the Pump further down can still deliver it
        // to the view.
        const bool waiting =
            PeekMessageA(&posted, view->Handle(), vm::SetListenersTopmost, vm::SetListenersTopmost, PM_NOREMOVE);
        if (state == WA_INACTIVE) {
            EXPECT_FALSE(waiting);
            continue;
        }
        ASSERT_TRUE(waiting) << state;
        EXPECT_EQ(posted.wParam, 1u);
        view->log.clear();
        Pump();
        ASSERT_GE(view->CountOf(vm::SetListenersTopmost), 1) << "the post reaches the view";
    }
}

// A frame made for a change of window mode covers, under Wine, the panes that stayed open: once its start has
// been handled (a one-off timer), the panes are put on top again, once.
TEST_F(MainWindowTest, AttachingPutsThePanesOnTopAgainOnceTheStartIsHandled) {
    SetForegroundWindow(frame);
    SetActiveWindow(frame);
    // About 100 ms for the activation messages and the timer of SetUp's own attach to run out. If
    // they arrived after the log is cleared, they would spoil the exact count below.
    for (int i = 0; i < 5; ++i) {
        Pump();
        Sleep(20);
    }
    view->log.clear();
    SendMessageA(frame, vm::AttachView, reinterpret_cast<WPARAM>(view->Handle()), 0);
    EXPECT_EQ(view->CountOf(vm::SetListenersTopmost), 0) << "not while attaching";
    // Keeps pumping for about 200 ms even after the message has come, so a timer that fired more
    // than once would show as a count above 1.
    for (int i = 0; i < 10; ++i) {
        Pump();
        Sleep(20);
    }
    ASSERT_EQ(view->CountOf(vm::SetListenersTopmost), 1);
    EXPECT_EQ(view->LastOf(vm::SetListenersTopmost)->wParam, 1u);
}

// One command and the single message it must become. Steps down are stored as the unsigned bit
// pattern of the negative number, so -11 is compared as the WPARAM the view receives.
struct ForwardCase {
    int id;
    UINT message;
    WPARAM wParam;
};

TEST_F(MainWindowTest, CommandsBecomeTheViewsMessages) {
    const ForwardCase cases[] = {
        {cmd::ZoomIn, vm::Zoom, 1},
        {cmd::ZoomOut, vm::Zoom, static_cast<WPARAM>(-1)},
        {cmd::StarBigger, vm::StarSize, 1},
        {cmd::StarSmaller, vm::StarSize, static_cast<WPARAM>(-1)},
        {cmd::PasteScaleUp11, vm::PasteScale, 11},
        {cmd::PasteScaleDown11, vm::PasteScale, static_cast<WPARAM>(-11)},
        {cmd::PasteScaleUp, vm::PasteScale, 1},
        {cmd::PasteScaleDown, vm::PasteScale, static_cast<WPARAM>(-1)},
        {cmd::Copy, WM_COPY, 0},
        {cmd::Paste, WM_PASTE, 0},
        {cmd::Clear, WM_CLEAR, 0},
        {cmd::Commit, WM_COMMAND, cmd::Commit},
        {cmd::Drop, WM_COMMAND, cmd::Drop},
        {cmd::JumpToCenter, WM_COMMAND, cmd::JumpToCenter},
        {cmd::Reflect3D, WM_COMMAND, cmd::Reflect3D},
    };
    for (const ForwardCase &c : cases) {
        view->log.clear();
        Command(c.id);
        // Exactly one message, so the frame neither asks the view anything first nor sends
        // anything afterwards. The assertion also guards the access to log[0].
        ASSERT_EQ(view->log.size(), 1u) << c.id;
        EXPECT_EQ(view->log[0].message, c.message) << c.id;
        EXPECT_EQ(view->log[0].wParam, c.wParam) << c.id;
    }
    // The view's own result travels back through the frame to the sender of the command.
    view->commandResult = 77;
    EXPECT_EQ(Command(cmd::JumpToCenter), 77);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The sight value holds the number of frames in its low 16 bits and the kind in the high ones, so
// 0x30003 becomes 0x30004. A step that would leave 1 to 8 is not taken, and 9 and 0, which are
// outside already, stay as they are instead of being pulled into the range.
TEST_F(MainWindowTest, SightFramesStayWithinOneToEight) {
    const struct {
        unsigned before;
        int id;
        unsigned after;
    } cases[] = {
        {3, cmd::MoreFrames, 4},  {7, cmd::MoreFrames, 8},  {8, cmd::MoreFrames, 8},  {9, cmd::MoreFrames, 9},
        {3, cmd::FewerFrames, 2}, {2, cmd::FewerFrames, 1}, {1, cmd::FewerFrames, 1}, {0, cmd::FewerFrames, 0},
    };
    for (const auto &c : cases) {
        view->sight = 0x30000 | c.before;
        Command(c.id);
        EXPECT_EQ(view->sight, 0x30000 | c.after) << c.before << " " << c.id;
    }
}

TEST_F(MainWindowTest, SightKindsCycleThroughZeroToSix) {
    view->sight = 2; // frames are left alone
    std::vector<unsigned> seen;
    // Starting from kind 0, the seventh command returns to 0, and the eighth shows that the cycle
    // goes on from there.
    for (int i = 0; i < 8; ++i) {
        Command(cmd::CycleSightKinds);
        seen.push_back(view->sight >> 16);
        EXPECT_EQ(view->sight & 0xFFFF, 2u);
    }
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 0, 1}));
}

TEST_F(MainWindowTest, OsdModesCycleNormalDottedOffNormal) {
    const struct {
        unsigned before, after;
    } cases[] = {{0x1111, 0x2222}, {0x2222, 0}, {0, 0x1111}, {0x1211, 0x1111}, {0x3333, 0x2222}};
    // The mode is planted in the view before each command, so the frame has to read the current
    // value there. The last two rows start outside the cycle and are back in it after one command:
    // 0x1211 gives 0x1111 and 0x3333 gives 0x2222.
    for (const auto &c : cases) {
        view->osdModes = c.before;
        Command(cmd::CycleOsd);
        EXPECT_EQ(view->osdModes, c.after) << std::hex << c.before;
    }
}

// Colour flips bit 0 and brightness bit 1, each leaving the other alone: the value runs 0, 1, 3,
// 2.
TEST_F(MainWindowTest, StarDisplayBitsToggleOneAtATime) {
    Command(cmd::ToggleColor);
    EXPECT_EQ(view->starDisplayOff, 1u);
    Command(cmd::ToggleBrightness);
    EXPECT_EQ(view->starDisplayOff, 3u);
    Command(cmd::ToggleColor);
    EXPECT_EQ(view->starDisplayOff, 2u);
}

TEST_F(MainWindowTest, SeatBeltsBoxComesBeforeTheJump) {
    view->log.clear();
    view->commandResult = 5;
    // The view's 5 comes back as 1: these two commands report only whether the result was nonzero,
    // unlike JumpToCenter, which hands the number through.
    EXPECT_EQ(Command(cmd::RandomJump), 1);
    view->commandResult = 0;
    EXPECT_EQ(Command(cmd::InsideOut4D), 0);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "FASTEN SEAT BELTS!");
    EXPECT_EQ(boxes.boxes[0].type, box::IconWarning);
    EXPECT_EQ(boxes.boxes[0].caption, "Vantor Skyglass");
    EXPECT_EQ(boxes.boxes[0].owner, frame);
    // The panes' topmost state is removed around the box, and the view then gets the command.
    std::vector<UINT> got = view->Received();
    EXPECT_EQ(std::vector<UINT>(got.begin(), got.begin() + 3),
              (std::vector<UINT>{vm::SetListenersTopmost, vm::SetListenersTopmost, WM_COMMAND}));
}

// Having a file name is no reason to ask; only the view's modified flag is. The title loses the
// path once the view is cleared.
TEST_F(MainWindowTest, UnmodifiedConstellationIsClearedWithoutAQuestion) {
    view->path = "C:\\a.Skyglass-KTBL";
    Command(cmd::New);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(view->CountOf(vm::ClearAll), 1);
    EXPECT_EQ(Title(), "Vantor Skyglass");
}

TEST_F(MainWindowTest, SaveQuestionCancelNoAndYes) {
    view->path = "C:\\sky\\orion.Skyglass-KTBL";
    view->modified = true;

    // Cancel stops the whole command: nothing is saved and nothing is cleared.
    boxes.Answer(box::IdCancel);
    Command(cmd::New);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Do you want to save your modified Constellation \"C:\\sky\\orion.Skyglass-KTBL\"?");
    EXPECT_EQ(boxes.boxes[0].type, box::IconQuestion | box::YesNoCancel);
    EXPECT_EQ(view->CountOf(vm::ClearAll), 0);
    EXPECT_EQ(view->CountOf(vm::Save), 0);

    boxes.Answer(box::IdYes); // saved under its own name, no dialog, then cleared
    Command(cmd::New);
    ASSERT_NE(view->LastOf(vm::Save), nullptr);
    EXPECT_EQ(view->LastOf(vm::Save)->text, "C:\\sky\\orion.Skyglass-KTBL");
    EXPECT_EQ(dialogs.saved, 0);
    EXPECT_EQ(view->CountOf(vm::ClearAll), 1);

    // The log is not cleared between the rounds, so the counts add up: No raises ClearAll from 1
    // to 2, while Save stays at the 1 from the Yes round.
    view->modified = true;
    boxes.Answer(box::IdNo);
    Command(cmd::New);
    EXPECT_EQ(view->CountOf(vm::ClearAll), 2);
    EXPECT_EQ(view->CountOf(vm::Save), 1);
    EXPECT_EQ(Title(), "Vantor Skyglass");
}

TEST_F(MainWindowTest, QuestionWithoutAFileNameAndAFailedSaveKeepsTheConstellation) {
    view->modified = true;
    view->saveSucceeds = false;
    boxes.Answer(box::IdYes);
    // With no path in the view, Yes leads to the save dialog. The chosen name gets the default
    // extension before the view sees it.
    dialogs.names = {"C:\\sky\\new"};
    Command(cmd::New);
    EXPECT_EQ(boxes.boxes[0].text, "Do you want to save your modified Constellation?");
    EXPECT_EQ(dialogs.saved, 1);
    EXPECT_EQ(view->CountOf(vm::ClearAll), 0); // the save failed: nothing is discarded
    // The view took the name anyway, and the title follows it.
    EXPECT_EQ(Title(), "Vantor Skyglass - C:\\sky\\new.Skyglass-KTBL");
}

TEST_F(MainWindowTest, SaveAsksForANameOnlyWhenNeededAndAddsTheExtension) {
    // Three names serve four commands: the second Save uses the view's path and takes nothing from
    // the queue, so the empty name is left for the first SaveAs.
    dialogs.names = {"C:\\sky\\orion", "", "C:\\sky\\other.tbl"};
    EXPECT_EQ(Command(cmd::Save), 1); // no name yet: the dialog even for Save
    EXPECT_EQ(view->LastOf(vm::Save)->text, "C:\\sky\\orion.Skyglass-KTBL");
    EXPECT_EQ(Title(), "Vantor Skyglass - C:\\sky\\orion.Skyglass-KTBL");

    EXPECT_EQ(Command(cmd::Save), 1); // the view's own name, no dialog
    EXPECT_EQ(dialogs.saved, 1);
    EXPECT_EQ(view->CountOf(vm::Save), 2);

    EXPECT_EQ(Command(cmd::SaveAs), 0); // cancelled: nothing saved
    EXPECT_EQ(view->CountOf(vm::Save), 2);

    EXPECT_EQ(Command(cmd::SaveAs), 1); // a name with an extension is used as it is
    EXPECT_EQ(view->LastOf(vm::Save)->text, "C:\\sky\\other.tbl");
    EXPECT_EQ(dialogs.saved, 3);
}

TEST_F(MainWindowTest, OpenAddsTheDefaultExtensionAndAFailureKeepsTheTitle) {
    EXPECT_EQ(SendMessageA(frame, vm::OpenFile, 0, reinterpret_cast<LPARAM>("C:\\sky\\orion")), 1);
    EXPECT_EQ(view->LastOf(vm::Load)->text, "C:\\sky\\orion.Skyglass-KTBL");
    EXPECT_EQ(Title(), "Vantor Skyglass - C:\\sky\\orion.Skyglass-KTBL");

    view->loadSucceeds = false;
    // The load is tried under the name as given, since that has an extension, and the 0 reports
    // its failure. The title keeps the file that was loaded last.
    EXPECT_EQ(SendMessageA(frame, vm::OpenFile, 0, reinterpret_cast<LPARAM>("C:\\sky\\missing.tbl")), 0);
    EXPECT_EQ(view->LastOf(vm::Load)->text, "C:\\sky\\missing.tbl");
    EXPECT_EQ(Title(), "Vantor Skyglass - C:\\sky\\orion.Skyglass-KTBL");

    // A null name is answered with 0, like a failed load.
    EXPECT_EQ(SendMessageA(frame, vm::OpenFile, 0, 0), 0);

    view->loadSucceeds = true;
    dialogs.names = {"C:\\sky\\picked.Skyglass-KTBL"};
    Command(cmd::Load);
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(view->LastOf(vm::Load)->text, "C:\\sky\\picked.Skyglass-KTBL");
}

TEST_F(MainWindowTest, CloseIsRefusedOnCancelAndEndsTheModeWhenAllowed) {
    view->modified = true;
    boxes.Answer(box::IdCancel);
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(App().windowMode, AppState::Windowed);

    // No gives up the changes and lets the close go on. The view's window is a child of the frame
    // and goes with it.
    boxes.Answer(box::IdNo);
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(App().windowMode, AppState::Ended);
}

TEST_F(MainWindowTest, FullScreenToggleSavesThePlacementAndDetachesTheView) {
    HWND viewWindow = view->Handle();
    Command(cmd::FullScreen);
    EXPECT_EQ(App().windowMode, AppState::FullScreen);
    ASSERT_TRUE(App().placement);
    EXPECT_EQ(App().placement->length, 44u);
    // The view must leave the frame before the posted close is handled, because destroying a
    // window destroys its children.
    EXPECT_NE(GetParent(viewWindow), frame);
    Pump(); // the posted close
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_TRUE(IsWindow(viewWindow));                 // the view outlives the frame
    EXPECT_EQ(App().windowMode, AppState::FullScreen); // a switch leaves the mode alone
    EXPECT_TRUE(boxes.boxes.empty());                  // no save question on a switch
    // The view is no longer the frame's child, so TearDown would not remove it.
    DestroyWindow(viewWindow);
}

TEST_F(MainWindowTest, WithoutAViewNothingIsSent) {
    HWND viewWindow = view->Handle();
    SendMessageA(frame, vm::AttachView, 0, 0);
    view->log.clear();
    // Some of these commands start from a value held by the view, and New may ask to save. Without
    // a view they all have to end before sending anything.
    for (int id : {cmd::ZoomIn, cmd::CycleOsd, cmd::MoreFrames, cmd::ToggleColor, cmd::Copy, cmd::New})
        Command(id);
    EXPECT_TRUE(view->log.empty());
    EXPECT_EQ(Title(), "Vantor Skyglass");
    DestroyWindow(viewWindow);
}

} // namespace

// Only a complete match of the extension, dot included, has its case changed. In
// orbit.old-skyglass-ktbl the last 14 characters begin with '-' instead of '.', so the name stays.
// A name without an extension is returned as it is; none is added here.
TEST(FileDialogNames, TheDefaultExtensionKeepsItsExactCase) {
    const struct {
        const char *chosen, *expected;
    } cases[] = {
        {"Z:\\tmp\\orbit.skyglass-ktbl", "Z:\\tmp\\orbit.Skyglass-KTBL"}, // as the dialog appends it
        {"Z:\\tmp\\orbit.Skyglass-KTBL", "Z:\\tmp\\orbit.Skyglass-KTBL"},
        {"Z:\\tmp\\orbit.KTBL", "Z:\\tmp\\orbit.KTBL"}, // another extension stays
        {"Z:\\tmp\\orbit.old-skyglass-ktbl", "Z:\\tmp\\orbit.old-skyglass-ktbl"},
        {".skyglass-ktbl", ".skyglass-ktbl"}, // nothing before it: left alone
        {"orbit", "orbit"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(WithExtensionCaseOf(c.chosen, ".Skyglass-KTBL").c_str(), c.expected) << c.chosen;
}
