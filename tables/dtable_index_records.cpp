/*
 * Turns positions in an index, or in a range of it, into records of the table and back, and finds
 * the same index or range again in another table. A collection asks its index for the record
 * number at a position. The record it makes keeps both, looks a missing one up when needed and
 * forgets its position after a store. A range searches the whole index's tree but compares fewer
 * key fields, steered by two members, `selector` and `full`, that a search sets and puts back, so
 * one range object's searches share state. Locators save a definition, and for a range its limit
 * keys, and match them against the other table. Moves compute a target position first and fetch
 * the record afterwards.
 */
#include "tables/dtable_index_records.h"

#include "foundation/shared_body.h"
#include "foundation/text.h"
#include "tables/dtable_indexes.h"
#include "tables/index_fields.h"

#include <algorithm>
#include <cstring>

using Index = DTable::IndexesCollection::Index;
using IndexRange = DTable::IndexesCollection::IndexRange;

// --- the index's records collection ---

Index::RecordsCollection::RecordsCollection(Index *index) : DTable::RecordsCollection(index->Owner()), index(index) {}

uint32_t Index::RecordsCollection::Count() { return index->ItemCount(); }

iref<Table::Record> Index::RecordsCollection::Insert(uint32_t position) {
    if (position != ktbl::kAppendNumber)
        return iref<Table::Record>();
    return DTable::RecordsCollection::Insert(position);
}

// The record is first converted to the table's own collection to get its record number, and that
// number is then looked up in the index. The result is empty when the index does not hold the
// number.
iref<Table::Record> Index::RecordsCollection::Convert(Table::Record *record) {
    iref<Table::Record> physical = Owner()->Records()->Convert(record);
    if (!physical)
        return iref<Table::Record>();
    // The lookup is virtual: on a range it yields the position within the range, which is also
    // what that range's Item expects.
    int64_t p = index->PositionOfItem(static_cast<DTable::Record *>(physical.Get())->Number());
    // 0xFFFFFFFF is kUnknown in the records, so the largest position accepted is one less.
    if (p <= 0 || p > int64_t(0xFFFFFFFE))
        return iref<Table::Record>();
    return Item(static_cast<uint32_t>(p));
}

iref<RecordsLocator> Index::RecordsCollection::Locator() { return iref<RecordsLocator>(new IndexLocator(*index)); }

iref<Table::Record> Index::RecordsCollection::MakeRecord(uint32_t position, bool isNew) {
    return MakeShared<Table::Record, Index::Record>(this, position, index->WalkItemAt(position), isNew);
}

bool Index::RecordsCollection::Erase(DTable::Record *record) { return index->Collection()->RemoveAll(record); }

// --- a record reached through an index ---

Index::Record::Record(RecordsCollection *collection, uint32_t position, uint32_t number, bool isNew)
    : DTable::Record(collection, number, isNew), index(collection->OfIndex()), position(position) {}

// Looks the position up once and keeps it. A new record, or one without a number, has no place in
// the tree, and a failed lookup leaves `position` as it was, so the next call tries again.
uint32_t Index::Record::IndexPosition() {
    if (position == kUnknown || position == 0) {
        // TreePositionOfItem rather than PositionOfItem: on a range the latter counts from the
        // range's start, while `position` counts from the index's.
        int64_t p = isNew || number == kx::kNoItem ? -1 : index->TreePositionOfItem(number);
        if (p > 0)
            position = static_cast<uint32_t>(p);
    }
    return position;
}

bool Index::Record::Read() {
    if (!DTable::Record::Read())
        return false;
    if (!isNew && position != kUnknown && number != kx::kNoItem)
        index->WalkRow(position, number, buffer.Data());
    return true;
}

// Position and number can each be derived from the other. The position is looked up first, then a
// missing number is taken from the item there; with neither, there is no row to seek to.
bool Index::Record::Seek() {
    if (position == kUnknown)
        IndexPosition();
    if (number == kx::kNoItem && position != kUnknown)
        number = index->Index::ItemAt(position);
    if (number == kx::kNoItem)
        return false;
    return DTable::Record::Seek();
}

bool Index::Record::Store() {
    if (!DTable::Record::Store())
        return false;
    position = kUnknown;
    return true;
}

uint32_t Index::Record::Position() { return IndexPosition(); }

// --- ranges ---

namespace {
// The cast is unchecked, so a limit must be a DTable::Record.
iref<Table::Record> LimitCopy(Table::Record *record) {
    return iref<Table::Record>(new DTable::Record(*static_cast<DTable::Record *>(record)));
}
} // namespace

IndexRange::IndexRange(const Index &of, Table::Record *lowRecord, uint32_t lowCount, Table::Record *highRecord,
                       uint32_t highCount)
    : Index(of), low{LimitCopy(lowRecord), lowCount}, high{LimitCopy(highRecord), highCount} {
    // Replaces the collection for the whole index with one that counts and numbers records from
    // the range's start.
    SetOrdered(new IndexRange::RecordsCollection(this));
}

// With a low limit of 1 field, a high limit of 2 and 3 requested, the result is 1 for selector 1,
// 2 for selector 0, and 3 while `full` is set.
uint32_t IndexRange::ComparedFields(uint32_t fields) {
    return full ? fields : std::min(fields, selector ? low.fields : high.fields);
}

bool IndexRange::Contains(Table::Record *record) {
    uint8_t saved = selector;
    selector = 1;
    bool in = CompareRecords(low.record.Get(), record, low.fields) <= 0 &&
              CompareRecords(record, high.record.Get(), high.fields) <= 0;
    selector = saved;
    return in;
}

// For keys 2, 5, 5, 7 and limit 5, the leftmost search ends at lo = 1 and returns 1; the other
// ends at lo = 3 and returns 2.
int64_t IndexRange::Bound(const Limit &limit, bool leftmost) {
    // A binary search over positions with the limit's comparison: it does not depend on how a run of equal
    // leading fields is spread over the pages.
    uint8_t saved = selector;
    // The limit is recognized by its address, so callers must pass the member `low` or `high`
    // itself; a copy of `low` would select the high limit's field count.
    selector = &limit == &low ? 1 : 0;
    uint64_t n = ItemCount(), lo = 0, hi = n;
    auto order = [this, &limit](uint64_t p) {
        iref<Table::Record> r = RecordOf(Index::ItemAt(static_cast<uint32_t>(p + 1)));
        return CompareRecords(r.Get(), limit.record.Get(), limit.fields);
    };
    int64_t result = -1;
    try {
        // leftmost: the first position not below the limit; else the first position above it, minus one.
        while (lo < hi) {
            uint64_t mid = lo + (hi - lo) / 2;
            int c = order(mid);
            if (c < 0 || (!leftmost && c == 0))
                lo = mid + 1;
            else
                hi = mid;
        }
        int64_t p = leftmost ? int64_t(lo) : int64_t(lo) - 1;
        // The search only finds where the limit would stand, so the item there must still be
        // compared. With keys 2, 5, 5, 7 and limit 6 it stops at 7, which differs, and the result
        // stays -1. An empty index fails the range test before any item is read.
        if (p >= 0 && uint64_t(p) < n && order(uint64_t(p)) == 0)
            result = p;
    } catch (...) {
        selector = saved;
        throw;
    }
    selector = saved;
    return result;
}

int64_t IndexRange::Start() {
    RootRef ref(this, false);
    int64_t s = Bound(low, true);
    return s < 0 ? -1 : s + 1;
}

// Both bounds are searched under one root reference. They are 0-based and inclusive: 1 and 2 give
// 2 items.
uint32_t IndexRange::RangeCount() {
    RootRef ref(this, false);
    int64_t s = Bound(low, true);
    int64_t e = Bound(high, false);
    if (s < 0 || e < 0 || e < s)
        return 0;
    return static_cast<uint32_t>(e - s + 1);
}

// Sets `full` so that every key field counts; the limits' few fields could not tell apart records
// that share them. It must be cleared on a throw too, or later bound searches would compare more
// fields than their limit has.
int64_t IndexRange::TreePositionOfItem(uint32_t item) {
    full = true;
    int64_t p;
    try {
        p = Index::PositionOfItem(item);
    } catch (...) {
        full = false;
        throw;
    }
    full = false;
    return p;
}

int64_t IndexRange::PositionOfItem(uint32_t item) {
    // The full comparison finds the item where the tree keeps it; the range test follows.
    int64_t p = TreePositionOfItem(item);
    if (p <= 0)
        return -1;
    iref<Table::Record> record = Owner()->Records()->Item(Index::ItemAt(static_cast<uint32_t>(p)));
    if (!record || !Contains(record.Get()))
        return -1;
    // An item at index position 5 in a range starting at 3 is the range's number 3.
    int64_t start = Start();
    return start < 0 ? -1 : p - start + 1;
}

iref<Table::Index> IndexRange::MakeRange(Table::Record *lowRecord, uint32_t lowCount, Table::Record *highRecord,
                                         uint32_t highCount) {
    return Index::MakeRange(lowRecord, lowCount, highRecord, highCount);
}

uint32_t IndexRange::RecordsCollection::Count() { return range->RangeCount(); }

iref<RecordsLocator> IndexRange::RecordsCollection::Locator() { return iref<RecordsLocator>(new RangeLocator(*range)); }

// Each record made for a real position searches for the range's start again, since stores may have
// moved it.
iref<Table::Record> IndexRange::RecordsCollection::MakeRecord(uint32_t position, bool isNew) {
    uint32_t at = position;
    if (position != 0 && position != kx::kNoItem) {
        int64_t start = range->Start();
        // Position 3 in a range starting at index position 11 is index position 13. The sum is
        // taken in 64 bits and capped below kUnknown, so a huge position cannot wrap round to a
        // valid one.
        if (start > 0)
            at = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(position) + uint64_t(start) - 1, 0xFFFFFFFEu));
    }
    return MakeShared<Table::Record, IndexRange::Record>(this, range, position, at, range->WalkItemAt(at), isNew);
}

bool IndexRange::Record::Store() {
    if (!Index::Record::Store())
        return false;
    // The base class forgot only the index position; the position in the range may have changed as
    // well.
    rangePosition = kUnknown;
    return true;
}

uint32_t IndexRange::Record::Position() {
    if (rangePosition == kUnknown && !isNew) {
        int64_t p = range->PositionOfItem(number);
        if (p > 0)
            rangePosition = static_cast<uint32_t>(p);
    }
    return rangePosition;
}

// --- locators ---

IndexLocator::IndexLocator(Index &index) : id(index.Id()), unique(index.IsUnique()) {
    string n = index.Name();
    name = n.Length() > 127 ? string(n.c_str(), 127) : n;
    for (uint32_t i = 0; i < index.KeyFieldCount(); ++i) {
        fields.push_back(index.KeyField(i).TableField().Descriptor());
        keyFlags.push_back(index.KeyField(i).Flags());
    }
}

// Empty unless everything saved agrees, since an id alone may belong to a different index in the
// other table. An index saved without key fields matches nothing.
iref<Table::Index> IndexLocator::Find(Table *other) {
    if (!other || !other->Indexes())
        return iref<Table::Index>();
    iref<Table::Index> found = other->Indexes()->ItemById(id);
    auto *index = dynamic_cast<Index *>(found.Get());
    if (!index || TextCompareIgnoringCase(index->Name().c_str(), name.c_str()) != 0 || index->Id() != id ||
        index->IsUnique() != unique || fields.empty() || index->KeyFieldCount() != fields.size())
        return iref<Table::Index>();
    for (uint32_t i = 0; i < fields.size(); ++i) {
        Index::IndexField &key = index->KeyField(i);
        const KTBL_FieldDesc &d = key.TableField().Descriptor();
        // The names are fixed-size arrays, so the length is bounded by the array in case no
        // terminator is present.
        string savedName(fields[i].name, static_cast<int>(strnlen(fields[i].name, sizeof fields[i].name)));
        string otherName(d.name, static_cast<int>(strnlen(d.name, sizeof d.name)));
        if (d.id != fields[i].id || d.type != fields[i].type ||
            TextCompareIgnoringCase(otherName.c_str(), savedName.c_str()) != 0 || key.Flags() != keyFlags[i])
            return iref<Table::Index>();
    }
    return found;
}

// The collection returned with `out` belongs to the index placed there, so the caller must hold
// that handle as long as it uses the collection.
Table::RecordsCollection *IndexLocator::Locate(Table *other, iref<Table::Index> *out) {
    if (out)
        *out = iref<Table::Index>();
    iref<Table::Index> found = Find(other);
    if (!found)
        return nullptr;
    if (out) {
        *out = found;
        return found->Records();
    }
    // Without a handle to keep the copy, the other table's own index object serves.
    DTable::IndexesCollection &own = static_cast<DTable *>(other)->IndexesOfTable();
    // Find has already compared the whole definition, so the id is enough here.
    for (uint32_t i = 0; i < own.IndexCount(); ++i)
        if (own.IndexAt(i).Id() == id)
            return own.IndexAt(i).Records();
    return nullptr;
}

namespace {
// Copies the raw bytes of the limit's leading key fields, one vector per field, so the locator
// needs neither the range nor its records later.
std::vector<std::vector<uint8_t>> KeyBytes(IndexRange &range, const IndexRange::Limit &limit) {
    std::vector<std::vector<uint8_t>> bytes;
    const uint8_t *data = static_cast<DTable::Record *>(limit.record.Get())->Buffer().Data();
    for (uint32_t i = 0; i < limit.fields && i < range.KeyFieldCount(); ++i) {
        Index::IndexField &f = range.KeyField(i);
        bytes.emplace_back(data + f.Offset(), data + f.Offset() + f.Length());
    }
    return bytes;
}
} // namespace

RangeLocator::RangeLocator(IndexRange &range)
    : IndexLocator(range), low(KeyBytes(range, range.Low())), high(KeyBytes(range, range.High())) {}

Table::RecordsCollection *RangeLocator::Locate(Table *other, iref<Table::Index> *out) {
    if (out)
        *out = iref<Table::Index>();
    iref<Table::Index> found = Find(other);
    auto *index = static_cast<Index *>(found.Get());
    // Unlike an index, a range is created anew here, and without `out` nothing would keep it
    // alive.
    if (!index || !out)
        return nullptr;
    iref<Table::Record> lowRecord = index->Records()->Blank(), highRecord = index->Records()->Blank();
    if (!lowRecord || !highRecord)
        return nullptr;
    auto fill = [index](Table::Record *record, const std::vector<std::vector<uint8_t>> &keys) {
        uint8_t *data = static_cast<DTable::Record *>(record)->Buffer().Data();
        for (uint32_t i = 0; i < keys.size() && i < index->KeyFieldCount(); ++i) {
            Index::IndexField &f = index->KeyField(i);
            // Find does not compare field lengths, so the shorter one bounds the copy: 20 saved
            // bytes going into a 10-byte field write 10.
            std::memcpy(data + f.Offset(), keys[i].data(), std::min<size_t>(keys[i].size(), f.Length()));
        }
    };
    fill(lowRecord.Get(), low);
    fill(highRecord.Get(), high);
    iref<Table::Index> range = index->MakeRange(lowRecord.Get(), static_cast<uint32_t>(low.size()), highRecord.Get(),
                                                static_cast<uint32_t>(high.size()));
    if (!range)
        return nullptr;
    *out = range;
    return range->Records();
}

// --- moves ---

int64_t Index::MovedPosition(int64_t p, int how, int64_t step) {
    int64_t n = Index::ItemCount();
    if (p >= n)
        return 0;
    switch (how) {
    case 0:
        p = 1;
        break;
    case 1:
        p = p < step ? -1 : p - step;
        break;
    case 2:
        p += step;
        if (p == 0)
            p = 1;
        break;
    case 3:
        p = n;
        break;
    default:
        return 0;
    }
    return p <= 0 || p > n ? 0 : p;
}

iref<Table::Record> Index::Move(int64_t p, int how, int64_t step) {
    int64_t at = MovedPosition(p, how, step);
    return at ? ordered->Item(static_cast<uint32_t>(at)) : iref<Table::Record>();
}

iref<Table::Record> IndexRange::Move(int64_t p, int how, int64_t step) {
    int64_t at = MovedPosition(p, how, step);
    if (!at)
        return iref<Table::Record>();
    // The target is an index position, which the range's own collection would misread as one
    // within the range. So the row is fetched by its number, tested against the limits, and
    // converted to a record of the range.
    iref<Table::Record> physical = Owner()->Records()->Item(Index::ItemAt(static_cast<uint32_t>(at)));
    if (!physical || !Contains(physical.Get()))
        return iref<Table::Record>();
    return Ordered().Convert(physical.Get());
}
