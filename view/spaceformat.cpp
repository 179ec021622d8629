/*
 * Turns stars into text or a binary block, reads such a block back, and picks one paste kind from
 * a bit mask. Numbers pass through byte helpers that shift values instead of copying memory, so
 * the block's byte order does not depend on the machine. Decoding checks the whole block against
 * its size before it reads a record.
 */
#include "view/spaceformat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
constexpr size_t NameBytes = 22; // the name and its NUL
constexpr uint32_t RecordBytes = 24;

void PutU32(std::vector<unsigned char> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t GetU32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutDouble(std::vector<unsigned char> &out, double d) {
    uint64_t v;
    // Copies the bit pattern, so every double survives the round trip exactly; a cast would
    // convert the value.
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

double GetDouble(const unsigned char *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
} // namespace

std::string StarsAsText(vec<StarPoint *> &stars) {
    std::string text;
    char line[400];
    for (StarPoint *p : stars) {
        std::snprintf(line, sizeof line, "%01.2f\t%01.2f\t%01.2f\r\n", p->x, p->y, p->z);
        text += line;
    }
    return text;
}

std::vector<unsigned char> EncodeSpace(vec<StarPoint *> &stars) {
    std::vector<unsigned char> out(SpaceFormatName, SpaceFormatName + NameBytes);
    PutU32(out, RecordBytes);
    PutU32(out, static_cast<uint32_t>(stars.Count()));
    for (StarPoint *p : stars) {
        PutDouble(out, p->x);
        PutDouble(out, p->y);
        PutDouble(out, p->z);
    }
    return out;
}

bool DecodeSpace(const unsigned char *data, size_t size, std::vector<StarPoint> &out) {
    out.clear();
    // The size test must precede the comparison and the header reads, and it keeps the subtraction
    // for `room` from wrapping below zero.
    if (!data || size < NameBytes + 8 || std::memcmp(data, SpaceFormatName, NameBytes) != 0)
        return false;
    const uint32_t recordSize = GetU32(data + NameBytes);
    const uint32_t count = GetU32(data + NameBytes + 4);
    const size_t room = size - (NameBytes + 8);
    // Multiplied in 64 bits, since a 32-bit product could wrap and pass. This also bounds `count`
    // by the bytes present before memory is reserved for it.
    if (recordSize < RecordBytes || static_cast<uint64_t>(count) * recordSize > room)
        return false;
    out.reserve(count);
    const unsigned char *record = data + NameBytes + 8;
    for (uint32_t i = 0; i < count; ++i, record += recordSize)
        out.push_back(StarPoint{GetDouble(record), GetDouble(record + 8), GetDouble(record + 16)});
    return true;
}

unsigned ChoosePasteKind(unsigned request, unsigned available) {
    if (request == 0) {
        for (unsigned kind : {PasteSpace, PastePicture, PasteText})
            if (available & kind)
                return kind;
        return 0;
    }
    // Accepts one kind only: request 3 shares bits with a mask of 3 but names two kinds, so it
    // gives 0.
    const bool known = request == PasteText || request == PastePicture || request == PasteSpace;
    return known && (available & request) ? request : 0;
}
