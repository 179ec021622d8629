/*
 * Turns the view's commands into changes of the stars and of the display settings, with no window
 * needed. Movement and whole-space commands go to mainGroup, which calls back UpdateCamera when
 * something changed, so the camera record is not touched here directly. Star size and zoom bypass
 * the group and just report whether their number changed.
 */
#include "view/viewmodel.h"

#include "view/movement.h"
#include "view/viewmessages.h"
#include "view/wholespace.h"

// mainGroup is built before visibleStars, so its constructor may only store the pointer it gets
// here. The false makes visibleStars a list that does not own its stars.
ThreeDViewModel::ThreeDViewModel() : mainGroup(this), visibleStars(false, 16) {}

ThreeDViewModel::~ThreeDViewModel() = default;

void ThreeDViewModel::UpdateCamera(int tx, int ty, int tz, double ax, double ay, double az) {
    // The position and rotation must be brought up to date first, because the read-out is
    // formatted from them.
    RecordMotion(position, rotation, tx, ty, tz, ax, ay, az);
    readout = FormatReadout(position, rotation);
    motionLines[0] = MotionLabels(tx, ty, tz);
    motionLines[1] = TurnLabels(ax, ay, az);
    // The flag is only raised here, never lowered: a shift of 10 raises it, a turn of 0.0628
    // leaves it as it was.
    if (mainGroup.Count() > 0 && MotionModifies(tx, ty, tz, ax, ay, az))
        modified = true;
}

bool ThreeDViewModel::MoveByCommand(int id) {
    Motion m;
    if (!MotionForCommand(id, moveStep, rotationStep, m))
        return false;
    mainGroup.Move(m.tx, m.ty, m.tz, m.ax, m.ay, m.az);
    return true;
}

void ThreeDViewModel::JumpToCenter() { CenterGroup(mainGroup, focalDistance, false); }

bool ThreeDViewModel::TransformByCommand(int id) {
    // mainGroup's Move and Apply refresh the read-out and repaint when something changed.
    if (id == cmd::RandomJump) {
        RandomJump(mainGroup);
    } else if (id == cmd::Reflect3D) {
        Reflector mirror;
        mainGroup.Apply(mirror);
    } else if (id == cmd::InsideOut4D) {
        InsideOutTransformer insideOut(mainGroup);
        mainGroup.Apply(insideOut);
    } else {
        return false;
    }
    return true;
}

void ThreeDViewModel::AddTestGrid() {
    for (int c = 0; c < 10; ++c)
        for (int b = 0; b < 10; ++b)
            for (int a = 0; a < 10; ++a)
                mainGroup.AddPoint(20 * a, 20 * b, 20 * c);
}

bool ThreeDViewModel::StepStarSize(int v) {
    const int s = static_cast<int>(starSize);
    // The :: reaches the free function, which the member of the same name hides. At size 1 a step
    // of -1 gives 1 again, so the result is false.
    const int n = ::StepStarSize(s, v);
    if (n == s)
        return false;
    starSize = n;
    return true;
}

bool ThreeDViewModel::StepZoom(int v) {
    const int d = static_cast<int>(focalDistance);
    const int n = ::StepZoom(d, v);
    if (n == d)
        return false;
    focalDistance = n;
    return true;
}
