// Conversions between RealTime and the real FILETIME; kept apart so the portable header needs no Windows headers.
#include "platform/vtwc/realtime.h"

#include <windows.h>

RealTime::RealTime(const FILETIME& ft) : ticks(static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) {}

FILETIME RealTime::ToFILETIME() const {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

RealTime::operator FILETIME() const { return ToFILETIME(); }
