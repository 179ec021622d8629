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

// One thread's lists.
struct Cache {
    FreeBlock *heads[kClasses];
    unsigned counts[kClasses];
};

// The calling thread's lists: null before its first block, Gone() once they have gone back to the heap (blocks
// freed after that, by the destructors of thread-local or static objects, go to the heap). A plain pointer, so
// that each use is one thread-local access (Wine's thread-local storage is slow).
inline Cache *&ThisThread() {
    static thread_local Cache *cache = nullptr;
    return cache;
}
inline Cache *Gone() {
    static char gone;
    return reinterpret_cast<Cache *>(&gone);
}

// Gives the thread's lists back to the heap when the thread (or, for the main thread, the program) ends.
class Release {
  public:
    ~Release() {
        Cache *cache = ThisThread();
        if (cache && cache != Gone()) {
            for (FreeBlock *head : cache->heads)
                while (FreeBlock *b = head) {
                    head = b->next;
                    ::operator delete(b);
                }
            delete cache;
        }
        ThisThread() = Gone();
    }
    void Arm() {}
};

// The thread's lists, made on first use; null once they have gone.
inline Cache *Lists() {
    Cache *cache = ThisThread();
    if (cache == Gone())
        return nullptr;
    if (!cache) {
        static thread_local Release release;
        release.Arm();
        cache = ThisThread() = new Cache();
    }
    return cache;
}

// The size class of n bytes, kClasses when too big to keep.
constexpr size_t ClassOf(size_t n) { return n == 0 ? 0 : (n - 1) / kGrain < kClasses ? (n - 1) / kGrain : kClasses; }

// A block of at least n bytes; throws std::bad_alloc as operator new does.
inline void *Get(size_t n) {
#ifndef SKYGLASS_SMALL_BLOCKS_OFF
    size_t c = ClassOf(n);
    if (c < kClasses) {
        if (Cache *cache = Lists())
            if (FreeBlock *b = cache->heads[c]) {
                cache->heads[c] = b->next;
                --cache->counts[c];
                return b;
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
    if (c < kClasses)
        if (Cache *cache = Lists())
            if (cache->counts[c] < kKept) {
                auto *b = static_cast<FreeBlock *>(p);
                b->next = cache->heads[c];
                cache->heads[c] = b;
                ++cache->counts[c];
                return;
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
