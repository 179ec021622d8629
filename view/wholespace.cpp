#include "view/wholespace.h"

#include "view/truncation.h"

#include <cmath>
#include <cstdlib>

int RandomBelow(int n) { return n == 0 ? 0 : std::rand() % n; }

bool Reflector::Process(StarPoint &p) {
    p.x = -p.x;
    return p.x != 0;
}

InsideOutTransformer::InsideOutTransformer(StarGroup &group) {
    GetBounds(group, min, max);
    center = StarPoint{min.x + (max.x - min.x) * 0.5, min.y + (max.y - min.y) * 0.5, min.z + (max.z - min.z) * 0.5};
    const double dx = max.x - center.x, dy = max.y - center.y, dz = max.z - center.z;
    radius = std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool InsideOutTransformer::Process(StarPoint &p) {
    const double dx = p.x - center.x, dy = p.y - center.y, dz = p.z - center.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A star at the centre stays; every other star lies within the radius, so the radius is not zero here.
    if (d == 0 || radius == 0)
        return false;
    const double f = 1 - d / radius;
    p.x = center.x + dx * f;
    p.y = center.y + dy * f;
    p.z = center.z + dz * f;
    return true;
}

namespace {
double RandomAngle() { return 1 - 0.02 * RandomBelow(100); }

// -(a random whole step within the extent + the smallest coordinate), truncated.
int RandomOffset(double lo, double hi) { return TruncateToInt(-(RandomBelow(TruncateToInt(hi - lo)) + lo)); }
} // namespace

RandomJumpMotion DrawRandomJump(StarGroup &group) {
    StarPoint min, max;
    GetBounds(group, min, max);
    RandomJumpMotion m;
    // The order of the draws is part of the behaviour: angles z, y, x, then offsets z, y, x.
    m.az = RandomAngle();
    m.ay = RandomAngle();
    m.ax = RandomAngle();
    m.tz = RandomOffset(min.z, max.z);
    m.ty = RandomOffset(min.y, max.y);
    m.tx = RandomOffset(min.x, max.x);
    return m;
}

void RandomJump(StarGroup &group) {
    const RandomJumpMotion m = DrawRandomJump(group);
    group.Move(m.tx, m.ty, m.tz, m.ax, m.ay, m.az);
}
