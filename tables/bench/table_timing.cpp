// Store and read speed of the table engine against the bare system-call protocol, as a plain timing program
// (it runs under Wine, where Google Benchmark is not built). Usage: table_timing [N]
#include "tables/bench/table_loops.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    using namespace table_loops;
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    table_testing::TempPath a, b, c, d;
    double store = EngineStore(a.path, 0, n);
    double read = EngineRead(a.path, ktbl::kReadOnly, n);
    double exclusive = EngineStore(b.path, ktbl::kExclusive, n);
    double pStore = ProtocolStore(c.path, n, true);
    double pNoLocks = ProtocolStore(d.path, n, false);
    double pRead = ProtocolRead(c.path, n);
    auto us = [n](double s) { return s * 1e6 / n; };
    std::printf("records: %d\n", n);
    std::printf("store: engine %.2f us, protocol %.2f us, ratio %.2f (%.0f records/s)\n", us(store), us(pStore),
                store / pStore, n / store);
    std::printf("read:  engine %.2f us, protocol %.2f us, ratio %.2f (%.0f records/s)\n", us(read), us(pRead),
                read / pRead, n / read);
    std::printf("exclusive store: engine %.2f us, loop without locks %.2f us, ratio %.2f\n", us(exclusive),
                us(pNoLocks), exclusive / pNoLocks);
    return 0;
}
