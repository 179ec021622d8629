#pragma once
// The console side of command-line programs: whether a standard stream is a terminal, and binary output.
#include <cstdio>

namespace os {
// True when `stream` is attached to a terminal (a console window on Windows).
bool IsTerminal(std::FILE *stream);
// Writes `stream` byte for byte: no line-end translation (Windows' text mode would turn "\r\n" into "\r\r\n").
void SetBinaryMode(std::FILE *stream);
} // namespace os
