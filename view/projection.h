#pragma once
// The perspective projection of a star onto the view and its culling.
#include "view/stargroup.h"
#include "view/truncation.h"

struct ProjectedStar {
    int sx, sy;  // screen point
    int radius;  // size x k x k, truncated
    bool isNear; // drawn in perspective at scale 1 or larger
    double k;    // scale: focal distance / z in perspective, else 1
};

// Projects `p` about the origin (cx, cy). False when the star is not drawn: in perspective at z <= 0, or in
// perspective at a scale k not below both cx and cy (closer than the focal distance over half the window).
// Always inline: a
// paint projects every star, and a call per star costs as much as the projection.
#if defined(__GNUC__)
#define SKYGLASS_ALWAYS_INLINE inline __attribute__((always_inline))
#define SKYGLASS_NOINLINE __attribute__((noinline))
#else
#define SKYGLASS_ALWAYS_INLINE inline
#define SKYGLASS_NOINLINE
#endif
SKYGLASS_ALWAYS_INLINE bool ProjectStar(const StarPoint &p, double focalDistance, int cx, int cy, int size,
                                        bool perspective, ProjectedStar &out) {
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

// The grey or red level of a far star with brightness on: 255 x k x k truncated; 0 means it is not drawn.
inline int ShadeLevel(double k) { return static_cast<int>(255 * k * k); }

// In place: x and y scaled by s, z scaled by s about the plane at `depth` (the paste preview's zoom).
void ScalePaste(vec<StarPoint *> &stars, double s, double depth);
