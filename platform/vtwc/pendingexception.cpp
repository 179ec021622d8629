/*
 * Keeps one exception in a function-local static: storing fills it only when empty, taking empties
 * it.
 */
#include "platform/vtwc/pendingexception.h"

namespace {
std::exception_ptr &Pending() {
    static std::exception_ptr pending;
    return pending;
}
} // namespace

void StorePendingException(std::exception_ptr error) {
    if (!Pending())
        Pending() = error;
}

bool HasPendingException() { return static_cast<bool>(Pending()); }

std::exception_ptr TakePendingException() {
    std::exception_ptr error = Pending();
    Pending() = nullptr;
    return error;
}

void RethrowPendingException() {
    // Taken before the throw, so a second call throws nothing.
    if (std::exception_ptr error = TakePendingException())
        std::rethrow_exception(error);
}
