/*
 * Builds centred rectangles as star points about a zero origin, moved to a screen centre only when
 * a frame is read back.
 */
#include "view/sight.h"

#include "view/truncation.h"

void BuildSight(StarGroup& sight, int w, int h, int frames, double focalDistance) {
    sight.Clear();
    const int depth = TruncateToInt(focalDistance);
    for (int i = 0; i < frames; ++i) {
        // Halved before use: 800 x 600 gives a first frame from (-200, -150) to (200, 150).
        w /= 2;
        h /= 2;
        const int dx = -(w / 2), dy = -(h / 2);
        sight.AddPoint(0 + dx, 0 + dy, depth);
        sight.AddPoint(w + dx, 0 + dy, depth);
        sight.AddPoint(w + dx, h + dy, depth);
        sight.AddPoint(0 + dx, h + dy, depth);
    }
}

SightFrame SightFrameAt(StarGroup& sight, int i, int cx, int cy) {
    const StarPoint& a = sight[4 * i];
    const StarPoint& c = sight[4 * i + 2];
    return SightFrame{TruncateToInt(a.x + cx), TruncateToInt(a.y + cy), TruncateToInt(c.x + cx),
                      TruncateToInt(c.y + cy)};
}
