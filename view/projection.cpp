#include "view/projection.h"

#include "view/truncation.h"

bool ProjectStar(const StarPoint &p, double focalDistance, int cx, int cy, int size, bool perspective,
                 ProjectedStar &out) {
    if (perspective && !(p.z > 0))
        return false;
    const double k = perspective ? focalDistance / p.z : 1.0;
    // Too close to the viewer: only a perspective drawing has a viewer. A flat drawing (the splash, dotted text)
    // keeps scale 1 whatever its origin, and its points outside the window are left to the clip rectangle.
    if (perspective && k >= cx && k >= cy)
        return false;
    out.k = k;
    out.radius = TruncateToInt(size * k * k);
    out.isNear = perspective && k >= 1;
    out.sx = TruncateToInt(cx + k * p.x);
    out.sy = TruncateToInt(cy + k * p.y);
    return true;
}

void ScalePaste(vec<StarPoint *> &stars, double s, double depth) {
    const int n = stars.Count();
    for (int i = 0; i < n; ++i) {
        StarPoint &p = *stars[i];
        p.x = s * p.x;
        p.y = s * p.y;
        p.z = depth + (p.z - depth) * s;
    }
}
