#pragma once
// The paint timing's independent floor: the least work that gives the view's picture of its stars, sharing none
// of the view's drawing code. The stars are a flat array of three doubles each, projected two at a time with
// SSE2 and written as 32-bit pixels; a disc is one span per row, taken once per radius from Ellipse itself (a
// disc too large for a table is left to Ellipse, as nothing else gives its pixels). For the view's perspective
// drawing with brightness on, where a disc's outline and inside have one colour.
#include "view/stardrawer.h"
#include "view/stargroup.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class IndependentFloor {
  public:
    // The stars' coordinates copied, in order; the drawing's focal distance, star size and colour mode.
    void Load(vec<StarPoint *> &stars, double focalDistance, int size, bool color);
    // Turns every star by `a` in the (x, z) plane, as the view turns its stars.
    void TurnXZ(double a);
    // The picture (a top-down 32-bit DIB section selected into `dc`) cleared and the stars drawn into it.
    void Paint(const DirectPixels &picture, HDC dc);

  private:
    struct Span {
        int16_t dy, dx, length; // from the disc's square's top-left corner
    };
    // The spans of the disc of radius r, captured on first use; empty when Ellipse gave no plain disc.
    const std::vector<Span> &Spans(int r);
    void Disc(const DirectPixels &picture, HDC dc, int sx, int sy, int r, uint32_t colour);

    std::vector<double> xyz;
    double focal = 0;
    int size = 1;
    bool color = true;
    uint32_t shades[256] = {};
    uint32_t nearColour = 0;
    std::vector<std::vector<Span>> spans;
    std::vector<bool> captured;
};
