#pragma once
// The virtual slot a member function occupies, read from its pointer-to-member under the build's C++ ABI (the
// Itanium ABI of g++ on both targets): a pointer to a virtual member holds 1 + the slot's byte offset in the
// virtual table.
#include <cstdint>
#include <cstring>

template <class F> int VirtualSlot(F member) {
    static_assert(sizeof(F) == 2 * sizeof(std::uintptr_t), "an Itanium pointer to member function");
    std::uintptr_t words[2];
    std::memcpy(words, &member, sizeof words);
    if ((words[0] & 1) == 0)
        return -1; // not virtual
    return static_cast<int>((words[0] - 1) / sizeof(void *));
}

// Member functions receive `this` in ECX on 32-bit Windows, as the first argument elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define SKYGLASS_THISCALL __attribute__((thiscall))
#else
#define SKYGLASS_THISCALL
#endif

// Calls the function in virtual slot `slot` of `object`'s own virtual table. References travel as pointers.
template <class R, class C, class... A> R CallSlot(C &object, int slot, A... args) {
    using Function = R(SKYGLASS_THISCALL *)(C *, A...);
    void **table = *reinterpret_cast<void ***>(&object);
    return reinterpret_cast<Function>(table[slot])(&object, args...);
}
