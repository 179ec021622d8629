#pragma once
// Test fixtures of the control panel: a recording stand-in for the view (and for the main window around it) that
// logs every private message and command it is sent and answers the state questions from set values, and a pane
// made through the factory with it as target.
#include "controlpanel/dlgpane.h"
#include "controlpanel/panefactory.h"
#include "foundation/testwindows.h"

#include <windows.h>

#include <map>
#include <vector>

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Sent &o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};

// A window that records what it is sent. Messages below WM_USER are recorded only for WM_COMMAND.
class Recorder {
  public:
    explicit Recorder(HWND parent = nullptr, DWORD style = WS_OVERLAPPEDWINDOW) {
        static ATOM atom = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "PANETESTRECORDER";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        window = CreateWindowExA(0, "PANETESTRECORDER", "", parent ? (WS_CHILD | WS_VISIBLE) : style, 0, 0, 300, 200,
                                 parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        Map()[window] = this;
    }
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    ~Recorder() {
        Map().erase(window);
        DestroyWindow(window);
    }

    // The messages of one number, in order.
    std::vector<Sent> Of(UINT message) const {
        std::vector<Sent> out;
        for (const Sent &s : log)
            if (s.message == message)
                out.push_back(s);
        return out;
    }
    // The ids of the commands received, in order.
    std::vector<int> Commands() const {
        std::vector<int> ids;
        for (const Sent &s : Of(WM_COMMAND))
            ids.push_back(LOWORD(s.wParam));
        return ids;
    }

    HWND window;
    std::vector<Sent> log;
    std::map<UINT, LRESULT> answers; // the answer to a message, 0 when not set

  private:
    static std::map<HWND, Recorder *> &Map() {
        static std::map<HWND, Recorder *> map;
        return map;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto it = Map().find(h);
        if (it != Map().end() && (m >= WM_USER || m == WM_COMMAND)) {
            it->second->log.push_back(Sent{m, w, l});
            auto a = it->second->answers.find(m);
            return a == it->second->answers.end() ? 0 : a->second;
        }
        return DefWindowProcA(h, m, w, l);
    }
};

// A main window with a recording view inside it.
struct Frame {
    explicit Frame(DWORD style = WS_OVERLAPPEDWINDOW) : main(nullptr, style), view(main.window) {}
    Recorder main;
    Recorder view;
};

// Pane `index` made through the factory for `target`.
template <class T = DlgPane> T *MakePane(int index, HWND target) {
    return dynamic_cast<T *>(CreatePane(index, target));
}

// Clicks button `id` of `pane` as the button itself does (BM_CLICK): automatic check boxes and radio buttons
// change their state, then the pane gets BN_CLICKED.
inline void Click(HWND pane, int id) { SendMessageA(GetDlgItem(pane, id), BM_CLICK, 0, 0); }

inline bool Checked(HWND pane, int id) { return IsDlgButtonChecked(pane, id) == BST_CHECKED; }
