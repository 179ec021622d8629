#pragma once
// The constellation's data: a star, an owning ordered group of stars, and the interface of point
// transformations. Coordinates are relative to the viewer: x right, y down, z depth in front.
#include "foundation/containers.h"

#include <cstddef>

// A star. Stars made from real values hold whole numbers; moves and turns give them fractions.
struct StarPoint final {
    double x;
    double y;
    double z;

    // Stars live in slabs (view/starslab.h); nothing derives from a star.
    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;
};

// A transformation applied to each star of a group in turn (Group::Apply). Its one virtual slot is Process.
class PointIterator {
  public:
    // May change `p`; returns whether it did. The base changes nothing.
    virtual bool Process(StarPoint& p);
    // Not virtual, so that it takes no slot: transformations are not deleted through this base.
    ~PointIterator() = default;
};

// An owning, ordered vector of stars. Its virtual slots are the operations below, from Clear (0) to Points (8),
// in this order; derived classes add theirs after them.
class StarGroup {
  public:
    StarGroup();
    StarGroup(const StarGroup&) = delete;
    StarGroup& operator=(const StarGroup&) = delete;
    // Not virtual, so that it takes no slot before Clear: groups are not deleted through this base (a derived
    // class deleted through its own pointers declares a virtual destructor after its own operations).
    ~StarGroup();

    // Removes every star through RemoveAt, last index first, so an override sees each removal.
    virtual void Clear();
    // Removes and deletes the star at `index`; an index out of range changes nothing.
    virtual void RemoveAt(int index);
    // Appends a star at the integer parts (toward zero) of the values; null when the storage cannot grow.
    virtual StarPoint* AddPoint(double x, double y, double z);
    // AddPoint of each given star's coordinates, in order; the given stars are not taken over.
    virtual void AddPoints(vec<StarPoint*>& source);
    virtual void AddGroup(StarGroup& other);
    // Shifts every star by (tx, ty, tz), then turns it by az in (x, y), ay in (x, z), ax in (y, z); each step
    // only when it is not zero. All six zero: nothing is touched and the result is false.
    virtual bool Move(int tx, int ty, int tz, double ax, double ay, double az);
    // it.Process on every star, never stopping early; the OR of the results.
    virtual bool Apply(PointIterator& it);
    // Replaces the content of `target` with exact copies of the stars; the number of stars.
    virtual int CopyTo(ivec<StarPoint>& target);
    // The group's own star vector.
    virtual vec<StarPoint*>& Points();

    int Count() const { return points.Count(); }
    StarPoint& operator[](int index) { return *points[index]; }

    ivec<StarPoint> points;
};

// A turn by az in the (x, y) plane, then ay in (x, z), then ax in (y, z), each pair (p, q) becoming
// (p cos a - q sin a, p sin a + q cos a); a zero angle leaves its plane untouched. The sines and cosines are taken
// once, for every star the turn applies to.
class Turn {
  public:
    Turn(double ax, double ay, double az);
    void Apply(double& x, double& y, double& z) const {
        if (z_.on)
            z_.Rotate(x, y);
        if (y_.on)
            y_.Rotate(x, z);
        if (x_.on)
            x_.Rotate(y, z);
    }
    bool Any() const { return x_.on || y_.on || z_.on; }

  private:
    struct Plane {
        explicit Plane(double a);
        void Rotate(double& p, double& q) const {
            const double p0 = p;
            p = p0 * c - q * s;
            q = p0 * s + q * c;
        }
        double c, s;
        bool on;
    };
    Plane x_, y_, z_;
};

// Turns a point as a star turns (Turn).
void TurnPoint(double& x, double& y, double& z, double ax, double ay, double az);

// Turns the pair (p, q) by angle a, a positive angle turning p toward q, in polar form: the current angle is
// found with atan and the quadrant rules, and the radius with a square root. Turn gives the same rotation to the
// last bits.
void RotatePair(double& p, double& q, double a);

// The bounding box of the group: false with both corners (0, 0, 0) for an empty group.
bool GetBounds(StarGroup& group, StarPoint& min, StarPoint& max);

// Moves the group so that the integer centre of its box comes to (0, 0, depth); with `mirrored` the depth offset
// takes the reverse sign (centre z - depth). Empty groups and groups whose box is a single point stay put.
void CenterGroup(StarGroup& group, double depth, bool mirrored);
