#pragma once
// For tests: runs an operation once per fault point of one kind of OS call. For N = 1, 2, 3, ... the N-th call
// of the kind fails (os::FaultPlan); the loop ends with the first run that meets no fault. After each run a
// check says whether it ended cleanly; the counts say how many fault points were tried and how many did.
#include "platform/os/os.h"

#include <cstdio>

namespace fault_loop {

// How one run ended: its result, and whether it raised the engine's I/O failure (the bare `false`).
struct Outcome {
    bool ok = false;
    bool raised = false;
    bool met = false;       // the fault was injected
    uint32_t lastError = 0; // right after the run
};

struct Counts {
    uint32_t tried = 0, clean = 0;
};

inline const char *KindName(os::Fault kind) {
    static const char *const names[] = {"open", "read",   "write",  "short write", "set end of file",
                                        "lock", "unlock", "delete", "rename",      "flush"};
    return names[static_cast<int>(kind)];
}

// setup(): prepares the files for one run, outside the plan. run(): the operation, its result. check(outcome):
// true when the run ended cleanly (a failed run: the error reached the caller and the files are whole). Only the
// documented exception is caught here; any other escapes to the test. `limit` stops a loop that never ends.
template <class SetupFn, class RunFn, class CheckFn>
Counts Run(const char *operation, os::Fault kind, uint32_t code, SetupFn setup, RunFn run, CheckFn check,
           uint32_t limit = 1000000) {
    Counts counts;
    for (uint32_t n = 1; n <= limit; ++n) {
        setup();
        Outcome outcome;
        {
            os::FaultPlan plan(kind, n, code);
            try {
                outcome.ok = run();
            } catch (bool) {
                outcome.raised = true;
            }
            outcome.lastError = os::LastError();
            outcome.met = plan.Met();
        }
        bool clean = check(outcome);
        if (!outcome.met) {
            if (!clean)
                ++counts.tried; // the run without a fault must succeed cleanly as well
            break;
        }
        ++counts.tried;
        if (clean)
            ++counts.clean;
    }
    std::printf("fault points: %s, %s (error %u): %u tried, %u ended cleanly\n", operation, KindName(kind), code,
                counts.tried, counts.clean);
    std::fflush(stdout);
    return counts;
}

} // namespace fault_loop
