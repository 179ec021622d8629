#pragma once
// Scenarios of keys, clicks and dialogs as a new user meets them: Alt shortcuts, double-clicks in a dialog over
// the view, the key hint after dialogs, dotted text wider than the window, closing with "No", and the faces
// Wine's dialogs and caption buttons are drawn with.
#include <string>

namespace e2e {

void AltChords(const std::string &exe, const std::string &example);
void DialogDoubleClick(const std::string &exe, const std::string &example);
void KeyHintAfterDialogs(const std::string &exe, const std::string &example);
void DottedLongName(const std::string &exe, const std::string &example);
void CloseWithNo(const std::string &exe, const std::string &example);
void WineFaces(const std::string &exe, const std::string &example);

} // namespace e2e
