#pragma once
// Operations on path strings. The separator is the target's (see pathsyntax.h); "backslash" in the names
// below means that separator.
#include "appframe/vtfile/pathsyntax.h"
#include "foundation/containers.h"

#include <vector>

// The path of a loaded module (null: the program); empty if it cannot be told.
string ModulePath(void *module);
// The directory for temporary files, with its trailing separator.
string TempDirectory();
// Creates a new, empty, uniquely named file in the temporary directory, named from the first three characters
// of `prefix` ("NEW" when empty or null), and returns its path; empty on failure.
string TempFileName(const char *prefix);
// The absolute form of `name` (null counts as empty); empty on failure.
string FullPath(const char *name);
// The path with `extension` (given with its dot) appended when its file name has no extension.
string WithDefaultExtension(const char *path, const char *extension);
// The file name without directory and extension.
string BaseName(const char *path);
// The file name with its extension.
string FileNamePart(const char *path);
// The directory with its trailing separator; empty for a path without one and for a root.
string DirectoryPart(const char *path);
// The path with a separator appended when it is empty or does not end with one.
string WithTrailingBackslash(const char *path);
// True for a file (not a directory) that a search finds.
bool FileExists(const char *path);

// An optional root, then one component per directory level with its trailing separator, then the last
// component without one. With `normalise`, "." components are dropped and ".." removes the component before it;
// a path that climbs above its start gives no components.
std::vector<string> SplitPath(const char *path, bool normalise);
string JoinPath(const std::vector<string> &components);
// `path` unchanged when absolute, else appended to `base` and normalised.
string ResolvePath(const char *base, const char *path);
// A relative path resolved against `base`; an absolute path on base's root made relative to `base`; an absolute
// path on another root unchanged (normalised). Roots and components compare ignoring case as the file system
// does (os::SameNameIgnoringCase).
string CombinePath(const char *base, const char *path);
