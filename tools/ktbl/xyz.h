#pragma once
// XYZ star lists: one star a line, "x y z" separated by blanks, tabs or commas; empty lines and lines whose first
// non-blank character is # are skipped.
#include "view/stargroup.h"

#include <cstdint>
#include <istream>
#include <string>

namespace ktbltool {

// Appends every star of `in` to `stars`, each value read exactly (the nearest double). False at the first line
// that is not three finite numbers in the range of a double, with its
// number in `line` and what is wrong in `error`.
bool ReadXyz(std::istream &in, ivec<StarPoint> &stars, uint64_t *line, std::string *error);

} // namespace ktbltool
