#pragma once
// A point in time as a Windows FILETIME value: 100-nanosecond ticks since 1601-01-01 00:00 UTC.
#include <cstdint>

#ifdef _WIN32
struct _FILETIME;
#endif

// The layout of a Windows FILETIME, for code that must not see the Windows headers.
struct FileTime {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

class RealTime {
public:
    constexpr RealTime() : ticks(0) {}
    constexpr explicit RealTime(uint64_t ticks) : ticks(ticks) {}
    RealTime(const FileTime& ft) : ticks(static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) {}
#ifdef _WIN32
    RealTime(const _FILETIME& ft);
    _FILETIME ToFILETIME() const;
    operator _FILETIME() const;
#endif

    FileTime ToFileTime() const { return FileTime{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)}; }
    operator FileTime() const { return ToFileTime(); }
    constexpr uint64_t Ticks() const { return ticks; }

    // The current time, as fine as the system clock resolves it.
    static RealTime Now();
    // The zero time: "no time set".
    static const RealTime Never;

    friend constexpr bool operator==(const RealTime& a, const RealTime& b) { return a.ticks == b.ticks; }
    friend constexpr bool operator!=(const RealTime& a, const RealTime& b) { return a.ticks != b.ticks; }
    friend constexpr bool operator<(const RealTime& a, const RealTime& b) { return a.ticks < b.ticks; }
    friend constexpr bool operator>(const RealTime& a, const RealTime& b) { return a.ticks > b.ticks; }
    friend constexpr bool operator<=(const RealTime& a, const RealTime& b) { return a.ticks <= b.ticks; }
    friend constexpr bool operator>=(const RealTime& a, const RealTime& b) { return a.ticks >= b.ticks; }

private:
    uint64_t ticks;
};
