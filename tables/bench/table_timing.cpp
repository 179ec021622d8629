// Store and read speed of the table engine against the bare protocol (file calls and text conversions), as a plain
// timing program (it runs under Wine, where Google Benchmark is not built). Usage: table_timing [N]
//
// The engine and its loop take turns in blocks of a thousand rows on their own files, the one going first
// alternating from block to block, so that both meet the same moment of a busy machine; each pair's ratio is
// taken, and the median of the ratios is the figure (the totals' ratio is printed beside it). Three rounds of N
// rows each, on new files every round. The loop makes every call the engine makes, its critical sections
// included; the ratio to the loop without them is printed too.
#include "tables/bench/table_loops.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace table_loops;

constexpr int kBlock = 1000;
constexpr int kRounds = 3;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The timings of one kind of work, block by block: the engine's and its loop's (their ratios the figure), the
// loop without the critical sections (its ratio printed beside) and the loop without the text conversions.
struct Figure {
    std::vector<double> ratios, bareRatios;
    double engine = 0, loop = 0, bare = 0, callsOnly = 0;
    int rows = 0;

    // Times block `b` of the engine and the loops, the engine first in even blocks.
    void Pair(int b, const std::function<double()> &engineBlock, const std::function<double(Without)> &loopBlock) {
        double e, l, n;
        if (b % 2 == 0) {
            e = engineBlock();
            l = loopBlock({});
            n = loopBlock({false, true});
        } else {
            n = loopBlock({false, true});
            l = loopBlock({});
            e = engineBlock();
        }
        ratios.push_back(e / l);
        bareRatios.push_back(e / n);
        engine += e;
        loop += l;
        bare += n;
        callsOnly += loopBlock({true, false});
        rows += kBlock;
    }
    double Us(double s) const { return s * 1e6 / rows; }
};

void Print(const char *name, const char *loopName, const Figure &f) {
    std::printf("%s: engine %.2f us, %s %.2f us, ratio %.2f (totals %.2f); without the sections %.2f us, ratio %.2f; "
                "calls only %.2f us (%.0f records/s)\n",
                name, f.Us(f.engine), loopName, f.Us(f.loop), Median(f.ratios), f.engine / f.loop, f.Us(f.bare),
                Median(f.bareRatios), f.Us(f.callsOnly), f.rows / f.engine);
}

} // namespace

int main(int argc, char **argv) {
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
                "ratios; target: every ratio to the loop <= 1.1)\n",
                n, kRounds, kBlock);
    std::printf("loop: the same file calls, critical sections and text conversions; calls only: the loop without "
                "the conversions\n");
    Print("store", "loop", store);
    Print("read", "loop", read);
    Print("exclusive store", "loop without locks", exclusive);
    return 0;
}
