#pragma once
// The constellation's clipboard forms that need no window: the text lines, the private "Vantor Skyglass Space" block
// and the choice of what to paste. Portable.
//
// Private block, little-endian:
//   offset  size          content
//   0       L + 1         the name "Vantor Skyglass Space" and its NUL (L = 21)
//   L + 1   4             u32 record size, written as 24
//   L + 5   4             u32 record count n
//   L + 9   n x size      records, each beginning with the doubles x, y, z (a reader skips the rest)
#include "view/stargroup.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr const char *SpaceFormatName = "Vantor Skyglass Space";

// Paste kinds: the values of message 1250 and bits of the available-kinds mask.
constexpr unsigned PasteText = 1, PastePicture = 2, PasteSpace = 16;

// One line "%01.2f\t%01.2f\t%01.2f\r\n" per star, in order.
std::string StarsAsText(vec<StarPoint *> &stars);

// The private block for `stars`.
std::vector<unsigned char> EncodeSpace(vec<StarPoint *> &stars);

// The stars of a private block of `size` bytes; false, with `out` empty, when the block is too short, has another name,
// a record size below 24 or more records than it holds.
bool DecodeSpace(const unsigned char *data, size_t size, std::vector<StarPoint> &out);

// The kind to paste for a request: 0 takes the constellation, else the picture, else the text, whichever is available
// first; a kind asked for stands when it is available; otherwise 0.
unsigned ChoosePasteKind(unsigned request, unsigned available);
