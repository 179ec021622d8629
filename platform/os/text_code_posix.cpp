// RecodeText with iconv (the C library's).
#include "platform/os/text_code.h"

#include <cerrno>
#include <iconv.h>

namespace os {
namespace {

const char *IconvName(TextCode code) { return code == TextCode::Utf8 ? "UTF-8" : "WINDOWS-1252"; }

} // namespace

bool RecodeText(const std::string &text, TextCode from, TextCode to, std::string *out) {
    iconv_t cd = iconv_open(IconvName(to), IconvName(from));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string result;
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    char buffer[4096];
    bool ok = true;
    while (ok && inLeft > 0) {
        char *o = buffer;
        size_t outLeft = sizeof buffer;
        // EILSEQ: a byte not valid in `from` or a character `to` lacks; EINVAL: a sequence cut at the end.
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        result.append(buffer, o);
        if (r == static_cast<size_t>(-1) && errno != E2BIG)
            ok = false;
    }
    iconv_close(cd);
    if (ok)
        *out = std::move(result);
    return ok;
}

} // namespace os
