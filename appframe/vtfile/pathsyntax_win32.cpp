/*
 * Recognises drive, UNC and single-separator roots by their first characters, and measures them so
 * that callers can cut a path after its root.
 */
#include "appframe/vtfile/pathsyntax.h"

#include <cctype>
#include <cstring>

char PathSeparator() { return '\\'; }

size_t PathRootLength(const char *path) {
    if (!path || !*path)
        return 0;
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return path[2] == '\\' ? 3 : 2;
    if (path[0] == '\\' && path[1] == '\\') {
        // The root includes the separator after the server: \\srv\share has it at index 5, giving
        // length 6.
        const char *after = std::strchr(path + 2, '\\');
        return after ? static_cast<size_t>(after - path) + 1 : std::strlen(path);
    }
    return path[0] == '\\' ? 1 : 0;
}

bool IsUncRoot(const char *path, size_t length) {
    if (length < 3 || path[0] != '\\' || path[1] != '\\')
        return false;
    const char *after = static_cast<const char *>(std::memchr(path + 2, '\\', length - 2));
    return after && static_cast<size_t>(after - path) == length - 1;
}

bool IsNameBoundary(char c) { return c == '\\' || c == '/' || c == ':'; }

bool IsAbsolutePath(const char *path) {
    if (!path || !*path)
        return false;
    return path[0] == '\\' || (path[1] == ':' && std::toupper(static_cast<unsigned char>(path[0])) >= 'A' &&
                               std::toupper(static_cast<unsigned char>(path[0])) <= 'Z');
}
