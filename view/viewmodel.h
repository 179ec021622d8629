#pragma once
// The portable state of the 3D view: the star groups, the camera and display settings and the operations on
// them that need no window. The window object ThreeDView adds the drawing resources and the window behaviour.
#include "foundation/containers.h"
#include "view/camera.h"
#include "view/sight.h"
#include "view/stargroup.h"
#include "view/visgroup.h"

#include <string>

class ThreeDViewModel {
  public:
    using Point = StarPoint;
    using Group = StarGroup;
    using PointIterator = ::PointIterator;
    using VisGroup = StarVisGroup;

    ThreeDViewModel();
    ThreeDViewModel(const ThreeDViewModel &) = delete;
    ThreeDViewModel &operator=(const ThreeDViewModel &) = delete;
    virtual ~ThreeDViewModel();

    // Records a motion just applied to mainGroup's stars: position and rotation, the read-out and motion texts,
    // and `modified` when there are stars and the motion is an offset or a turn of a whole radian or more. The
    // window's override shows the texts and repaints.
    virtual void UpdateCamera(int tx, int ty, int tz, double ax, double ay, double az);

    // Runs movement command `id` on mainGroup; false when `id` is not a movement command.
    bool MoveByCommand(int id);
    // Brings the middle of the constellation's box to the line of sight at the focal depth.
    void JumpToCenter();
    // The whole-space commands 1559 (random jump), 1560 (mirror) and 1561 (inside out) on mainGroup; false
    // when `id` is none of them.
    bool TransformByCommand(int id);
    // Adds the 10 x 10 x 10 test grid of stars 20 apart, z outermost, x innermost.
    void AddTestGrid();
    // Star size (message 1244) and zoom (1246) steps; true when the value changed.
    bool StepStarSize(int v);
    bool StepZoom(int v);
    // Refills sightGroup for a client area of w x h.
    void BuildSightFrames(int w, int h) { BuildSight(sightGroup, w, h, sightFrames, focalDistance); }
    bool IsSightVisible() const { return sightOn && sightShapes != 0; }

    VisGroup mainGroup;
    Group sightGroup;
    Group previewGroup;
    Group splashGroup;
    Vector3 position{0, 0, 0};
    Vector3 rotation{0, 0, 0};
    int moveStep[3] = {10, 10, 10};
    double rotationStep = 0.06283185307179587; // 2 pi / 100
    double focalDistance = 300.0;              // always a whole number
    double starSize = 1.0;                     // always a whole number
    bool colorOn = true;
    bool brightnessOn = true;
    unsigned sightShapes = 0; // bit 0 lines, bit 1 squares, bit 2 circles
    int sightFrames = 2;
    bool sightOn = true;
    int pixelPitch = 3;
    int textAlignment = 0;
    double pasteZoom = 1.0;
    // The same star pointers as mainGroup, in the same order; never owning.
    ivec<StarPoint> visibleStars;
    bool hintFollowsKeys = false;
    bool modified = false;

    // The texts of the last UpdateCamera: the six read-out lines and the motion and turn label lines.
    CameraReadout readout;
    std::string motionLines[2];
};
