#pragma once
// Text encodings of imported files. A table's text field holds bytes, not characters: the Windows program shows
// them in the system's ANSI code page (Windows-1252 on Western systems). Conversions are the OS layer's
// (os::RecodeText).
#include <string>

namespace ktbltool {

enum class Encoding {
    Bytes,       // the bytes as they are, unchecked
    Utf8,        // UTF-8
    Windows1252, // Windows-1252 (Western European ANSI)
};

// "utf-8" (or "utf8") and "windows-1252" (or "cp1252"), in any letter case; "bytes". False for other names.
bool EncodingByName(const std::string &name, Encoding *out);
const char *EncodingName(Encoding encoding);

// `text` read in `from` and written in `to` into `out` (the same bytes when both are alike, once checked). False
// when `text` holds bytes that are not valid in `from`, or characters that `to` cannot write; Bytes on either side
// takes and gives the bytes unchecked.
bool Recode(const std::string &text, Encoding from, Encoding to, std::string *out);

} // namespace ktbltool
