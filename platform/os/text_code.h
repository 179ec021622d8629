#pragma once
// Text conversion between the two encodings the programs read and write, with the platform's converter (iconv
// natively, the Windows API on Windows): strict, no best-fit stand-ins.
#include <string>

namespace os {

enum class TextCode { Utf8, Windows1252 };

// `text` read in `from`, written in `to` into `out`; UTF-8 to UTF-8 (or 1252 to 1252) checks the text. False
// when `text` holds bytes not valid in `from` or characters `to` cannot write (`out` is then unchanged).
bool RecodeText(const std::string &text, TextCode from, TextCode to, std::string *out);

} // namespace os
