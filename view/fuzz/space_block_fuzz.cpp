// Fuzzing the reader of the private clipboard block: any bytes are refused (no stars) or read into stars that
// the block really holds, which write back into a block that reads the same.
#include "view/spaceformat.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<StarPoint> stars;
    if (!DecodeSpace(data, size, stars)) {
        if (!stars.empty())
            std::abort();
        return 0;
    }
    // The name, the two words and at least 24 bytes a star.
    if (size < 22 + 8 + stars.size() * 24)
        std::abort();
    ivec<StarPoint> group;
    for (const StarPoint &s : stars)
        group.Add(new StarPoint(s));
    std::vector<unsigned char> again = EncodeSpace(group);
    std::vector<StarPoint> back;
    if (!DecodeSpace(again.data(), again.size(), back) || back.size() != stars.size())
        std::abort();
    for (size_t i = 0; i < stars.size(); ++i)
        if (std::memcmp(&back[i], &stars[i], sizeof(double) * 3) != 0)
            std::abort();
    return 0;
}
