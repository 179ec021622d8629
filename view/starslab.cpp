/*
 * Hands out fixed-size cells from large blocks and returns a block to the heap once its last cell
 * is freed. Allocate takes from the last slab in withRoom and opens a new one when that list runs
 * out; Free finds the owning slab by address, because a cell carries no header. Both lists and the
 * slab counters are shared by all threads, so the public functions hold the pool's spin lock while
 * they touch them.
 */
#include "view/starslab.h"

#include "view/stargroup.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr size_t kCell = sizeof(StarPoint);
// 65536 / 24 rounds down to 2,730 cells, which take 65,520 bytes.
constexpr uint32_t kCells = 65536 / kCell;

struct Slab {
    unsigned char *cells;
    uint32_t live = 0;     // cells handed out
    uint32_t bumped = 0;   // cells ever handed out, from the front
    void *freed = nullptr; // freed cells, linked through their first bytes
    bool listed = false;   // in `withRoom`

    bool HasRoom() const { return freed || bumped < kCells; }
    bool Holds(const void *p) const {
        auto *c = static_cast<const unsigned char *>(p);
        return c >= cells && c < cells + kCells * kCell;
    }
};

struct Pool {
    std::vector<Slab *> slabs;    // by address of their cells
    std::vector<Slab *> withRoom; // slabs that may have a free cell, the newest last
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
};

Pool &ThePool() {
    static Pool *pool = new Pool(); // never destroyed: stars may outlive static destruction
    return *pool;
}

// Spins until the flag is free and clears it on leaving the scope, also when NewSlab throws. It is
// not recursive: a second Hold in the same thread would wait forever.
class Hold {
  public:
    explicit Hold(Pool &pool) : pool(pool) {
        while (pool.busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Hold() { pool.busy.clear(std::memory_order_release); }

  private:
    Pool &pool;
};

Slab *NewSlab(Pool &pool) {
    auto *cells = static_cast<unsigned char *>(std::malloc(kCells * kCell));
    if (!cells)
        throw std::bad_alloc();
    Slab *slab = new Slab();
    slab->cells = cells;
    // Inserted in address order, which the binary search in SlabOf relies on.
    auto at = std::upper_bound(pool.slabs.begin(), pool.slabs.end(), slab,
                               [](const Slab *a, const Slab *b) { return a->cells < b->cells; });
    pool.slabs.insert(at, slab);
    return slab;
}

Slab *SlabOf(Pool &pool, const void *p) {
    // Finds the first slab that starts above p, so only the one before it can contain p; Holds
    // then rejects an address in the gap behind that slab.
    auto at = std::upper_bound(pool.slabs.begin(), pool.slabs.end(), p, [](const void *q, const Slab *s) {
        return static_cast<const unsigned char *>(q) < s->cells;
    });
    if (at == pool.slabs.begin())
        return nullptr;
    Slab *slab = *(at - 1);
    return slab->Holds(p) ? slab : nullptr;
}

void Release(Pool &pool, Slab *slab, void *cell) {
    if (--slab->live == 0) {
        // Given back whole: a large constellation that goes leaves no memory behind.
        pool.slabs.erase(std::find(pool.slabs.begin(), pool.slabs.end(), slab));
        if (slab->listed)
            pool.withRoom.erase(std::find(pool.withRoom.begin(), pool.withRoom.end(), slab));
        std::free(slab->cells);
        delete slab;
        return;
    }
    *static_cast<void **>(cell) = slab->freed;
    // The link to the next free cell has just overwritten the first bytes of the star, so its
    // contents are lost once it is freed.
    slab->freed = cell;
    // A full slab that was dropped from the list returns at its end, so its free cell is the next
    // to be used.
    if (!slab->listed) {
        slab->listed = true;
        pool.withRoom.push_back(slab);
    }
}

} // namespace

namespace starslab {

void *Allocate() {
    Pool &pool = ThePool();
    Hold hold(pool);
    Slab *slab = nullptr;
    // Full slabs are dropped here rather than when their last cell goes out; Release lists them
    // again when a cell comes back.
    while (!pool.withRoom.empty()) {
        Slab *last = pool.withRoom.back();
        if (last->HasRoom()) {
            slab = last;
            break;
        }
        last->listed = false;
        pool.withRoom.pop_back();
    }
    if (!slab) {
        slab = NewSlab(pool);
        pool.withRoom.push_back(slab);
        slab->listed = true;
    }
    void *cell;
    // Freed cells are reused before untouched ones, last freed first.
    if (slab->freed) {
        cell = slab->freed;
        slab->freed = *static_cast<void **>(cell);
    } else {
        cell = slab->cells + size_t(slab->bumped++) * kCell;
    }
    ++slab->live;
    return cell;
}

void Free(void *cell) noexcept {
    if (!cell)
        return;
    Pool &pool = ThePool();
    Hold hold(pool);
    Slab *slab = SlabOf(pool, cell);
    if (!slab)
        return;
    Release(pool, slab, cell);
}

size_t Slabs() {
    Pool &pool = ThePool();
    Hold hold(pool);
    return pool.slabs.size();
}

} // namespace starslab
