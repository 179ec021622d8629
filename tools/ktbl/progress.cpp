/*
 * Redraws one terminal line in place, using a carriage return to get back to its start. `last`
 * holds the percentage on show, or -1 when the line is clear, so a repeated Clear writes nothing.
 */
#include "tools/ktbl/progress.h"

#include "platform/os/console.h"

#include <algorithm>
#include <string>

namespace ktbltool {

ProgressBar::ProgressBar(std::ostream &err, uint64_t total, bool besideOutput)
    : err(err),
      total(total >= kProgressMinimum && os::IsTerminal(stderr) && !(besideOutput && os::IsTerminal(stdout)) ? total
                                                                                                             : 0) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::Clear() {
    if (last < 0)
        return;
    // The widest bar, at 100%, takes 47 columns, which 50 spaces cover.
    err << "\r" << std::string(50, ' ') << "\r";
    err.flush();
    last = -1;
}

void ProgressBar::Draw(uint64_t done) {
    int percent = static_cast<int>(std::min(done, total) * 100 / total);
    last = percent;
    // 37% gives 37 * 40 / 100 = 14 marks and 26 dots.
    int filled = percent * 40 / 100;
    err << "\r[" << std::string(filled, '#') << std::string(40 - filled, '.') << "] " << percent << "%";
    err.flush();
}

} // namespace ktbltool
