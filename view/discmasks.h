#pragma once
// Star discs drawn straight into a 32-bit DIB: for each radius, the pixels that GDI's own Ellipse sets for the
// square of that radius with a one-pixel solid pen (the outline) and a solid brush (the inside), captured once
// from Ellipse itself, so that a disc drawn from the mask is pixel for pixel the one Ellipse would draw.
#include "view/stardrawer.h"

#include <cstdint>
#include <memory>
#include <vector>

class DiscMasks {
  public:
    // Radii up to this have masks; larger discs are left to Ellipse.
    static constexpr int kMaxRadius = 256;

    // Draws the disc of the square (x - r, y - r)-(x + r, y + r) into `pixels`, clipped to its bounds, with the
    // outline in `pen` and the inside in `brush`. False (nothing drawn) without a mask for r.
    bool Draw(const DirectPixels &pixels, int x, int y, int r, uint32_t pen, uint32_t brush);

  private:
    // A run of pixels of one kind on one row, relative to the square's top-left corner.
    struct Run {
        int16_t dx, dy, length;
        bool outline;
    };
    struct Mask {
        bool usable = false;
        std::vector<Run> runs;
    };
    const Mask &MaskOf(int r);

    std::unique_ptr<Mask> masks[kMaxRadius + 1];
};
