#include "platform/vtwc/realtime.h"

#include <chrono>

namespace {
// Ticks from 1601-01-01 to the Unix epoch 1970-01-01 (369 years, 89 of them leap years).
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
using Tick = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
} // namespace

const RealTime RealTime::Never;

RealTime RealTime::Now() {
    auto sinceUnix = std::chrono::duration_cast<Tick>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A clock set before 1601 is not a time this system can hold; read it as the earliest one.
    if (sinceUnix < -static_cast<int64_t>(kUnixEpochTicks))
        return RealTime(0);
    return RealTime(kUnixEpochTicks + static_cast<uint64_t>(sinceUnix));
}
