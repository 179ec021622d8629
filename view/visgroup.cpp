/*
 * Passes each change on to StarGroup and keeps the owning model in line with it. Adding and
 * removing edit visibleStars and raise modified directly, while moving and transforming reach the
 * model through UpdateCamera, and only if StarGroup reports a change.
 */
#include "view/visgroup.h"

#include "view/viewmodel.h"

void StarVisGroup::RemoveAt(int index) {
    if (index < 0 || index >= points.Count())
        return;
    StarPoint* p = points[index];
    ivec<StarPoint>& visible = owner->visibleStars;
    // The lists run in step, so the same index is checked first; clearing a large group stays linear.
    int at =
        index < visible.Count() && visible[index] == p ? index : visible.IndexOf(&p, vec<StarPoint*>::DefaultCompare);
    // A star that is not listed gives a negative index; it is still removed from the group.
    if (at >= 0)
        visible.Delete(at);
    StarGroup::RemoveAt(index);
    owner->modified = true;
}

StarPoint* StarVisGroup::AddPoint(double x, double y, double z) {
    StarPoint* p = StarGroup::AddPoint(x, y, z);
    if (p)
        owner->visibleStars.Add(p);
    owner->modified = true;
    return p;
}

bool StarVisGroup::Move(int tx, int ty, int tz, double ax, double ay, double az) {
    if (!StarGroup::Move(tx, ty, tz, ax, ay, az))
        return false;
    owner->UpdateCamera(tx, ty, tz, ax, ay, az);
    return true;
}

bool StarVisGroup::Apply(PointIterator& it) {
    if (!StarGroup::Apply(it))
        return false;
    // Zero motion leaves the recorded position as it is and cannot raise modified, but still lets
    // the owner refresh.
    owner->UpdateCamera(0, 0, 0, 0, 0, 0);
    return true;
}
