#pragma once
// The storage of stars: fixed cells in slabs of 64 KiB instead of one heap block per star, so that a million
// stars cost their 24 bytes each and do not scatter the heap. A slab whose stars are all gone is given back.
#include <cstddef>

namespace starslab {
// A cell for one star; throws std::bad_alloc when no slab can be had.
void *Allocate();
// REQUIRES: `cell` came from Allocate (or is null).
void Free(void *cell) noexcept;
// Slabs held now (for tests).
size_t Slabs();
} // namespace starslab
