#pragma once
// The constellation's group: keeps its view's list of visible stars and the modified flag in step with every
// addition and removal, and has the view record each motion.
#include "view/stargroup.h"

class ThreeDViewModel;

class StarVisGroup : public StarGroup {
  public:
    explicit StarVisGroup(ThreeDViewModel* owner) : owner(owner) {}

    // Takes the star's pointer out of the owner's visibleStars first (by identity), then removes it and marks
    // the owner modified.
    void RemoveAt(int index) override;
    // Adds the star, appends its pointer to the owner's visibleStars and marks the owner modified.
    StarPoint* AddPoint(double x, double y, double z) override;
    // A motion that happened is recorded with the owner's UpdateCamera.
    bool Move(int tx, int ty, int tz, double ax, double ay, double az) override;
    // A transformation that changed a star refreshes the owner's camera record (with zeros).
    bool Apply(PointIterator& it) override;

    ThreeDViewModel* owner;
};
