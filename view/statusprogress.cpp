#include "view/statusprogress.h"

#include "view/panel.h"
#include "view/threedview.h"

#include <cstdio>

StatusProgress::StatusProgress(ThreeDView &view, bool writing, uint32_t delayMs)
    : view(view), writing(writing), delayMs(delayMs), start(GetTickCount()) {}

StatusProgress::~StatusProgress() {
    if (!shown)
        return;
    view.UpdateStatus();
    view.panels[0]->Invalidate(false);
}

void StatusProgress::Done(uint32_t done, uint32_t total) {
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
    if (!shown && GetTickCount() - start < delayMs)
        return;
    shown = true;
    char text[96];
    std::snprintf(text, sizeof text, "%s stars: %lu of %lu", writing ? "Writing" : "Reading",
                  static_cast<unsigned long>(done), static_cast<unsigned long>(total));
    view.panels[0]->SetLine(0, text);
    view.panels[0]->Invalidate(false);
    // Paints now rather than when the message loop next runs.
    UpdateWindow(view.Handle());
}
