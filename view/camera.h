#pragma once
// The viewer's display record (position and summed turns) and the texts that show it; the stepping of star size
// and zoom. Nothing here influences drawing.
#include <string>

struct Vector3 {
    double x;
    double y;
    double z;
};

// Records a motion just applied to the stars: position in a frame with Y up, turned like a star; summed angles.
void RecordMotion(Vector3& position, Vector3& rotation, int tx, int ty, int tz, double ax, double ay, double az);

// A turn angle for display, in units of pi within (-1, 1]: a quarter turn 0.50, three quarters -0.50.
double NormalizeAngle(double a);

// The read-out lines "Xpos:" ... "Zrot:" of the coordinate panel.
struct CameraReadout {
    std::string lines[6];
};
CameraReadout FormatReadout(const Vector3& position, const Vector3& rotation);

// The viewer's motion named from the stars' offsets ("mov +X" for stars shifted by -x), joined with ", ".
std::string MotionLabels(int tx, int ty, int tz);
// The viewer's turns ("rot +Y" for a positive ay), joined with ", ".
std::string TurnLabels(double ax, double ay, double az);

// Whether a motion changes the constellation for saving: any offset, or an angle of at least one whole radian.
bool MotionModifies(int tx, int ty, int tz, double ax, double ay, double az);

// Star size step: v = 1 up by 1.1, v = -1 down by 1/1.1 (extended precision), v = 0 reset to 1; a step that
// truncates to the same value moves by one; never below 1. Any other v leaves `s` as it is.
int StepStarSize(int s, int v);
// Zoom step: the same rule on the focal distance with 1.05 and reset value 300.
int StepZoom(int d, int v);
