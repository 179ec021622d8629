/*
 * Edits, moves, turns and measures an ordered set of stars that the group owns. AddPoints and
 * Clear are built on the virtual AddPoint and RemoveAt, so a derived group that overrides those
 * two also sees bulk additions and removals, while Move, Apply and CopyTo work on the vector
 * directly. CenterGroup joins the parts: GetBounds gives the box, its truncated centre gives an
 * integer offset, and Move applies that offset.
 */
#include "view/stargroup.h"

#include "view/starslab.h"
#include "view/truncation.h"

#include <cmath>

namespace {
constexpr double Pi = 3.14159265358979323846;

double Whole(double v) { return static_cast<double>(TruncateToInt(v)); }
} // namespace

// The size is ignored: a cell holds exactly one StarPoint, and the type is final, so no larger
// object can arrive here.
void *StarPoint::operator new(size_t) { return starslab::Allocate(); }

void StarPoint::operator delete(void *p) noexcept { starslab::Free(p); }

bool PointIterator::Process(StarPoint &) { return false; }

StarGroup::StarGroup() : points(true, 16) {}

StarGroup::~StarGroup() = default;

void StarGroup::Clear() {
    // Counting down keeps the remaining indexes valid while RemoveAt shrinks the vector.
    for (int i = points.Count() - 1; i >= 0; --i)
        RemoveAt(i);
}

void StarGroup::RemoveAt(int index) {
    if (index < 0 || index >= points.Count())
        return;
    points.Delete(index);
}

StarPoint *StarGroup::AddPoint(double x, double y, double z) {
    StarPoint *p = new StarPoint{Whole(x), Whole(y), Whole(z)};
    // A negative result means the vector did not take the star, so it still belongs to this method
    // and must be deleted here.
    if (points.Add(p) < 0) {
        delete p;
        return nullptr;
    }
    return p;
}

void StarGroup::AddPoints(vec<StarPoint *> &source) {
    // Indexes, not a cached pointer: adding a group to itself grows the very vector being read.
    const int n = source.Count();
    points.Reserve(points.Count() + n); // grown once; without room the stars are added as room allows
    // The bound n was read before the first append, so a group of 3 added to itself ends with 6;
    // testing source.Count() here would chase its own growth.
    for (int i = 0; i < n; ++i) {
        const StarPoint s = *source[i];
        AddPoint(s.x, s.y, s.z);
    }
}

void StarGroup::AddGroup(StarGroup &other) { AddPoints(other.Points()); }

bool StarGroup::Move(int tx, int ty, int tz, double ax, double ay, double az) {
    const bool shift = tx != 0 || ty != 0 || tz != 0;
    const bool turn = ax != 0 || ay != 0 || az != 0;
    if (!shift && !turn)
        return false;
    // Built before the loops, so the cost of the sines and cosines does not grow with the number
    // of stars.
    const Turn turning(ax, ay, az);
    const int n = points.Count();
    StarPoint *const *stars = points.begin();
    if (!turn) {
        for (int i = 0; i < n; ++i) {
            StarPoint &p = *stars[i];
            p.x += tx;
            p.y += ty;
            p.z += tz;
        }
        return true;
    }
    for (int i = 0; i < n; ++i) {
        StarPoint &p = *stars[i];
        if (shift) {
            p.x += tx;
            p.y += ty;
            p.z += tz;
        }
        turning.Apply(p.x, p.y, p.z);
    }
    return true;
}

bool StarGroup::Apply(PointIterator &it) {
    bool changed = false;
    const int n = points.Count();
    // Process stands to the left of ||; the other way round, the first change would stop the later
    // stars from being visited.
    for (int i = 0; i < n; ++i)
        changed = it.Process(*points[i]) || changed;
    return changed;
}

int StarGroup::CopyTo(ivec<StarPoint> &target) {
    // Empties the target first, so it must not be this group's own vector: n would then be read as
    // 0.
    target.Delete(0, -1);
    const int n = points.Count();
    for (int i = 0; i < n; ++i)
        target.Add(new StarPoint(*points[i]));
    return n;
}

vec<StarPoint *> &StarGroup::Points() { return points; }

Turn::Plane::Plane(double a) : c(std::cos(a)), s(std::sin(a)), on(a != 0) {}

Turn::Turn(double ax, double ay, double az) : x_(ax), y_(ay), z_(az) {}

void TurnPoint(double &x, double &y, double &z, double ax, double ay, double az) { Turn(ax, ay, az).Apply(x, y, z); }

void RotatePair(double &p, double &q, double a) {
    const double r = std::sqrt(p * p + q * q);
    // The p == 0 case avoids dividing by zero; the sign of q below then picks up or down, so (0,
    // -5) starts from -Pi/2.
    const double theta0 = p == 0 ? Pi / 2 : std::atan(std::fabs(q / p));
    double theta;
    // atan of the absolute ratio only gives an angle from 0 to Pi/2, and the signs place it: (-3,
    // 4) has theta0 0.927 and theta 2.214, (-3, -4) has theta 4.069.
    if (p < 0)
        theta = q >= 0 ? Pi - theta0 : Pi + theta0;
    else
        theta = q < 0 ? -theta0 : theta0;
    p = r * std::cos(theta + a);
    q = r * std::sin(theta + a);
}

bool GetBounds(StarGroup &group, StarPoint &min, StarPoint &max) {
    vec<StarPoint *> &points = group.Points();
    const int n = points.Count();
    if (n == 0) {
        min = max = StarPoint{0, 0, 0};
        return false;
    }
    // Starting from a real star rather than zeros keeps the origin out of the box when the stars
    // lie elsewhere.
    min = max = *points[0];
    for (int i = 1; i < n; ++i) {
        const StarPoint &p = *points[i];
        if (p.x < min.x)
            min.x = p.x;
        if (p.y < min.y)
            min.y = p.y;
        if (p.z < min.z)
            min.z = p.z;
        if (p.x > max.x)
            max.x = p.x;
        if (p.y > max.y)
            max.y = p.y;
        if (p.z > max.z)
            max.z = p.z;
    }
    return true;
}

void CenterGroup(StarGroup &group, double depth, bool mirrored) {
    StarPoint min, max;
    if (!GetBounds(group, min, max))
        return;
    if (min.x == max.x && min.y == max.y && min.z == max.z)
        return;
    // Truncation goes toward zero, not down: a box from -4 to -1 has its middle at -2.5 and gives
    // -2.
    const int cx = TruncateToInt(min.x + (max.x - min.x) * 0.5);
    const int cy = TruncateToInt(min.y + (max.y - min.y) * 0.5);
    const int cz = TruncateToInt(min.z + (max.z - min.z) * 0.5);
    const int tz = mirrored ? TruncateToInt(cz - depth) : TruncateToInt(depth - cz);
    // Negated as doubles because -(-2147483648) does not fit an int; TruncateToInt saturates it to
    // 2147483647 instead.
    group.Move(TruncateToInt(-static_cast<double>(cx)), TruncateToInt(-static_cast<double>(cy)), tz, 0, 0, 0);
}
