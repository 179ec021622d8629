#pragma once
// A progress bar for long commands, drawn on the error stream only when that is a terminal (never into a pipe or
// a file) and only for work of at least kProgressMinimum steps. It leaves no trace on the line when it goes.
#include <cstdint>
#include <ostream>

namespace ktbltool {

constexpr uint64_t kProgressMinimum = 100000;

class ProgressBar {
  public:
    // `total` steps of work; none shown when it is 0, below kProgressMinimum or the error stream is no terminal.
    // With `besideOutput`, also none when the standard output is a terminal (its lines and the bar would mix).
    ProgressBar(std::ostream &err, uint64_t total, bool besideOutput = false);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // Takes the bar off the line (before a message); the next Update draws it again.
    void Clear();
    // `done` of the total steps; redraws when the percentage changed.
    void Update(uint64_t done) {
        if (total && done * 100 / total != static_cast<uint64_t>(last))
            Draw(done);
    }

  private:
    void Draw(uint64_t done);

    std::ostream &err;
    uint64_t total;
    int last = -1;
};

} // namespace ktbltool
