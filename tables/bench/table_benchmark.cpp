// Google Benchmark of the table engine's stores and reads against the bare system-call protocol (native).
#include "tables/bench/table_loops.h"

#include <benchmark/benchmark.h>

namespace {

using namespace table_loops;

constexpr int kRecords = 100000;

// One iteration: kRecords rows. The counter reports records per second.
void Report(benchmark::State &state, double seconds) {
    // The benchmarks run on manual time, so only the seconds measured inside the loops count, not
    // the making of the file. At 0.5 s for the 100000 rows of an iteration, the counter shows
    // 200000.
    state.SetIterationTime(seconds);
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

void EngineStoreShared(benchmark::State &state) {
    for (auto _ : state) {
        // Declared inside the loop, so each iteration stores into a table of its own.
        table_testing::TempPath p;
        Report(state, EngineStore(p.path, 0, kRecords));
    }
}
void EngineStoreExclusive(benchmark::State &state) {
    for (auto _ : state) {
        table_testing::TempPath p;
        Report(state, EngineStore(p.path, ktbl::kExclusive, kRecords));
    }
}
void EngineReadAll(benchmark::State &state) {
    table_testing::TempPath p;
    // Filled once before the timed loop, its seconds dropped; each iteration then opens the table
    // again for reading.
    EngineStore(p.path, 0, kRecords);
    for (auto _ : state)
        Report(state, EngineRead(p.path, ktbl::kReadOnly, kRecords));
}
void ProtocolStoreLocked(benchmark::State &state) {
    for (auto _ : state) {
        table_testing::TempPath p;
        Report(state, ProtocolStore(p.path, kRecords, true));
    }
}
void ProtocolStoreWithoutLocks(benchmark::State &state) {
    for (auto _ : state) {
        table_testing::TempPath p;
        Report(state, ProtocolStore(p.path, kRecords, false));
    }
}
void ProtocolReadAll(benchmark::State &state) {
    table_testing::TempPath p;
    // 1000 rows are enough because the read loop wraps: index 1000 gives 1000 % 1000 = 0, the
    // first row again, so 100000 reads make 100 passes.
    ProtocolStore(p.path, 1000, false);
    for (auto _ : state)
        Report(state, ProtocolRead(p.path, kRecords));
}

} // namespace

// Each engine run is followed by its protocol counterpart, so the two results print together; the
// fixed three iterations replace the library's own choice of count.
BENCHMARK(EngineStoreShared)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolStoreLocked)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineStoreExclusive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolStoreWithoutLocks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineReadAll)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolReadAll)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
