/*
 * Follows the viewer's place and turns as numbers and words. RecordMotion folds each motion into
 * the record, and FormatReadout prints it with the angles reduced by NormalizeAngle. The two step
 * functions share StepByFactor and differ in factors and reset value.
 */
#include "view/camera.h"

#include "view/stargroup.h"
#include "view/truncation.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr double TwoPi = 6.283185307179586476925;
constexpr double Pi = 3.14159265358979323846;

std::string Line(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

void Append(std::string& text, const char* label) {
    if (!text.empty())
        text += ", ";
    text += label;
}

// The shared rule of star size and zoom. The down factor is the reciprocal held in extended precision and the
// product is truncated in that precision, as the system always computed it.
int StepByFactor(int s, int v, double up, long double down, int reset) {
    int n;
    switch (v) {
    case 1:
        // 5 * 1.1 = 5.5 truncates back to 5, so the step is forced to 6; 20 gives 22 directly.
        n = TruncateToInt(s * up);
        if (n == s)
            n = s + 1;
        break;
    case -1:
        n = static_cast<int>(static_cast<long double>(s) * down); // in range: 0 < down < 1
        if (n == s && s > 1)
            n = s - 1;
        break;
    case 0:
        n = reset;
        break;
    default:
        return s;
    }
    // Stepping 1 down truncates to 0, which is raised to 1 here.
    return n < 1 ? 1 : n;
}
} // namespace

void RecordMotion(Vector3& position, Vector3& rotation, int tx, int ty, int tz, double ax, double ay, double az) {
    // The viewer moves against the stars in x and z; y keeps its sign because the record has Y up.
    position.x -= tx;
    position.y += ty;
    position.z -= tz;
    // The turn comes after the offset, so it also turns the distance just added.
    TurnPoint(position.x, position.y, position.z, ax, ay, az);
    rotation.x += ax;
    rotation.y += ay;
    rotation.z += az;
}

double NormalizeAngle(double a) {
    // The inner fmod can be negative; adding a full turn and reducing again gives [0, 2 pi). -pi/2
    // becomes 3 pi/2, then -pi/2 below.
    double b = std::fmod(std::fmod(a, TwoPi) + TwoPi, TwoPi);
    // The margin keeps a half turn with a little rounding error at 1.00 instead of flipping to
    // -1.00.
    if (b - Pi > 0.005)
        b -= TwoPi;
    return b * 0.3183098861837907;
}

CameraReadout FormatReadout(const Vector3& position, const Vector3& rotation) {
    CameraReadout r;
    r.lines[0] = Line("Xpos:%# 8.2f", position.x);
    r.lines[1] = Line("Ypos:%# 8.2f", position.y);
    r.lines[2] = Line("Zpos:%# 8.2f", position.z);
    r.lines[3] = Line("Xrot:%# 8.2f", NormalizeAngle(rotation.x));
    r.lines[4] = Line("Yrot:%# 8.2f", NormalizeAngle(rotation.y));
    r.lines[5] = Line("Zrot:%# 8.2f", NormalizeAngle(rotation.z));
    return r;
}

std::string MotionLabels(int tx, int ty, int tz) {
    std::string text;
    if (tx != 0)
        Append(text, tx > 0 ? "mov -X" : "mov +X");
    if (ty != 0)
        Append(text, ty > 0 ? "mov +Y" : "mov -Y");
    if (tz != 0)
        Append(text, tz > 0 ? "mov -Z" : "mov +Z");
    return text;
}

std::string TurnLabels(double ax, double ay, double az) {
    std::string text;
    if (ax != 0)
        Append(text, ax > 0 ? "rot +X" : "rot -X");
    if (ay != 0)
        Append(text, ay > 0 ? "rot +Y" : "rot -Y");
    if (az != 0)
        Append(text, az > 0 ? "rot +Z" : "rot -Z");
    return text;
}

bool MotionModifies(int tx, int ty, int tz, double ax, double ay, double az) {
    // Each motion is judged alone: repeated small turns do not add up here.
    return tx != 0 || ty != 0 || tz != 0 || TruncateToInt(ax) != 0 || TruncateToInt(ay) != 0 || TruncateToInt(az) != 0;
}

int StepStarSize(int s, int v) { return StepByFactor(s, v, 1.1, 0.90909090909090909091L, 1); }

int StepZoom(int d, int v) { return StepByFactor(d, v, 1.05, 0.95238095238095238095L, 300); }
