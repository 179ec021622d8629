#pragma once
// Small steps the scenarios share: their folders and files, and waits for the view's state words.
#include "tools/e2e/session.h"

#include <windows.h>

#include <string>

namespace e2e {

// A new empty folder for one scenario's files (never one an earlier run left).
std::string WorkFolder(const char *scenario);
bool Exists(const std::string &path);
// The name of the file at `path` as it is on disk, in its own case; empty when there is none.
std::string ExactName(const std::string &path);

// Waits until the four edge panels report `modes`.
bool AwaitOsd(Session &s, unsigned modes);
// Waits until the splash is over (the panels show as text).
bool AwaitSplashEnd(Session &s);
// A click of the left or right button at the screen point `p`, once the pointer holds still there (a press
// before it settles can meet the desktop's replay of its previous place, and be lost).
void LeftClickAt(POINT p);
void RightClickAt(POINT p);
// The screen, or the part `area` of it, as a 24-bit BMP file.
void SaveScreen(const std::string &path, const RECT *area = nullptr);
// Closes the main window and checks that the program ends without asking.
void CloseUnmodified(Session &s);
// Closes the main window, answers "No" to the save question and checks that the program ends.
void CloseAnsweringNo(Session &s);

} // namespace e2e
