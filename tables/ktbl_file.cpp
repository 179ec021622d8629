/*
 * Converts between a table's descriptors and the header at the front of its table file.
 * PrepareTableStructure checks a caller's descriptors and copies them into a TableStructure,
 * WriteTableFile lays that structure out in the file, and ReadTableFile parses a file back into a
 * TableStructure with the positions of its information block and records. Preparing and reading
 * share the same field, link and index checks. Directory offsets count from byte 256, just after
 * the signature, so 256 is added to get a file position. The writer does not check descriptors
 * itself, so a new structure must be prepared first.
 */
#include "tables/ktbl_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

constexpr uint32_t kOk = 0;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kBad = ktbl::kErrorTableFormat;

// Length of a NUL-terminated name within its field, or -1 when the field holds no NUL.
int NameLength(const char *name, size_t field) {
    // The search stops at the end of the field, so an unterminated name is reported as -1 instead
    // of being read past its end.
    const void *nul = std::memchr(name, 0, field);
    return nul ? static_cast<int>(static_cast<const char *>(nul) - name) : -1;
}

// Names compare ignoring letter case.
std::string Folded(const char *name) {
    std::string s(name);
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The kind and the name are not looked at here; the callers check those, because the rules differ
// between kinds.
bool ValidLink(const KTBL_LinkFileDesc &l) {
    return l.twelve == 12 && l.one == 1 && l.restSize == 268 && (l.flags & ~ktbl::kLinkRelative) == 0;
}

// A key names its field by zero-based position among the field descriptors, not by field id, so
// with 3 fields the values 0 to 2 pass.
bool ValidKeyField(const KTBL_IndexField &k, uint32_t fieldCount) {
    return k.size == ktbl::kIndexFieldSize && k.field < fieldCount &&
           (k.flags & ~(ktbl::kKeyDescending | ktbl::kKeyIgnoreCase)) == 0;
}

// Two keys give 148 + 24 = 172. The sum is 64-bit because a huge count would wrap in 32 bits:
// 357913942 keys would come out as 156 and could match a small descriptor.
uint64_t IndexDescSize(uint32_t keyCount) {
    return ktbl::kIndexDescBaseSize + uint64_t(ktbl::kIndexFieldSize) * keyCount;
}

// The checks an index descriptor must pass in both the writer and the reader. REQUIRES: the descriptor readable
// for 148 + 12 n bytes when its size says so (checked first).
bool ValidIndexDesc(const KTBL_IndexDesc &d, uint32_t fieldCount, uint32_t link) {
    // A name length below 1 covers both an empty name (0) and one without a NUL (-1). The size
    // must equal the computed size exactly, which makes the key loop below stay inside the
    // descriptor.
    if (d.id == 0 || d.id > ktbl::kMaxId || d.count == 0 || d.count > fieldCount || d.link != link ||
        (d.flags & ~ktbl::kIndexUnique) != 0 || NameLength(d.name, sizeof d.name) < 1 ||
        d.size != IndexDescSize(d.count))
        return false;
    for (uint32_t i = 0; i < d.count; ++i)
        if (!ValidKeyField(d.fields[i], fieldCount))
            return false;
    return true;
}

// Ids and names (ignoring case) must not repeat among the field descriptors.
bool FieldsUnique(const std::vector<DescriptorBytes> &fields) {
    // A failed insert means a repeat, so "Name" and "NAME" clash. Folded reads up to the NUL, so
    // the descriptors must have passed IsValidFieldDesc before this is called.
    std::set<uint32_t> ids;
    std::set<std::string> names;
    for (const auto &f : fields)
        if (!ids.insert(f.Field().id).second || !names.insert(Folded(f.Field().name)).second)
            return false;
    return true;
}

// A byte range [begin, end) of the file.
struct Extent {
    uint64_t begin, end;
    // The end is exclusive, so areas that merely touch, such as [0, 280) and [280, 408), do not
    // overlap.
    bool Overlaps(const Extent &o) const { return begin < o.end && o.begin < end; }
};

// A short read gives false and may leave the value partly overwritten, so it must not be used
// then.
template <class T> bool ReadExactly(TableFileStream &file, T *value) {
    return file.Read(value, sizeof *value) == sizeof *value;
}

} // namespace

// The buffer is zero-filled up to the minimum, so a short descriptor can be viewed as the full
// structure, while the recorded size stays that of the source. The source must be readable for
// that many bytes.
DescriptorBytes::DescriptorBytes(const void *source, uint32_t size, uint32_t minimum)
    : bytes(std::max(size, minimum), 0), size(size) {
    std::memcpy(bytes.data(), source, size);
}

// Gives the position in the link list, which is what an index descriptor's link value refers to,
// or -1 when there is no index file.
int TableStructure::IndexFileLink() const {
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].kind == ktbl::kLinkIndexFile)
            return static_cast<int>(i);
    return -1;
}

// The pointers lead into the structure passed in, so it must outlive them, and they must be
// rebuilt after its lists change.
void DescriptorPointers::Point(const TableStructure &s) {
    fields.clear();
    links.clear();
    indexes.clear();
    for (const auto &f : s.fields)
        fields.push_back(&f.Field());
    for (const auto &l : s.links)
        links.push_back(&l);
    for (const auto &x : s.indexes)
        indexes.push_back(&x.Index());
}

// The length of an untyped field is not validated and may be 0, so the total can be 0 even with
// fields present; both callers here refuse that. The 64-bit sum keeps large lengths from wrapping
// round to a small total.
uint64_t TableStructure::RecordLength() const {
    uint64_t r = 0;
    for (const auto &f : fields)
        r += f.Field().length;
    return r;
}

// The zeroed name and the relative flag are what PrepareTableStructure demands of a table file
// link.
KTBL_LinkFileDesc DefaultTableFileLink() {
    KTBL_LinkFileDesc l;
    std::memset(&l, 0, sizeof l);
    l.twelve = 12;
    l.one = 1;
    l.flags = ktbl::kLinkRelative;
    l.restSize = 268;
    l.kind = ktbl::kLinkTableFile;
    return l;
}

// Reads the descriptor as a full structure, so a short one has to be padded first, as
// DescriptorBytes does. The size, id and name rules hold for each type; the rest depends on the
// type.
bool IsValidFieldDesc(const KTBL_FieldDesc &d) {
    if (d.size < ktbl::kFieldDescMinSize || d.id == 0 || d.id > ktbl::kMaxId)
        return false;
    int name = NameLength(d.name, sizeof d.name);
    if (name < 1 || name > 127)
        return false;
    using namespace ktbl;
    switch (d.type) {
    case kUntyped:
        // Length and options are accepted as they are for an untyped field.
        return true;
    case kText:
        return d.size == kFieldDescSize && d.length >= 1 && d.length <= kMaxTextLength &&
               (d.options & ~kTextMultiline) == 0;
    // Integers take 1, 2 or 4 bytes; other numbers take 4, 8 or 10 and cannot be unsigned. A
    // length of 8 therefore passes without the integer option and fails with it.
    case kNumber: {
        if (d.size != kFieldDescSize || (d.options & ~(kNumberInteger | kNumberUnsigned)) != 0)
            return false;
        if (d.options & kNumberInteger)
            return d.length == 1 || d.length == 2 || d.length == 4;
        return (d.options & kNumberUnsigned) == 0 && (d.length == 4 || d.length == 8 || d.length == 10);
    }
    case kBoolean:
        return d.size == kFieldDescSize && d.length == 1 && (d.options & ~kBooleanDefaultTrue) == 0;
    case kBinary:
        // Unlike text, numbers and booleans, a binary field may have a descriptor shorter or
        // longer than the standard size.
        return d.length >= 1 && d.length <= kMaxBinaryLength;
    default:
        return false;
    }
}

// Copies the descriptors, so the caller's arrays are not needed afterwards. On failure the output
// may hold part of the structure and must not be used.
uint32_t PrepareTableStructure(const KTBL_FieldDesc *const *fields, uint32_t fieldCount,
                               const KTBL_LinkFileDesc *const *links, uint32_t linkCount,
                               const KTBL_IndexDesc *const *indexes, uint32_t indexCount, TableStructure *out) {
    *out = TableStructure();
    // A null array is accepted as long as its count is 0.
    if ((fieldCount && !fields) || (linkCount && !links) || (indexCount && !indexes))
        return kInvalidParameter;
    for (uint32_t i = 0; i < fieldCount; ++i) {
        // The size is checked before more than the fixed part of the descriptor is read.
        if (!fields[i] || fields[i]->size < ktbl::kFieldDescMinSize ||
            (fields[i]->size < ktbl::kFieldDescSize && fields[i]->type != ktbl::kUntyped &&
             fields[i]->type != ktbl::kBinary))
            return kInvalidParameter;
        // The copy is made before the full check, because the check may read beyond a short
        // descriptor and needs the zero padding.
        out->fields.emplace_back(fields[i], fields[i]->size, ktbl::kFieldDescSize);
        if (!IsValidFieldDesc(out->fields.back().Field()))
            return kInvalidParameter;
    }
    if (!FieldsUnique(out->fields))
        return kInvalidParameter;
    // No fields, or a record of no bytes, could hold nothing and cannot be counted.
    if (out->RecordLength() == 0)
        return kInvalidParameter;

    bool hasTableLink = false;
    int indexLink = -1;
    for (uint32_t i = 0; i < linkCount; ++i) {
        const KTBL_LinkFileDesc *l = links[i];
        if (!l || !ValidLink(*l))
            return kInvalidParameter;
        // The table file link may only come first, must be relative and must have no name, so
        // there can be at most one.
        if (l->kind == ktbl::kLinkTableFile) {
            if (i != 0 || !(l->flags & ktbl::kLinkRelative) || l->name[0] != 0)
                return kInvalidParameter;
            hasTableLink = true;
        } else if (l->kind == ktbl::kLinkIndexFile) {
            // One index file at most, and its name must be non-empty and end within its field.
            if (indexLink >= 0 || l->name[0] == 0 || NameLength(l->name, sizeof l->name) < 0)
                return kInvalidParameter;
            indexLink = static_cast<int>(i);
        } else {
            return kInvalidParameter;
        }
        out->links.push_back(*l);
    }
    if (indexCount && linkCount == 0)
        return kInvalidParameter;

    std::set<uint32_t> ids;
    std::set<std::string> names;
    for (uint32_t i = 0; i < indexCount; ++i) {
        const KTBL_IndexDesc *d = indexes[i];
        // The order matters: the count is bounded, then the size is matched to it, and only then
        // does ValidIndexDesc walk the key entries. Each index must refer to the one index file
        // link.
        if (!d || d->count == 0 || d->count > fieldCount || d->size != IndexDescSize(d->count) ||
            d->link >= linkCount || static_cast<int>(d->link) != indexLink || !ValidIndexDesc(*d, fieldCount, d->link))
            return kInvalidParameter;
        // The same field may not appear twice in one index key.
        std::set<uint32_t> keyFields;
        for (uint32_t k = 0; k < d->count; ++k)
            if (!keyFields.insert(d->fields[k].field).second)
                return kInvalidParameter;
        if (!ids.insert(d->id).second || !names.insert(Folded(d->name)).second)
            return kInvalidParameter;
        out->indexes.emplace_back(d, d->size, ktbl::kIndexDescBaseSize);
    }

    // An index file link without indexes is dropped along with any table file link, because
    // ReadTableFile refuses a file that has such a link and no indexes.
    if (indexLink >= 0 && indexCount == 0) {
        out->links.clear();
    } else if (indexCount && !hasTableLink) {
        // Inserting the table file link in front moves the index file link from position 0 to 1,
        // so each index's link value goes up by one too. The change is made in the copies, not in
        // the caller's descriptors.
        out->links.insert(out->links.begin(), DefaultTableFileLink());
        for (auto &index : out->indexes)
            ++const_cast<KTBL_IndexDesc &>(index.Index()).link;
    }
    return kOk;
}

// Expects a structure that passed the checks. A failed write leaves the file partly written and
// the records position unset.
bool WriteTableFile(TableFileStream &file, const KTBL_TableInfo &info, const TableStructure &structure,
                    uint64_t *recordsPosition) {
    uint64_t fieldBytes = 0, indexBytes = 0;
    for (const auto &f : structure.fields)
        fieldBytes += f.Size();
    for (const auto &x : structure.indexes)
        indexBytes += x.Size();
    // Each area is an 8-byte header followed by its descriptors. With 400 bytes of fields and no
    // links or indexes, the links land at offset 560, the indexes at 568 and the records at 576,
    // which is file position 832.
    uint64_t linkOffset = 152 + fieldBytes + 8;
    uint64_t indexOffset = linkOffset + uint64_t(ktbl::kLinkFileDescSize) * structure.links.size() + 8;
    uint64_t recordOffset = indexOffset + indexBytes + 8;
    // The directory holds 32-bit offsets.
    if (recordOffset > 0xFFFFFFFFu)
        return false;

    // 256 bytes of signature and 24 of directory; whatever is not filled in below goes out as
    // zeros.
    uint8_t head[280] = {};
    auto *sig = reinterpret_cast<KTBL_Signature *>(head);
    std::memcpy(sig->maker, ktbl::kMakerTag, sizeof ktbl::kMakerTag);
    std::memcpy(sig->format, ktbl::kTableFormatName, sizeof ktbl::kTableFormatName);
    std::memcpy(sig->creator, ktbl::kCreatorName, sizeof ktbl::kCreatorName);
    sig->size = ktbl::kSignatureSize;
    auto *dir = reinterpret_cast<KTBL_Directory *>(head + 256);
    dir->size = ktbl::kDirectorySize;
    dir->infoOffset = 24;
    dir->fieldsOffset = 152;
    dir->linksOffset = static_cast<uint32_t>(linkOffset);
    dir->indexesOffset = static_cast<uint32_t>(indexOffset);
    dir->recordsOffset = static_cast<uint32_t>(recordOffset);

    // From here on the writes follow one another without seeking, so their order (information
    // block, fields, links, indexes) must match the offsets computed above.
    if (!file.SeekTo(0) || file.Write(head, sizeof head) != sizeof head ||
        file.Write(&info, sizeof info) != sizeof info)
        return false;
    // An area with no entries still gets its header, since the reader looks for one at each area's
    // offset.
    auto writeArea = [&](uint32_t count) {
        KTBL_AreaHeader h = {count, ktbl::kAreaHeaderSize};
        return file.Write(&h, sizeof h) == sizeof h;
    };
    if (!writeArea(static_cast<uint32_t>(structure.fields.size())))
        return false;
    for (const auto &f : structure.fields)
        if (file.Write(f.Bytes(), f.Size()) != f.Size())
            return false;
    if (!writeArea(static_cast<uint32_t>(structure.links.size())))
        return false;
    for (const auto &l : structure.links)
        if (file.Write(&l, sizeof l) != sizeof l)
            return false;
    if (!writeArea(static_cast<uint32_t>(structure.indexes.size())))
        return false;
    for (const auto &x : structure.indexes)
        if (file.Write(x.Bytes(), x.Size()) != x.Size())
            return false;
    *recordsPosition = 256 + recordOffset;
    return true;
}

// Treats each size, count and offset in the file as unverified. The result is usable only when kOk
// is returned; on failure it may be partly filled.
uint32_t ReadTableFile(TableFileStream &file, TableLayout *out) {
    *out = TableLayout();
    int64_t fileSize = file.Size();
    if (fileSize < 0)
        return kBad;
    // A descriptor may claim any size; no more than the file holds is ever read or allocated.
    auto fits = [&](uint64_t bytes) {
        // A position past the end counts as nothing left, where a plain subtraction would wrap to
        // a huge number. At position 900 of a 1000-byte file, 100 bytes fit and 101 do not.
        int64_t here = file.Position();
        return here >= 0 && bytes <= static_cast<uint64_t>(fileSize) - std::min<uint64_t>(here, fileSize);
    };

    // 1-4: the signature.
    uint8_t head[280];
    if (!file.SeekTo(0) || file.Read(head, sizeof head) != sizeof head)
        return kBad;
    const auto *sig = reinterpret_cast<const KTBL_Signature *>(head);
    // The creator name is not compared, so a file with a different one is still accepted.
    if (std::memcmp(sig->maker, ktbl::kMakerTag, sizeof ktbl::kMakerTag) != 0 ||
        std::memcmp(sig->format, ktbl::kTableFormatName, sizeof ktbl::kTableFormatName) != 0 ||
        sig->size != ktbl::kSignatureSize)
        return kBad;
    // 5-6: the directory.
    const auto *dir = reinterpret_cast<const KTBL_Directory *>(head + 256);
    if (dir->size < ktbl::kDirectorySize)
        return kBad;
    // The 64-bit sums keep an offset near 4 GiB from wrapping back into the header.
    uint64_t infoPos = 256ull + dir->infoOffset, recordsPos = 256ull + dir->recordsOffset;
    uint64_t fieldsPos = 256ull + dir->fieldsOffset, linksPos = 256ull + dir->linksOffset;
    uint64_t indexesPos = 256ull + dir->indexesOffset;

    // 7: the information block.
    if (!file.SeekTo(infoPos) || !ReadExactly(file, &out->info) || out->info.size < ktbl::kInfoSize)
        return kBad;
    for (uint32_t w : out->info.mustBeZero)
        if (w != 0)
            return kBad;

    // 8-10: the fields.
    KTBL_AreaHeader area;
    // At least one field is required, whereas the link and index areas may be empty.
    if (!file.SeekTo(fieldsPos) || !ReadExactly(file, &area) || area.count < 1 || area.count > ktbl::kMaxId ||
        area.headerSize < ktbl::kAreaHeaderSize || fieldsPos >= recordsPos)
        return kBad;
    if (!file.SeekTo(fieldsPos + area.headerSize))
        return kBad;
    auto &structure = out->structure;
    for (uint32_t i = 0; i < area.count; ++i) {
        uint8_t fixed[ktbl::kFieldDescMinSize];
        if (file.Read(fixed, sizeof fixed) != sizeof fixed)
            return kBad;
        uint32_t size;
        std::memcpy(&size, fixed, sizeof size);
        // The minimum is tested first, or the subtraction would wrap for a smaller size.
        if (size < ktbl::kFieldDescMinSize || !fits(size - ktbl::kFieldDescMinSize))
            return kBad;
        std::vector<uint8_t> whole(fixed, fixed + sizeof fixed);
        whole.resize(size);
        uint32_t rest = size - ktbl::kFieldDescMinSize;
        if (rest && file.Read(whole.data() + sizeof fixed, rest) != rest)
            return kBad;
        structure.fields.emplace_back(whole.data(), size, ktbl::kFieldDescSize);
        if (!IsValidFieldDesc(structure.fields.back().Field()))
            return kBad;
        // Fields that run into the record area cannot all be valid; stop before reading on.
        int64_t here = file.Position();
        if (here < 0 || static_cast<uint64_t>(here) > recordsPos)
            return kBad;
    }
    // Taken before the next seek moves the position; the overlap check at the end needs to know
    // where each area really stopped.
    int64_t fieldsEnd = file.Position();
    if (!FieldsUnique(structure.fields))
        return kBad;
    // A record length of 0 would make the record count meaningless.
    if (structure.RecordLength() == 0)
        return kBad;

    // 11: the links.
    if (!file.SeekTo(linksPos) || !ReadExactly(file, &area))
        return kBad;
    int indexLink = -1;
    if (area.count != 0) {
        if (!file.SeekTo(linksPos + area.headerSize))
            return kBad;
        for (uint32_t i = 0; i < area.count; ++i) {
            KTBL_LinkFileDesc l;
            // The link count has no limit of its own, but each entry must be read in full, so an
            // inflated count fails at the end of the file.
            if (!ReadExactly(file, &l) || !ValidLink(l))
                return kBad;
            if (l.kind == ktbl::kLinkIndexFile) {
                if (indexLink >= 0 || l.name[0] == 0)
                    return kBad;
                indexLink = static_cast<int>(i);
            }
            l.name[sizeof l.name - 1] = 0; // later users read the name as a string
            structure.links.push_back(l);
        }
    }
    int64_t linksEnd = file.Position();

    // 12: the indexes.
    uint32_t fieldCount = static_cast<uint32_t>(structure.fields.size());
    if (!file.SeekTo(indexesPos) || !ReadExactly(file, &area))
        return kBad;
    // Indexes and the index file link must appear together or not at all.
    if (area.count == 0 ? indexLink >= 0 : (area.count > ktbl::kMaxId || indexLink < 0))
        return kBad;
    for (uint32_t i = 0; i < area.count; ++i) {
        uint32_t size;
        // The 4 bytes of the size are already read, so the remaining size - 4 must fit in the file
        // before the buffer is allocated.
        if (!ReadExactly(file, &size) || size < ktbl::kIndexDescBaseSize || !fits(size - 4))
            return kBad;
        std::vector<uint8_t> whole(size);
        std::memcpy(whole.data(), &size, sizeof size);
        if (file.Read(whole.data() + 4, size - 4) != size - 4)
            return kBad;
        DescriptorBytes d(whole.data(), size, ktbl::kIndexDescBaseSize);
        const KTBL_IndexDesc &x = d.Index();
        // The size is checked against n before any key entry is looked at.
        if (x.count == 0 || x.count > fieldCount || x.size != IndexDescSize(x.count) ||
            !ValidIndexDesc(x, fieldCount, static_cast<uint32_t>(indexLink)))
            return kBad;
        structure.indexes.push_back(std::move(d));
    }
    int64_t indexesEnd = file.Position();

    // The engine writes the stamp in the information block and rows in the record area: an area that overlaps
    // another, or a record area beyond the end of the file, would have those writes destroy the headers or
    // grow the file by gigabytes. The writer packs the areas back to back, so no file it wrote is refused.
    if (fieldsEnd < 0 || linksEnd < 0 || indexesEnd < 0 || recordsPos > static_cast<uint64_t>(fileSize))
        return kBad;
    // The record area is taken to run without end, so an area placed after its start counts as an
    // overlap and the records must come last. They may start exactly at the end of the file, as in
    // a table without rows.
    const Extent extents[] = {{0, sizeof head},
                              {infoPos, infoPos + ktbl::kInfoSize},
                              {fieldsPos, static_cast<uint64_t>(fieldsEnd)},
                              {linksPos, static_cast<uint64_t>(linksEnd)},
                              {indexesPos, static_cast<uint64_t>(indexesEnd)},
                              {recordsPos, UINT64_MAX}};
    for (size_t i = 0; i < sizeof extents / sizeof extents[0]; ++i)
        for (size_t j = i + 1; j < sizeof extents / sizeof extents[0]; ++j)
            if (extents[i].Overlaps(extents[j]))
                return kBad;

    // Set last, once the areas are known not to overlap. Both are positions from the start of the
    // file, with the 256 already added.
    out->infoPosition = infoPos;
    out->recordsPosition = recordsPos;
    return kOk;
}
