#pragma once
// The movement commands: each moves every star of the constellation the opposite way of the viewer.

struct Motion {
    int tx, ty, tz;
    double ax, ay, az;
};

// The motion of movement command `id` with the per-axis steps and the turn step; false for other ids.
bool MotionForCommand(int id, const int moveStep[3], double rotationStep, Motion& out);
