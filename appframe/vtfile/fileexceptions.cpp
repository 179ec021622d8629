/*
 * Joins prefix and resource name into the exception's message, a null part counting as empty.
 */
#include "appframe/vtfile/fileexceptions.h"

#include <string>

namespace {
std::string Compose(const char *prefix, const char *resource) {
    return std::string(prefix ? prefix : "") + (resource ? resource : "");
}
} // namespace

// The base is built before the members, so composed can start from its message.
ResourceException::ResourceException(const char *prefix, const char *resource)
    : VantorException(Compose(prefix, resource).c_str()), composed(message), name(resource) {}

ResourceException::~ResourceException() = default;
FileException::~FileException() = default;
IndexCorrupted::~IndexCorrupted() = default;
