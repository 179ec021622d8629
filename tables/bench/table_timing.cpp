// Store and read speed of the table engine against the bare protocol (file calls and text conversions), as a plain
// timing program (it runs under Wine, where Google Benchmark is not built). The engine and its loop take turns, five
// rounds each, and the medians are compared, so that a busy machine weighs on both alike. Usage: table_timing [N]
#include "tables/bench/table_loops.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    using namespace table_loops;
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::vector<double> store, read, exclusive, pStore, pNoLocks, pRead, cStore, cNoLocks, cRead;
    for (int round = 0; round < 5; ++round) {
        table_testing::TempPath a, b, c, d, e, g;
        store.push_back(EngineStore(a.path, 0, n));
        pStore.push_back(ProtocolStore(c.path, n, true));
        cStore.push_back(ProtocolStore(e.path, n, true, false));
        read.push_back(EngineRead(a.path, ktbl::kReadOnly, n));
        pRead.push_back(ProtocolRead(c.path, n));
        cRead.push_back(ProtocolRead(c.path, n, false));
        exclusive.push_back(EngineStore(b.path, ktbl::kExclusive, n));
        pNoLocks.push_back(ProtocolStore(d.path, n, false));
        cNoLocks.push_back(ProtocolStore(g.path, n, false, false));
    }
    auto us = [n](double s) { return s * 1e6 / n; };
    const double s = Median(store), r = Median(read), e = Median(exclusive), ps = Median(pStore), pr = Median(pRead),
                 pn = Median(pNoLocks), cs = Median(cStore), cr = Median(cRead), cn = Median(cNoLocks);
    std::printf("records: %d (medians of 5 rounds; target: every ratio to the loop <= 1.1)\n", n);
    std::printf("loop: the same file calls and text conversions; calls only: the loop without the conversions\n");
    std::printf("store: engine %.2f us, loop %.2f us, ratio %.2f; calls only %.2f us (%.0f records/s)\n", us(s), us(ps),
                s / ps, us(cs), n / s);
    std::printf("read:  engine %.2f us, loop %.2f us, ratio %.2f; calls only %.2f us (%.0f records/s)\n", us(r), us(pr),
                r / pr, us(cr), n / r);
    std::printf("exclusive store: engine %.2f us, loop without locks %.2f us, ratio %.2f; calls only %.2f us\n", us(e),
                us(pn), e / pn, us(cn));
    return 0;
}
