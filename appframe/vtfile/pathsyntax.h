#pragma once
// What a path looks like on this target: Windows rules (backslash, drive letters, UNC) in the Windows
// program, '/' as separator and only root natively. The path operations are written once on top of these.
#include <cstddef>

// The directory separator: '\' or '/'.
char PathSeparator();
// The length of the root at the start of `path` (0 for none): C: or C:\, \\server\ (or the whole of a UNC path
// without a further separator), a single leading separator.
size_t PathRootLength(const char *path);
// True if `path` up to `length` is a UNC root: two separators, a server name and the separator after it.
bool IsUncRoot(const char *path, size_t length);
// True for the characters that end the directory part of a path when its file name is split off.
bool IsNameBoundary(char c);
// Not empty and starts with the separator, or (Windows) a letter and ':'.
bool IsAbsolutePath(const char *path);
