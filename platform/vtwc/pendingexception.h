#pragma once
// An exception caught at the boundary of a window procedure: a C++ exception must never unwind through the
// system's frames, so it is stored here and rethrown by the message loop (or a modal helper) once the
// dispatch that caught it has returned. The first exception wins until it is taken.
#include <exception>

// Stores `error` unless one is already pending.
void StorePendingException(std::exception_ptr error);
bool HasPendingException();
// Clears and returns the pending exception (null when none).
std::exception_ptr TakePendingException();
// Rethrows the pending exception, if any, after clearing it.
void RethrowPendingException();
