// RecodeText with the Windows API: through UTF-16, refusing invalid bytes and characters the target code page
// lacks (no best-fit stand-ins).
#include "platform/os/text_code.h"

#include <windows.h>

#include <vector>

namespace os {
namespace {

UINT CodePage(TextCode code) { return code == TextCode::Utf8 ? CP_UTF8 : 1252; }

} // namespace

bool RecodeText(const std::string &text, TextCode from, TextCode to, std::string *out) {
    if (text.empty()) {
        out->clear();
        return true;
    }
    const int n = static_cast<int>(text.size());
    int wideLength = MultiByteToWideChar(CodePage(from), MB_ERR_INVALID_CHARS, text.data(), n, nullptr, 0);
    if (wideLength <= 0)
        return false;
    std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
    MultiByteToWideChar(CodePage(from), MB_ERR_INVALID_CHARS, text.data(), n, wide.data(), wideLength);
    const UINT target = CodePage(to);
    // CP_UTF8 takes neither flag nor the default-character question.
    const DWORD flags = target == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *askDefault = target == CP_UTF8 ? nullptr : &usedDefault;
    int length = WideCharToMultiByte(target, flags, wide.data(), wideLength, nullptr, 0, nullptr, askDefault);
    if (length <= 0 || usedDefault)
        return false;
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(target, flags, wide.data(), wideLength, &result[0], length, nullptr, askDefault);
    if (usedDefault)
        return false;
    *out = std::move(result);
    return true;
}

} // namespace os
