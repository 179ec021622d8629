#include "foundation/dtimer.h"

#include <map>
#include <utility>

namespace {
// The object that started each running (window, id) timer last. UI thread only.
std::map<std::pair<HWND, UINT_PTR>, DTimer *> &Owners() {
    static std::map<std::pair<HWND, UINT_PTR>, DTimer *> owners;
    return owners;
}
} // namespace

DTimer::DTimer(HWND window, UINT_PTR id, UINT interval) : window(window), id(id), interval(interval) {
    UINT_PTR started = SetTimer(window, id, interval, nullptr);
    if (!window)
        this->id = started; // a thread timer gets its id from the system
    Owners()[{window, this->id}] = this;
}

DTimer::~DTimer() {
    auto &owners = Owners();
    auto found = owners.find({window, id});
    if (found == owners.end() || found->second != this)
        return; // a later timer with the same window and id runs now
    owners.erase(found);
    KillTimer(window, id);
}
