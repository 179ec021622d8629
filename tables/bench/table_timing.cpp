// Store and read speed of the table engine against the bare protocol (file calls and text conversions), as a plain
// timing program (it runs under Wine, where Google Benchmark is not built). Usage: table_timing [N]
//
// table_timing calls KIND N [ROWS] does only the engine's work, for counting its system calls from outside
// (strace -c natively, WINEDEBUG=+relay under Wine): KIND store or exclusive stores N rows into a new table; read
// stores ROWS rows (2 N by default) exclusively, then reads N of them. The counts of two runs with different N
// and the same ROWS differ by the calls of the records between them.
//
// The engine and its loop take turns in blocks of a thousand rows on their own files, the one going first
// alternating from block to block, so that both meet the same moment of a busy machine; each pair's ratio is
// taken, and the median of the ratios is the figure (the totals' ratio is printed beside it). Three rounds of N
// rows each, on new files every round. The floor makes the fewest file calls the table's protocol allows (see
// table_loops.h); the loop is the floor with the engine's critical sections entered where it enters them. The
// file calls the OS layer counts are printed a record, the engine's beside the floor's.
#include "tables/bench/table_loops.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace table_loops;

constexpr int kBlock = 1000;
constexpr int kRounds = 3;

// The file calls the OS layer counts, of every kind.
using Calls = std::array<uint64_t, static_cast<size_t>(os::FileCall::Count)>;

Calls CallsNow() {
    Calls c{};
    for (size_t k = 0; k < c.size(); ++k)
        c[k] = os::FileCalls(static_cast<os::FileCall>(k));
    return c;
}

// Runs `work` and adds the calls it made to `sum`; returns its seconds.
double Counting(Calls &sum, const std::function<double()> &work) {
    const Calls before = CallsNow();
    const double s = work();
    const Calls after = CallsNow();
    for (size_t k = 0; k < sum.size(); ++k)
        sum[k] += after[k] - before[k];
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The timings of one kind of work, block by block: the engine's, the loop's and the floor's (their ratios the
// figures), the floor without the text conversions; and the file calls of the engine and of the floor.
struct Figure {
    std::vector<double> ratios, bareRatios;
    double engine = 0, loop = 0, bare = 0, callsOnly = 0;
    Calls engineCalls{}, floorCalls{};
    int rows = 0;

    // Times block `b` of the engine and the loops, the engine first in even blocks.
    void Pair(int b, const std::function<double()> &engineBlock, const std::function<double(Without)> &loopBlock) {
        double e, l, n;
        auto engineRun = [&] { return Counting(engineCalls, engineBlock); };
        auto floorRun = [&] { return Counting(floorCalls, [&] { return loopBlock({false, true}); }); };
        if (b % 2 == 0) {
            e = engineRun();
            l = loopBlock({});
            n = floorRun();
        } else {
            n = floorRun();
            l = loopBlock({});
            e = engineRun();
        }
        ratios.push_back(e / l);
        bareRatios.push_back(e / n);
        engine += e;
        loop += l;
        bare += n;
        callsOnly += loopBlock({true, true});
        rows += kBlock;
    }
    double Us(double s) const { return s * 1e6 / rows; }
};

// The calls a record of each counted kind, in the order of os::FileCall.
std::string PerRecord(const Calls &c, int rows) {
    std::string text;
    for (uint64_t n : c) {
        char one[32];
        std::snprintf(one, sizeof one, "%s%.2g", text.empty() ? "" : " ", static_cast<double>(n) / rows);
        text += one;
    }
    return text;
}

void Print(const char *name, const Figure &f) {
    std::printf("%s: engine %.2f us, loop %.2f us, ratio %.2f (totals %.2f); floor %.2f us, ratio %.2f (totals "
                "%.2f); calls only %.2f us (%.0f records/s)\n",
                name, f.Us(f.engine), f.Us(f.loop), Median(f.ratios), f.engine / f.loop, f.Us(f.bare),
                Median(f.bareRatios), f.engine / f.bare, f.Us(f.callsOnly), f.rows / f.engine);
    std::printf("  file calls a record (size, end of file, lock, unlock, read, write): engine %s; floor %s\n",
                PerRecord(f.engineCalls, f.rows).c_str(), PerRecord(f.floorCalls, f.rows).c_str());
}

// The engine's work alone, of one kind (see the top of this file); the exit code says whether it was known.
int EngineOnly(const std::string &kind, int n, int rows) {
    table_testing::TempPath p;
    if (kind == "store" || kind == "exclusive") {
        EngineStore(p.path, kind == "store" ? 0 : ktbl::kExclusive, n);
        return 0;
    }
    if (kind != "read")
        return 2;
    EngineStore(p.path, ktbl::kExclusive, std::max(rows, n));
    EngineRead(p.path, ktbl::kReadOnly, n);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 3 && std::string(argv[1]) == "calls")
        return EngineOnly(argv[2], std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 2 * std::atoi(argv[3]));
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    n = std::max(kBlock, n / kBlock * kBlock);
    const int blocks = n / kBlock;
    Figure store, read, exclusive;
    for (int round = 0; round < kRounds; ++round) {
        table_testing::TempPath a, b, c, d, e, g, h, k;
        iref<Table> shared = NewTable(a.path, 0), alone = NewTable(b.path, ktbl::kExclusive);
        // Each loop writes a file of its own, so that all of them grow alike.
        RawFile locked(c.path), unlocked(d.path), lockedBare(e.path), unlockedBare(g.path), lockedCalls(h.path),
            unlockedCalls(k.path);
        for (RawFile *f : {&locked, &unlocked, &lockedBare, &unlockedBare, &lockedCalls, &unlockedCalls})
            PrepareProtocolFile(*f);
        auto fileFor = [](Without w, RawFile &full, RawFile &bare, RawFile &calls) -> RawFile & {
            return w.texts ? calls : w.sections ? bare : full;
        };
        for (int blk = 0; blk < blocks; ++blk) {
            const int from = blk * kBlock;
            store.Pair(
                blk, [&] { return EngineStoreRows(*shared, from, kBlock); },
                [&](Without w) {
                    return ProtocolStoreRows(fileFor(w, locked, lockedBare, lockedCalls), from, kBlock, true, w);
                });
            exclusive.Pair(
                blk, [&] { return EngineStoreRows(*alone, from, kBlock); },
                [&](Without w) {
                    return ProtocolStoreRows(fileFor(w, unlocked, unlockedBare, unlockedCalls), from, kBlock, false, w);
                });
        }
        shared = iref<Table>();
        iref<Table> reader = OpenTable(nullptr, a.path.c_str(), ktbl::kReadOnly);
        if (!reader)
            Stop("opening the table");
        RawFile rows(c.path, false);
        for (int blk = 0; blk < blocks; ++blk) {
            const uint32_t first = static_cast<uint32_t>(blk * kBlock + 1);
            read.Pair(
                blk, [&] { return EngineReadRows(*reader, first, kBlock); },
                [&](Without w) { return ProtocolReadRows(rows, first, kBlock, w); });
        }
    }
    std::printf("records: %d a round, %d rounds, in pairs of blocks of %d (the figure is the median of the pairs' "
                "ratios; target: every ratio <= 1.1)\n",
                n, kRounds, kBlock);
    std::printf("floor: the fewest file calls the protocol allows a record (store 11, exclusive store 7, read 5, the "
                "system time counted) and the same text conversions; loop: the floor with the engine's critical "
                "sections; calls only: the floor without the conversions\n");
    Print("store", store);
    Print("read", read);
    Print("exclusive store", exclusive);
    return 0;
}
