/*
 * Plays the view's part for the main window: messages are logged first and then answered from
 * plain fields that a test can set or read. The state words follow a mask protocol in which wParam
 * selects bits and lParam carries their new values. Callbacks run inside the message being
 * handled, so a test can steer the frame from within its own loop.
 */
#include "app/recordingview.h"

#include "view/viewmessages.h"

#include <set>
#include <string>

RecordingView *RecordingView::last = nullptr;
int RecordingView::created = 0;
std::function<void(RecordingView &)> RecordingView::onCreate;

namespace {
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The assignment happens after the constructor has returned, so an onCreate callback still
    // sees the previous value of last.
    if (message == DWM_CREATEOBJECT)
        return reinterpret_cast<LRESULT>(RecordingView::last = new RecordingView(window, wParam));
    return DWindow::WindowProc(window, message, wParam, lParam);
}
// The view's state words change only in the bits of the mask; the answer is those bits as they were.
unsigned SetMasked(unsigned &word, WPARAM mask, LPARAM values) {
    // With word 5, mask 3 and values 2, the answer is 1 and the word becomes 6: bit 2 lies outside
    // the mask and survives.
    unsigned before = word & mask;
    word = (word & ~mask) | (values & mask);
    return before;
}
} // namespace

void RecordingView::Register(const char *className) {
    static std::set<std::string> registered;
    // insert reports false for a name already in the set; registering the same class twice would
    // fail.
    if (!registered.insert(className).second)
        return;
    WNDCLASSEXA wc = DControl::GetWndClass();
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
}

std::vector<UINT> RecordingView::Received() const {
    std::vector<UINT> messages;
    for (const Message &m : log)
        messages.push_back(m.message);
    return messages;
}

const RecordingView::Message *RecordingView::LastOf(UINT message) const {
    // Searches from the newest entry. The returned pointer goes into log, so the next recorded
    // message may invalidate it.
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->message == message)
            return &*it;
    return nullptr;
}

int RecordingView::CountOf(UINT message) const {
    int n = 0;
    for (const Message &m : log)
        n += m.message == message;
    return n;
}

LRESULT RecordingView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    bool recorded =
        message >= WM_USER || message == WM_COPY || message == WM_PASTE || message == WM_CLEAR || message == WM_COMMAND;
    if (recorded) {
        Message m{message, wParam, lParam, ""};
        // The path is copied because the sender's buffer need not outlive the send.
        if ((message == vm::Load || message == vm::Save) && wParam)
            m.text = reinterpret_cast<const char *>(wParam);
        // Logged before the switch, so a callback that calls CountOf already counts the message it
        // is running in.
        log.push_back(m);
    }
    switch (message) {
    case vm::Load:
        if (onLoad)
            onLoad(reinterpret_cast<const char *>(wParam));
        // A refused load leaves path and modified as they were, though onLoad has already seen the
        // name.
        if (!loadSucceeds)
            return 0;
        path = reinterpret_cast<const char *>(wParam);
        modified = false;
        return 1;
    case vm::Save:
        path = reinterpret_cast<const char *>(wParam); // the view takes the name whatever the outcome
        if (!saveSucceeds)
            return 0;
        modified = false;
        return 1;
    case vm::GetPath:
        // The pointer refers to the view's own string and holds only until path changes; an empty
        // path answers 0.
        return path.empty() ? 0 : reinterpret_cast<LRESULT>(path.c_str());
    case vm::GetModified:
        return modified ? 1 : 0;
    case vm::ClearAll:
        path.clear();
        modified = false;
        return 1;
    case vm::GetSight:
        return sight & wParam;
    case vm::SetSight:
        return SetMasked(sight, wParam, lParam);
    case vm::GetStarDisplay:
        return starDisplayOff & wParam;
    case vm::SetStarDisplay:
        return SetMasked(starDisplayOff, wParam, lParam);
    case vm::GetOsdModes:
        return osdModes & wParam;
    case vm::SetOsdModes:
        return SetMasked(osdModes, wParam, lParam);
    case vm::Attached:
        if (onAttached)
            onAttached(*this, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_COMMAND:
        return commandResult;
    }
    return DControl::HandleMessage(message, wParam, lParam);
}
