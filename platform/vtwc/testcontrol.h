#pragma once
// A DControl window class for the tests: it records what reaches its slots, can throw from a handler, and
// notes its construction and destruction. Hidden unless a test shows it.
#include "platform/vtwc/dcontrol.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

struct ControlLog {
    std::vector<UINT> messages; // every message HandleMessage saw, in order
    WPARAM creationParameter = 0;
    int constructed = 0;
    int destroyed = 0;
    int paints = 0;
    RECT paintRect{};
    int commandCode = -1, commandId = -1;
    HWND commandControl = nullptr;
    std::vector<int> commandIds;
    std::vector<HWND> commandWindows; // the window of each command in commandIds
    int positionChanges = 0;
    int keyDowns = 0;
    bool throwInConstructor = false;
    UINT throwOn = 0; // a message whose handling throws std::runtime_error
};

inline ControlLog &TestLog() {
    static ControlLog log;
    return log;
}

class TestControl : public DControl {
  public:
    TestControl(HWND window, WPARAM parameter) : DControl(window) {
        if (TestLog().throwInConstructor)
            throw std::runtime_error("constructor failed");
        TestLog().creationParameter = parameter;
        ++TestLog().constructed;
    }
    ~TestControl() override { ++TestLog().destroyed; }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        TestLog().messages.push_back(message);
        if (message == TestLog().throwOn && message != 0)
            throw std::runtime_error("handler failed");
        return DControl::HandleMessage(message, wParam, lParam);
    }
    LRESULT Paint(RECT &update, PAINTSTRUCT &) override {
        ++TestLog().paints;
        TestLog().paintRect = update;
        return 0;
    }
    LRESULT WindowPosChanged(WINDOWPOS *position) override {
        if (position)
            ++TestLog().positionChanges;
        return DControl::WindowPosChanged(position);
    }
    LRESULT KeyDown(int key, LPARAM flags) override {
        ++TestLog().keyDowns;
        return DControl::KeyDown(key, flags);
    }
    LRESULT Command(int code, int id, HWND control) override {
        TestLog().commandCode = code;
        TestLog().commandId = id;
        TestLog().commandControl = control;
        TestLog().commandIds.push_back(id);
        TestLog().commandWindows.push_back(Handle());
        return DControl::Command(code, id, control);
    }

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == DWM_CREATEOBJECT)
            return reinterpret_cast<LRESULT>(new TestControl(window, wParam));
        return DWindow::WindowProc(window, message, wParam, lParam);
    }

    static const char *ClassName() {
        static ATOM atom = [] {
            WNDCLASSEXA wc = DControl::GetWndClass();
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "VtwcTestControl";
            return RegisterClassExA(&wc);
        }();
        (void)atom;
        return "VtwcTestControl";
    }

    // A new hidden window of the class (a child when `parent` is given); `parameter` becomes lpCreateParams.
    static HWND Create(HWND parent = nullptr, void *parameter = nullptr, int id = 0) {
        DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW;
        return CreateWindowExA(0, ClassName(), "test", style, 0, 0, 160, 120, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), parameter);
    }
};

inline void ResetTestLog() { TestLog() = ControlLog{}; }
