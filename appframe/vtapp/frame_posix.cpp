#include "appframe/vtapp/frame.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {
// Natively there is nobody to ask: the box goes to standard error and the answer is the cautious one.
class StderrPresenter : public BoxPresenter {
  public:
    int Present(WindowHandle, const char *text, const char *caption, unsigned type) override {
        std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
        switch (type & 0xF) {
        case box::OkCancel:
        case box::YesNoCancel:
        case box::RetryCancel:
            return box::IdCancel;
        case box::YesNo:
            return box::IdNo;
        default:
            return box::IdOk;
        }
    }
};
} // namespace

namespace frameos {

bool IsWindow(WindowHandle window) { return window != nullptr; }

string ModuleFileName(InstanceHandle) {
    char buffer[261];
    ssize_t n = readlink("/proc/self/exe", buffer, 260);
    return n > 0 ? string(buffer, static_cast<int>(n)) : string("");
}

unsigned long ReadPlatformId() { return 2; }

unsigned long LastError() { return static_cast<unsigned long>(errno); }

BoxPresenter &SystemPresenter() {
    static StderrPresenter presenter;
    return presenter;
}

} // namespace frameos
