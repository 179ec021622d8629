// Injected failures of the OS layer, for tests.
#include "platform/os/os.h"

#include <atomic>

namespace os {
namespace {
std::atomic<uint32_t> readFailures{0};
std::atomic<uint32_t> readFailureCode{0};
} // namespace

void FailNextReads(uint32_t count, uint32_t code) {
    readFailureCode.store(code);
    readFailures.store(count);
}

namespace detail {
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
