#pragma once
// The progress of a long load or save in the view's status line: once the work has taken longer than a moment,
// "Reading stars: N of M" or "Writing stars: N of M" replaces the status line and the view repaints; the status
// line comes back when the work ends.
#include "view/starrows.h"

#include <cstdint>

class ThreeDView;

class StatusProgress : public StarProgress {
  public:
    // `writing`: a save. Nothing shows before `delayMs` have passed.
    StatusProgress(ThreeDView &view, bool writing, uint32_t delayMs = 500);
    ~StatusProgress() override;
    StatusProgress(const StatusProgress &) = delete;
    StatusProgress &operator=(const StatusProgress &) = delete;

    void Done(uint32_t done, uint32_t total) override;

  private:
    ThreeDView &view;
    bool writing;
    uint32_t delayMs;
    uint32_t start;
    bool shown = false;
};
