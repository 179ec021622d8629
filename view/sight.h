#pragma once
// The sight: nested frames around the window centre, each half the size of the one outside it, kept as four
// corner points per frame (top-left, top-right, bottom-right, bottom-left).
#include "view/stargroup.h"

// Refills `sight` with `frames` frames for a client area of w x h at depth `focalDistance`.
void BuildSight(StarGroup& sight, int w, int h, int frames, double focalDistance);

struct SightFrame {
    int x0, y0, x1, y1;
};
// Frame i of `sight` on the screen: corner 4i to corner 4i + 2 plus the origin, truncated.
SightFrame SightFrameAt(StarGroup& sight, int i, int cx, int cy);
