/*
 * Zooms the stars about (0, 0, depth): s 2 and depth 300 take z 310 to 320.
 */
#include "view/projection.h"

void ScalePaste(vec<StarPoint *> &stars, double s, double depth) {
    const int n = stars.Count();
    for (int i = 0; i < n; ++i) {
        StarPoint &p = *stars[i];
        p.x = s * p.x;
        p.y = s * p.y;
        p.z = depth + (p.z - depth) * s;
    }
}
