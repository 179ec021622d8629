// The fault plan of the OS layer, for tests.
#include "platform/os/os.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace os {
namespace detail {
// Raised while a plan is in force. Being atomic, it can be tested without taking planLock.
std::atomic<bool> faultPlanned{false};
std::atomic<bool> writeLogging{false};
} // namespace detail

namespace {
// The calls due to fail are numbers nth to nth + times - 1, counted from 1. A default Plan has
// times 0, so no call is ever due under it.
struct Plan {
    Fault kind = Fault::Open;
    uint32_t nth = 0, times = 0, code = 0;
    uint32_t calls = 0;
    bool met = false;
};
std::mutex planLock;
Plan plan;
// These counts are never reset, so a caller takes the difference of two readings.
std::atomic<uint64_t> fileCalls[static_cast<int>(FileCall::Count)];
std::mutex logLock;
std::vector<LoggedWrite> logged;
} // namespace

WriteLog::WriteLog() {
    std::lock_guard<std::mutex> hold(logLock);
    logged.clear();
    detail::writeLogging.store(true);
}

WriteLog::~WriteLog() {
    std::lock_guard<std::mutex> hold(logLock);
    detail::writeLogging.store(false);
    logged.clear();
}

std::vector<LoggedWrite> WriteLog::Entries() const {
    std::lock_guard<std::mutex> hold(logLock);
    return logged;
}

uint64_t FileCalls(FileCall call) { return fileCalls[static_cast<int>(call)].load(std::memory_order_relaxed); }

// There is one plan for the whole process: a new one replaces the last and starts its count at 0.
FaultPlan::FaultPlan(Fault kind, uint32_t nth, uint32_t code, uint32_t times) {
    std::lock_guard<std::mutex> hold(planLock);
    plan = Plan{kind, nth, times, code, 0, false};
    detail::faultPlanned.store(true);
}

FaultPlan::~FaultPlan() {
    std::lock_guard<std::mutex> hold(planLock);
    detail::faultPlanned.store(false);
    plan = Plan();
}

uint32_t FaultPlan::Calls() const {
    std::lock_guard<std::mutex> hold(planLock);
    return plan.calls;
}

bool FaultPlan::Met() const {
    std::lock_guard<std::mutex> hold(planLock);
    return plan.met;
}

// No object ends this plan: it stays until a count of 0 clears it or a FaultPlan replaces it or is
// destroyed.
void FailNextReads(uint32_t count, uint32_t code) {
    std::lock_guard<std::mutex> hold(planLock);
    plan = count ? Plan{Fault::Read, 1, count, code, 0, false} : Plan();
    detail::faultPlanned.store(count != 0);
}

namespace detail {
// Runs after the call it records, so a write has already moved the position: 8 bytes written at 0
// leave it at 8, and 8 - 8 gives the place 0.
void LogFileCall(LoggedWrite::Kind kind, Handle h, const void *bytes, uint32_t n) {
    LoggedWrite entry{kind, 0, 0, 0, {}};
    uint64_t here = 0;
    // The lookups below may set the last error, which must stay as the logged call left it.
    uint32_t error = LastError();
    bool known = GetFileIdentity(h, &entry.volume, &entry.index) && SetFilePointer(h, 0, kCurrent, &here);
    SetLastError(error);
    if (!known)
        return;
    entry.at = kind == LoggedWrite::Write ? here - n : here;
    if (kind == LoggedWrite::Write)
        entry.bytes.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + n);
    std::lock_guard<std::mutex> hold(logLock);
    logged.push_back(std::move(entry));
}

void LogWriteAt(Handle h, uint64_t at, const void *bytes, uint32_t n) {
    LoggedWrite entry{LoggedWrite::Write, 0, 0, at, {}};
    uint32_t error = LastError();
    bool known = GetFileIdentity(h, &entry.volume, &entry.index);
    SetLastError(error);
    if (!known)
        return;
    entry.bytes.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + n);
    std::lock_guard<std::mutex> hold(logLock);
    logged.push_back(std::move(entry));
}

void CountFileCall(FileCall call) { fileCalls[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed); }

bool FaultDue(Fault kind, bool *shortWrite) {
    uint32_t code;
    {
        std::lock_guard<std::mutex> hold(planLock);
        // A write asks only for Fault::Write, so a ShortWrite plan has to count those calls as its
        // own.
        bool counts = plan.kind == kind || (kind == Fault::Write && plan.kind == Fault::ShortWrite);
        if (!counts)
            return false;
        uint32_t n = ++plan.calls;
        // With nth 2 and times 1, call 1 is too early, call 2 gives 0 >= 1 and is due, call 3
        // gives 1 >= 1 and is past. Subtracting avoids an overflow of nth + times.
        if (n < plan.nth || n - plan.nth >= plan.times)
            return false;
        plan.met = true;
        code = plan.code;
        if (shortWrite)
            *shortWrite = plan.kind == Fault::ShortWrite;
    }
    SetLastError(code);
    return true;
}
} // namespace detail
} // namespace os
