#pragma once
// The whole-space transformations of the constellation: the random jump, the mirror (3D reflection) and the
// inside-out turn (4D reflection).
#include "view/stargroup.h"

// 0 for n = 0, otherwise the C library's rand() modulo n. The generator is seeded when a view is made.
int RandomBelow(int n);

// Mirrors a star in the vertical plane through the line of sight: left and right swap.
class Reflector : public PointIterator {
  public:
    // x becomes -x; true when the new x is not zero.
    bool Process(StarPoint &p) override;
};

// Pulls every star toward the centre of the group's box: a star at distance d from the centre comes to
// d * (1 - d / radius), where radius is half the box diagonal. Near stars hardly move, the corners fall in.
class InsideOutTransformer : public PointIterator {
  public:
    // The box, centre and radius of `group` as it is now (all zero for an empty group).
    explicit InsideOutTransformer(StarGroup &group);
    // False, changing nothing, for a star at the centre.
    bool Process(StarPoint &p) override;

    StarPoint min;
    StarPoint max;
    StarPoint center;
    double radius;
};

// The random jump: three turn angles drawn first (z, y, x), then three whole offsets (z, y, x) that bring a
// random whole-unit point of the box to the viewer; then one Move of the group.
struct RandomJumpMotion {
    int tx, ty, tz;
    double ax, ay, az;
};
RandomJumpMotion DrawRandomJump(StarGroup &group);
void RandomJump(StarGroup &group);
