#include "view/movement.h"

namespace {
// Signs of the step per component: tx, ty, tz (times the axis' move step), ax, ay, az (times the turn step).
struct MotionRow {
    int id;
    signed char t[3];
    signed char a[3];
};

constexpr MotionRow Motions[] = {
    {1510, {0, 0, -1}, {0, 0, 0}},  // Up: forward
    {1511, {0, 0, +1}, {0, 0, 0}},  // Down: back
    {1506, {0, 0, 0}, {0, -1, 0}},  // Left: turn left
    {1507, {0, 0, 0}, {0, +1, 0}},  // Right: turn right
    {1524, {0, 0, -1}, {0, -1, 0}}, // Home
    {1525, {0, 0, -1}, {0, +1, 0}}, // PageUp
    {1526, {0, 0, +1}, {0, -1, 0}}, // End
    {1527, {0, 0, +1}, {0, +1, 0}}, // PageDown
    {1500, {+1, 0, 0}, {0, 0, 0}},  // Shift+Left: slide left
    {1502, {-1, 0, 0}, {0, 0, 0}},  // Shift+Right: slide right
    {1504, {0, 0, 0}, {-1, 0, 0}},  // Shift+Up: look up
    {1505, {0, 0, 0}, {+1, 0, 0}},  // Shift+Down: look down
    {1530, {+1, 0, 0}, {-1, 0, 0}}, // Shift+Home
    {1531, {+1, 0, 0}, {+1, 0, 0}}, // Shift+End
    {1532, {-1, 0, 0}, {-1, 0, 0}}, // Shift+PageUp
    {1533, {-1, 0, 0}, {+1, 0, 0}}, // Shift+PageDown
    {526, {0, +1, 0}, {0, 0, 0}},   // Ctrl+Up: rise
    {527, {0, -1, 0}, {0, 0, 0}},   // Ctrl+Down: sink
    {1508, {0, 0, 0}, {0, 0, -1}},  // Ctrl+Left: picture counter-clockwise
    {1509, {0, 0, 0}, {0, 0, +1}},  // Ctrl+Right: picture clockwise
    {1534, {0, +1, 0}, {0, 0, -1}}, // Ctrl+Home
    {1535, {0, +1, 0}, {0, 0, +1}}, // Ctrl+PageUp
    {1536, {0, -1, 0}, {0, 0, -1}}, // Ctrl+End
    {1537, {0, -1, 0}, {0, 0, +1}}, // Ctrl+PageDown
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
