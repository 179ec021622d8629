#pragma once
// Small heap blocks kept for reuse, so that objects made and dropped by the thousand (handle bodies, record and
// field objects) skip the heap, which is slow under Wine. A class opts in by deriving from SmallBlockObject; its
// objects (and those of classes derived from it, deleted through a virtual destructor) then come from here.
//
// Blocks are kept in a short free list per size class. Natively each thread keeps its own lists (given back to
// the heap when the thread ends); a block freed on another thread joins that thread's lists. In the Windows
// program, whose thread-local storage is emulated and costs more than the heap saves, one set of lists is shared
// under a spin lock held for a few instructions. Under AddressSanitizer every block goes straight to the heap, so
// that a use after free is still caught.
#include <atomic>
#include <cstddef>
#include <new>
#include <thread>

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
constexpr unsigned kKept = 256; // blocks kept per class (and thread); more go back to the heap

struct FreeBlock {
    FreeBlock *next;
};

// One set of lists.
struct Lists {
    FreeBlock *heads[kClasses];
    unsigned counts[kClasses];

    FreeBlock *Pop(size_t c) {
        FreeBlock *b = heads[c];
        if (b) {
            heads[c] = b->next;
            --counts[c];
        }
        return b;
    }
    bool Push(size_t c, void *p) {
        if (counts[c] >= kKept)
            return false;
        auto *b = static_cast<FreeBlock *>(p);
        b->next = heads[c];
        heads[c] = b;
        ++counts[c];
        return true;
    }
};

#ifdef _WIN32

// The shared lists and their lock; constant-initialised, never destroyed (blocks kept at exit stay kept).
inline std::atomic<bool> sharedBusy{false};
inline Lists sharedLists{};

// The lists, locked until Unlock.
inline Lists *Lock() {
    while (sharedBusy.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
    return &sharedLists;
}
inline void Unlock() { sharedBusy.store(false, std::memory_order_release); }

#else

// The calling thread's lists: null before its first block, Gone() once they have gone back to the heap (blocks
// freed after that, by the destructors of thread-local or static objects, go to the heap).
inline Lists *&ThisThread() {
    static thread_local Lists *lists = nullptr;
    return lists;
}
inline Lists *Gone() {
    static char gone;
    return reinterpret_cast<Lists *>(&gone);
}

// Gives the thread's lists back to the heap when the thread (or, for the main thread, the program) ends.
class Release {
  public:
    ~Release() {
        Lists *lists = ThisThread();
        if (lists && lists != Gone()) {
            for (size_t c = 0; c < kClasses; ++c)
                while (FreeBlock *b = lists->Pop(c))
                    ::operator delete(b);
            delete lists;
        }
        ThisThread() = Gone();
    }
    void Arm() {}
};

// The thread's first lists.
[[gnu::noinline]] inline Lists *MakeLists() {
    static thread_local Release release;
    release.Arm();
    return ThisThread() = new Lists();
}

// The lists until Unlock (the thread's own: nothing to lock); null once they have gone.
inline Lists *Lock() {
    Lists *lists = ThisThread();
    if (!lists)
        return MakeLists();
    return lists == Gone() ? nullptr : lists;
}
inline void Unlock() {}

#endif

// The size class of n bytes, kClasses when too big to keep.
constexpr size_t ClassOf(size_t n) { return n == 0 ? 0 : (n - 1) / kGrain < kClasses ? (n - 1) / kGrain : kClasses; }

// A block of at least n bytes; throws std::bad_alloc as operator new does.
inline void *Get(size_t n) {
#ifndef SKYGLASS_SMALL_BLOCKS_OFF
    size_t c = ClassOf(n);
    if (c < kClasses) {
        FreeBlock *b = nullptr;
        if (Lists *lists = Lock()) {
            b = lists->Pop(c);
            Unlock();
        }
        if (b)
            return b;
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
        if (Lists *lists = Lock()) {
            bool kept = lists->Push(c, p);
            Unlock();
            if (kept)
                return;
        }
#else
    (void)n;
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
