#pragma once
// Small heap blocks kept for reuse: each thread keeps a short free list per size class, so that objects made and
// dropped by the thousand (handle bodies, held locks, record and field objects) skip the heap, which is slow
// under Wine. A class opts in by deriving from SmallBlockObject; its objects (and those of classes derived from
// it, deleted through a virtual destructor) then come from here. Blocks freed on another thread join that
// thread's lists; a thread's lists go back to the heap when it ends. Under AddressSanitizer every block goes
// straight to the heap, so that a use after free is still caught.
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SKYGLASS_SMALL_BLOCKS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKYGLASS_SMALL_BLOCKS_OFF 1
#endif
#endif

namespace small_blocks {

constexpr size_t kGrain = 16;   // sizes are rounded up to this
constexpr size_t kClasses = 16; // so blocks of up to 256 bytes are kept
constexpr unsigned kKept = 256; // blocks kept per class and thread; more go back to the heap

struct FreeBlock {
    FreeBlock *next;
};

class Cache {
  public:
    constexpr Cache() : heads(), counts() {}
    ~Cache();
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    FreeBlock *heads[kClasses];
    unsigned counts[kClasses];
};

// Set once the thread's cache has been destroyed: blocks freed later (by static destructors) go to the heap.
inline thread_local bool cacheGone = false;

inline Cache &ThisThread() {
    thread_local Cache cache;
    return cache;
}

inline Cache::~Cache() {
    for (size_t c = 0; c < kClasses; ++c)
        while (FreeBlock *b = heads[c]) {
            heads[c] = b->next;
            ::operator delete(b);
        }
    cacheGone = true;
}

// The size class of n bytes, kClasses when too big to keep.
constexpr size_t ClassOf(size_t n) { return n == 0 ? 0 : (n - 1) / kGrain < kClasses ? (n - 1) / kGrain : kClasses; }

// A block of at least n bytes; throws std::bad_alloc as operator new does.
inline void *Get(size_t n) {
#ifndef SKYGLASS_SMALL_BLOCKS_OFF
    size_t c = ClassOf(n);
    if (c < kClasses) {
        if (!cacheGone) {
            Cache &cache = ThisThread();
            if (FreeBlock *b = cache.heads[c]) {
                cache.heads[c] = b->next;
                --cache.counts[c];
                return b;
            }
        }
        // Always the class's full size: the block may be kept by whichever thread frees it.
        return ::operator new((c + 1) * kGrain);
    }
#endif
    return ::operator new(n);
}

// As Get, null instead of the exception.
inline void *TryGet(size_t n) noexcept {
    try {
        return Get(n);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// Gives back a block from Get(n) (or TryGet(n)), with the same n.
inline void Put(void *p, size_t n) noexcept {
    if (!p)
        return;
#ifndef SKYGLASS_SMALL_BLOCKS_OFF
    size_t c = ClassOf(n);
    if (c < kClasses && !cacheGone) {
        Cache &cache = ThisThread();
        if (cache.counts[c] < kKept) {
            auto *b = static_cast<FreeBlock *>(p);
            b->next = cache.heads[c];
            cache.heads[c] = b;
            ++cache.counts[c];
            return;
        }
    }
#endif
    ::operator delete(p);
}

} // namespace small_blocks

// A base whose objects (and its derived classes' objects) are allocated as small blocks. Deleting through a
// base pointer needs a virtual destructor, so that the block's true size comes back.
class SmallBlockObject {
  public:
    static void *operator new(size_t n) { return small_blocks::Get(n); }
    static void operator delete(void *p, size_t n) noexcept { small_blocks::Put(p, n); }
};
