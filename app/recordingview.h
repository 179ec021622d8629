#pragma once
// A stand-in for the 3D view in the main window's tests: a real child window that records every message it
// receives and answers the view's state messages from a few fields.
#include "platform/vtwc/dcontrol.h"

#include <functional>
#include <string>
#include <vector>
#include <windows.h>

class RecordingView : public DControl {
  public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::string text; // the path of Load and Save
    };

    RecordingView(HWND window, WPARAM) : DControl(window) {
        ++created;
        if (onCreate)
            onCreate(*this);
    }
    ~RecordingView() override {
        if (onDestroy)
            onDestroy(*this);
        last = nullptr;
    }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Messages at and above WM_USER, and the edit messages, in order.
    std::vector<Message> log;
    std::vector<UINT> Received() const;
    const Message *LastOf(UINT message) const;
    int CountOf(UINT message) const;

    // Answers.
    std::string path;
    bool modified = false;
    bool loadSucceeds = true;
    bool saveSucceeds = true;
    unsigned sight = 0; // frames in the low word, kinds in bits 16 to 18
    unsigned starDisplayOff = 0;
    unsigned osdModes = 0;
    LRESULT commandResult = 0;
    // Called on each attach (1228) with the frame window; the entry test drives the mode switches from here.
    std::function<void(RecordingView &, HWND)> onAttached;
    std::function<void(const std::string &path)> onLoad;
    std::function<void(RecordingView &)> onDestroy;
    // Called for every new view, before it gets any message of its own (the entry creates the view itself).
    static std::function<void(RecordingView &)> onCreate;

    // Registers the class under `className` (once per name).
    static void Register(const char *className);
    static RecordingView *last;
    static int created;
};
