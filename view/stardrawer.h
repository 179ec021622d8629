#pragma once
// The one routine that draws sets of stars: the constellation, the paste preview, the splash and dotted text.
// Far stars of radius 0 or 1 are single pixels, the others discs; with brightness on far stars are shaded by
// distance. Pens and brushes of equal colours are made once per call.
#include "view/stargroup.h"

#include <windows.h>

#include <cstdint>

// A top-down 32-bit DIB section selected into the DC being drawn: single pixels may be written straight into
// it instead of through GDI, with the same result.
struct DirectPixels {
    uint32_t *bits;
    int width;
    int height;
};

struct StarDrawing {
    HDC dc;
    RECT clip;
    POINT origin;
    double focalDistance;
    int size;
    bool brightness;
    bool color;
    bool perspective;
    // The colour-mode pens and brushes (not owned).
    HPEN nearPen, farPen;
    HBRUSH nearBrush, farBrush;
    // Null: every pixel goes through GDI. Used only when the DC's state lets a pixel come out as GDI draws it.
    const DirectPixels *direct;
};

// `scene` (what one paint's sets share) with one set's origin and style.
inline StarDrawing StarSetDrawing(StarDrawing scene, POINT origin, int size, bool brightness, bool color,
                                  bool perspective) {
    scene.origin = origin;
    scene.size = size;
    scene.brightness = brightness;
    scene.color = color;
    scene.perspective = perspective;
    return scene;
}

// Draws `stars` as described by `d`. The DC's pen and brush are the default style and are selected again at
// the end.
void DrawStarSet(const StarDrawing &d, vec<StarPoint *> &stars);
