#pragma once
// Constellation files: a table of the table engine with one record per star and three Number fields, ids 201
// (x), 202 (y) and 203 (z). Readers find the fields by id, never by name or position.
#include "appframe/vtapp/boxes.h"
#include "foundation/containers.h"
#include "view/stargroup.h"
#include "view/starrows.h"

constexpr const char *kConstellationSuffix = ".Skyglass-KTBL";

// Writes `stars` in order as a new constellation table at `path`. The table is written under a temporary name in
// the same folder and replaces an existing file only once it is whole and closed, so a failed save leaves the old
// file as it was and no partial file. On failure (the table cannot be created, a record cannot be stored, the old
// file cannot be replaced, being read-only or a directory) an error box says "Unable to create file " and the
// path, and the result is false. No exception leaves it. Each coordinate is stored as its "%f" text, or through
// `write` when one is given.
bool SaveConstellation(WindowHandle owner, const char *path, vec<StarPoint *> &stars, CoordinateWriter write = nullptr);

// Empties `target`, then reads the constellation at `path` into it, each coordinate truncated toward zero. True
// whenever the table opened (a table without one of the three fields gives no stars). When the path is missing,
// a directory or not a table, or a record cannot be read, an error box says "Unable to open file " and the path,
// the result is false and `target` is left empty. No exception leaves it.
bool LoadConstellation(WindowHandle owner, const char *path, ivec<StarPoint> &target);

// The name a constellation takes from its path: the file part without the suffix ".Skyglass-KTBL" (in any letter
// case) when it is longer than the suffix, else the whole file part; empty for an empty path.
string ConstellationName(const char *path);
