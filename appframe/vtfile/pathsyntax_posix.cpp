/*
 * Only a leading slash makes a root here, one character long; a null path has none.
 */
#include "appframe/vtfile/pathsyntax.h"

char PathSeparator() { return '/'; }
size_t PathRootLength(const char *path) { return path && path[0] == '/' ? 1 : 0; }
bool IsUncRoot(const char *, size_t) { return false; }
bool IsNameBoundary(char c) { return c == '/'; }
bool IsAbsolutePath(const char *path) { return path && path[0] == '/'; }
