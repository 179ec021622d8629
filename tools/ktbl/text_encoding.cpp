/*
 * Maps encoding names to values and back, and converts text between encodings. Recode first
 * settles the cases that need no conversion: Bytes on either side, pure ASCII, then Windows-1252
 * to itself. The rest goes to os::RecodeText, including UTF-8 to UTF-8, as there is no UTF-8 check
 * here.
 */
#include "tools/ktbl/text_encoding.h"

#include "platform/os/text_code.h"

#include <algorithm>
#include <cctype>

namespace ktbltool {
namespace {

// The five bytes Windows-1252 leaves undefined (Windows itself passes them through as C1 controls, iconv
// refuses them): refused on both targets alike.
bool Defined1252(const std::string &text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where plain char is signed, the byte 0x81 reads as -127 and would not equal 0x81 without
        // this cast.
        unsigned char b = static_cast<unsigned char>(c);
        return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    });
}

} // namespace

// An unknown name leaves `*out` as it was.
bool EncodingByName(const std::string &name, Encoding *out) {
    std::string lower = name;
    // std::tolower is undefined for negative values other than EOF, so the lambda takes its bytes
    // as unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "utf-8" || lower == "utf8")
        *out = Encoding::Utf8;
    else if (lower == "windows-1252" || lower == "cp1252")
        *out = Encoding::Windows1252;
    else if (lower == "bytes")
        *out = Encoding::Bytes;
    else
        return false;
    return true;
}

const char *EncodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Windows1252:
        return "Windows-1252";
    default:
        return "bytes";
    }
}

bool Recode(const std::string &text, Encoding from, Encoding to, std::string *out) {
    if (from == Encoding::Bytes || to == Encoding::Bytes) {
        *out = text;
        return true;
    }
    // Empty text passes this test too and comes back empty.
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) { // the same bytes in both
        *out = text;
        return true;
    }
    if (from == Encoding::Windows1252 && !Defined1252(text))
        return false;
    if (from == to && from == Encoding::Windows1252) {
        *out = text;
        return true;
    }
    // Bytes has already returned above; here it would be taken for Windows-1252.
    auto code = [](Encoding e) { return e == Encoding::Utf8 ? os::TextCode::Utf8 : os::TextCode::Windows1252; };
    return os::RecodeText(text, code(from), code(to), out);
}

} // namespace ktbltool
