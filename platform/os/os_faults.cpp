// Injected failures of the OS layer, for tests.
#include "platform/os/os.h"

#include <atomic>

namespace os {
namespace {
std::atomic<uint32_t> readFailures{0};
std::atomic<uint32_t> readFailureCode{0};
std::atomic<uint64_t> fileCalls[static_cast<int>(FileCall::Count)];
} // namespace

uint64_t FileCalls(FileCall call) { return fileCalls[static_cast<int>(call)].load(std::memory_order_relaxed); }

void FailNextReads(uint32_t count, uint32_t code) {
    readFailureCode.store(code);
    readFailures.store(count);
}

namespace detail {
void CountFileCall(FileCall call) { fileCalls[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed); }

bool InjectedReadFailure() {
    uint32_t left = readFailures.load();
    while (left > 0)
        if (readFailures.compare_exchange_weak(left, left - 1)) {
            SetLastError(readFailureCode.load());
            return true;
        }
    return false;
}
} // namespace detail
} // namespace os
