#pragma once
// For tests: files as a power cut may leave them, from an os::WriteLog. What a file held at its last flush
// survives; of the writes after it, any subset may have reached the disk, in any order of the blocks.
#include "platform/os/os.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace power_cut {

// The entries of one file (its identity), in order.
inline std::vector<os::LoggedWrite> OfFile(const std::vector<os::LoggedWrite> &all, os::Handle h) {
    uint64_t volume = 0, index = 0;
    std::vector<os::LoggedWrite> mine;
    if (!os::GetFileIdentity(h, &volume, &index))
        return mine;
    for (const os::LoggedWrite &e : all)
        if (e.volume == volume && e.index == index)
            mine.push_back(e);
    return mine;
}

// The position of the last flush in `entries`, -1 for none.
inline long LastFlush(const std::vector<os::LoggedWrite> &entries) {
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].kind == os::LoggedWrite::Flush)
            return static_cast<long>(i);
    return -1;
}

inline void ApplyOne(std::vector<uint8_t> &bytes, const os::LoggedWrite &e) {
    if (e.kind == os::LoggedWrite::SetEnd) {
        bytes.resize(static_cast<size_t>(e.at));
    } else if (e.kind == os::LoggedWrite::Write) {
        if (bytes.size() < e.at + e.bytes.size())
            bytes.resize(static_cast<size_t>(e.at + e.bytes.size()));
        std::copy(e.bytes.begin(), e.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(e.at));
    }
}

// `bytes` with the entries [from, to) that `take` chooses applied, in order.
inline std::vector<uint8_t> Apply(std::vector<uint8_t> bytes, const std::vector<os::LoggedWrite> &entries, size_t from,
                                  size_t to, const std::vector<bool> &take) {
    for (size_t i = from; i < to; ++i)
        if (take[i - from])
            ApplyOne(bytes, entries[i]);
    return bytes;
}

// The subsets tried of n writes: every prefix (none, the first, the first two, ... all), then `randoms` random
// subsets.
inline std::vector<std::vector<bool>> Subsets(size_t n, int randoms, unsigned seed) {
    std::vector<std::vector<bool>> subsets;
    for (size_t k = 0; k <= n; ++k) {
        std::vector<bool> s(n, false);
        std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k), true);
        subsets.push_back(s);
    }
    std::mt19937 random(seed);
    for (int r = 0; r < randoms && n > 1; ++r) {
        std::vector<bool> s(n);
        for (size_t i = 0; i < n; ++i)
            s[i] = random() % 2 == 0;
        subsets.push_back(s);
    }
    return subsets;
}

} // namespace power_cut
