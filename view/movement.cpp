#include "view/movement.h"

#include "view/viewresources.h"

namespace {
// Signs of the step per component: tx, ty, tz (times the axis' move step), ax, ay, az (times the turn step).
struct MotionRow {
    int id;
    signed char t[3];
    signed char a[3];
};

constexpr MotionRow Motions[] = {
    {IDM_FORWARD, {0, 0, -1}, {0, 0, 0}},           // Up: forward
    {IDM_BACK, {0, 0, +1}, {0, 0, 0}},              // Down: back
    {IDM_TURN_LEFT, {0, 0, 0}, {0, -1, 0}},         // Left: turn left
    {IDM_TURN_RIGHT, {0, 0, 0}, {0, +1, 0}},        // Right: turn right
    {IDM_FORWARD_LEFT, {0, 0, -1}, {0, -1, 0}},     // Home
    {IDM_FORWARD_RIGHT, {0, 0, -1}, {0, +1, 0}},    // PageUp
    {IDM_BACK_LEFT, {0, 0, +1}, {0, -1, 0}},        // End
    {IDM_BACK_RIGHT, {0, 0, +1}, {0, +1, 0}},       // PageDown
    {IDM_SLIDE_LEFT, {+1, 0, 0}, {0, 0, 0}},        // Shift+Left: slide left
    {IDM_SLIDE_RIGHT, {-1, 0, 0}, {0, 0, 0}},       // Shift+Right: slide right
    {IDM_LOOK_UP, {0, 0, 0}, {-1, 0, 0}},           // Shift+Up: look up
    {IDM_LOOK_DOWN, {0, 0, 0}, {+1, 0, 0}},         // Shift+Down: look down
    {IDM_SLIDE_LEFT_UP, {+1, 0, 0}, {-1, 0, 0}},    // Shift+Home
    {IDM_SLIDE_LEFT_DOWN, {+1, 0, 0}, {+1, 0, 0}},  // Shift+End
    {IDM_SLIDE_RIGHT_UP, {-1, 0, 0}, {-1, 0, 0}},   // Shift+PageUp
    {IDM_SLIDE_RIGHT_DOWN, {-1, 0, 0}, {+1, 0, 0}}, // Shift+PageDown
    {IDM_RISE, {0, +1, 0}, {0, 0, 0}},              // Ctrl+Up: rise
    {IDM_SINK, {0, -1, 0}, {0, 0, 0}},              // Ctrl+Down: sink
    {IDM_ROLL_LEFT, {0, 0, 0}, {0, 0, -1}},         // Ctrl+Left: picture counter-clockwise
    {IDM_ROLL_RIGHT, {0, 0, 0}, {0, 0, +1}},        // Ctrl+Right: picture clockwise
    {IDM_RISE_ROLL_LEFT, {0, +1, 0}, {0, 0, -1}},   // Ctrl+Home
    {IDM_RISE_ROLL_RIGHT, {0, +1, 0}, {0, 0, +1}},  // Ctrl+PageUp
    {IDM_SINK_ROLL_LEFT, {0, -1, 0}, {0, 0, -1}},   // Ctrl+End
    {IDM_SINK_ROLL_RIGHT, {0, -1, 0}, {0, 0, +1}},  // Ctrl+PageDown
};
} // namespace

bool MotionForCommand(int id, const int moveStep[3], double rotationStep, Motion& out) {
    for (const MotionRow& row : Motions) {
        if (row.id != id)
            continue;
        out.tx = row.t[0] * moveStep[0];
        out.ty = row.t[1] * moveStep[1];
        out.tz = row.t[2] * moveStep[2];
        out.ax = row.a[0] * rotationStep;
        out.ay = row.a[1] * rotationStep;
        out.az = row.a[2] * rotationStep;
        return true;
    }
    return false;
}
