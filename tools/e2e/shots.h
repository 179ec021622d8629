#pragma once
// The keys help as a user opens it, and pictures of the program as a user sees it (for the read-me).
#include <string>
#include <vector>

namespace e2e {

// F1 shows the keys and mouse help over the main window; Escape closes it and the keys work again.
void KeysHelp(const std::string &exe, const std::string &example);
// Opens `file`, ends the splash, types `steps` ("Left*20", "Ctrl+Alt+Up", "F1", "panel" for a right click in the
// view) and saves the main window, with whatever it shows over it, as a BMP file at `out`.
void Shot(const std::string &exe, const std::string &file, const std::string &out,
          const std::vector<std::string> &steps);

} // namespace e2e
