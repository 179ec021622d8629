#include "tables/dtable_index_scan.h"

#include "foundation/shared_body.h"
#include "tables/dtable_indexes.h"
#include "tables/indexing/directory_frame.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

using Index = DTable::IndexesCollection::Index;
using IndexRange = DTable::IndexesCollection::IndexRange;

namespace {
// The rows of one run are read whole when the gap between two of their record numbers is at most this many
// rows' bytes; beyond it each span of consecutive numbers gets its own read.
constexpr uint64_t kGapBytes = 16384;
// Positions taken under one hold of the lock: a leaf's worth at the default page size.
constexpr uint64_t kRun = 512;
// A scan with more records to go than one in this many of the table's rows reads the whole table once (if it is
// at most kWholeBytes) rather than a read per record: in key order the records lie all over the file.
constexpr uint64_t kWholeShare = 16;
constexpr uint64_t kWholeBytes = uint64_t(64) << 20;
constexpr uint32_t kWholeChunk = 1u << 20;
} // namespace

IndexOrderScan::IndexOrderScan(Index *index, uint32_t first, uint32_t end)
    : index(index), collection(&index->Ordered()), table(index->Owner()), next(std::max(first, 1u)), end(end),
      walk(index) {}

IndexOrderScan::IndexOrderScan(Index::RecordsCollection *collection)
    : index(collection->OfIndex()), collection(collection), table(collection->Owner()), next(1), end(Index::kToTheEnd),
      walk(collection->OfIndex()) {
    range = dynamic_cast<IndexRange *>(index);
}

Table::Record *IndexOrderScan::Next() {
    if (served == items.size() && !Fetch()) {
        current = iref<Table::Record>();
        return nullptr;
    }
    const uint32_t r = table->RecordLength();
    size_t i = served++;
    ++taken;
    if (range)
        current = MakeShared<Table::Record, IndexRange::Record>(
            static_cast<IndexRange::RecordsCollection *>(collection), range, taken, position[i], items[i], false);
    else
        current = MakeShared<Table::Record, Index::Record>(collection, position[i], items[i], false);
    auto *record = static_cast<DTable::Record *>(current.Get());
    if (!record->Buffer().Data())
        return nullptr;
    std::memcpy(record->Buffer().Data(), rows.data() + i * r, r);
    // Each key follows the one before, as the record-by-record walk checks.
    walk.Row(uint64_t(position[i]) - 1, items[i], record->Buffer().Data());
    return current.Get();
}

bool IndexOrderScan::Fetch() {
    items.clear();
    position.clear();
    served = 0;
    if (ended)
        return false;
    Index::RootRef ref(index, false);
    if (!ref.Root()) {
        ended = true;
        return false;
    }
    // Counted under the lock this run holds, as each record-by-record step counts again.
    uint64_t first, last; // 1-based index positions, last exclusive
    if (range) {
        int64_t start = range->Start();
        total = start < 0 ? 0 : range->RangeCount();
        first = start < 0 ? 0 : uint64_t(start) + taken;
        last = start < 0 ? 0 : uint64_t(start) + total;
    } else {
        total = ref.Root()->Desc().itemCount;
        first = next;
        last = std::min<uint64_t>(end, uint64_t(total) + 1);
    }
    if (first == 0 || first >= last) {
        ended = true;
        return false;
    }
    // Position after position through the walk, which checks what it passes (the pages on the way, each leaf
    // met at one run of positions); the pages come from the cache the lock keeps.
    uint64_t stop = std::min<uint64_t>(last, first + kRun);
    for (uint64_t p = first; p < stop; ++p) {
        uint32_t item = walk.ItemAt(*ref.Root(), p - 1);
        if (item == kx::kNoItem)
            break;
        items.push_back(item);
        position.push_back(static_cast<uint32_t>(p));
    }
    // A tree whose counts promise items its leaves do not hold ends the walk there.
    if (items.empty()) {
        ended = true;
        return false;
    }
    next = static_cast<uint32_t>(first + items.size());
    size_t good = ReadRows();
    if (good < items.size()) {
        items.resize(good);
        ended = true;
    }
    return good > 0;
}

void IndexOrderScan::LeafRun(Index *index, DirectoryFrame *root, uint64_t at, uint32_t most,
                             std::vector<uint32_t> &out) {
    // The path to the leaf holding `at`, released on the way out (also when a damaged page raises).
    struct Path {
        std::vector<std::pair<DirectoryFrame *, DataPageFrame *>> held;
        ~Path() {
            for (auto it = held.rbegin(); it != held.rend(); ++it)
                it->first->ReleaseChild(it->second, false, false);
        }
    } path;
    DataPageFrame *frame = root;
    uint64_t p = at;
    while (frame->Depth() > 0) {
        auto *dir = static_cast<DirectoryFrame *>(frame);
        if (!dir->Sound())
            index->File()->Corrupted();
        int64_t i = dir->ChildAtPosition(p);
        if (i < 0)
            index->File()->Corrupted();
        p -= dir->ItemsBefore(static_cast<uint32_t>(i));
        DataPageFrame *child = dir->Child(static_cast<uint32_t>(i));
        path.held.emplace_back(dir, child);
        frame = child;
    }
    uint32_t n = frame->Count();
    for (uint64_t k = p; k < n && out.size() < most; ++k)
        out.push_back(frame->ItemAt(k));
}

std::vector<uint32_t> IndexOrderScan::Items(Index *index, uint32_t first, uint32_t most) {
    std::vector<uint32_t> out;
    Index::RootRef ref(index, false);
    if (ref.Root() && first >= 1 && first <= ref.Root()->Desc().itemCount && most > 0)
        LeafRun(index, ref.Root(), first - 1, most, out);
    return out;
}

size_t IndexOrderScan::ReadRows() {
    const uint32_t r = table->RecordLength();
    CritSecFrame guard(&table->Section());
    const int64_t size = table->File().Size();
    // The walk stops at the first record that cannot be read: the rows before it are served.
    size_t good = items.size();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == 0 || !table->HoldsRecord(items[i], size)) {
            good = i;
            break;
        }
    rows.assign(good * r, 0);
    if (good > 0 && FromWholeTable(size, good))
        return good;
    std::vector<size_t> order(good);
    for (size_t i = 0; i < good; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return items[a] < items[b]; });
    if (good == 0)
        return 0;
    // One record lock over the run's numbers, as a single read locks its record: no store comes in between
    // anyway, since every store holds the index file's lock this run holds.
    ScopedFileLock lock;
    uint32_t least = items[order.front()], most = items[order.back()];
    if (!table->LockRecords(least, most - least + 1, &lock))
        return 0;
    const uint64_t gap = std::max<uint64_t>(1, kGapBytes / r);
    std::vector<uint8_t> span;
    for (size_t k = 0; k < order.size();) {
        // A span of record numbers read with one read: from items[order[k]] to items[order[e - 1]].
        size_t e = k + 1;
        while (e < order.size() && uint64_t(items[order[e]]) - items[order[e - 1]] <= gap)
            ++e;
        uint32_t lo = items[order[k]], hi = items[order[e - 1]];
        uint32_t count = hi - lo + 1;
        int64_t at = static_cast<int64_t>(table->RecordPosition(lo));
        uint32_t got = 0;
        if (table->File().Seek(at) == at) {
            span.assign(size_t(count) * r, 0);
            got = table->File().Read(span.data(), static_cast<uint32_t>(span.size()));
        }
        for (size_t j = k; j < e; ++j) {
            uint64_t offset = uint64_t(items[order[j]] - lo) * r;
            // A row the read did not reach cannot be read; bytes a short read left are zero.
            if (offset >= got)
                good = std::min(good, order[j]);
            else
                std::memcpy(rows.data() + order[j] * r, span.data() + offset, r);
        }
        k = e;
    }
    return good;
}

bool IndexOrderScan::FromWholeTable(int64_t size, size_t good) {
    const uint32_t r = table->RecordLength();
    std::pair<uint64_t, uint64_t> now = index->RowsState();
    if (whole.empty() || now != wholeState || size != wholeSize) {
        whole.clear();
        uint64_t bytes = size > int64_t(table->RecordsStart()) ? uint64_t(size) - table->RecordsStart() : 0;
        uint64_t n = bytes / r, remaining = total > taken ? total - taken : 0;
        if (n == 0 || bytes > kWholeBytes || remaining < std::max<uint64_t>(2 * kRun, n / kWholeShare))
            return false;
        // One record lock over every row while they are read, as each single read locks its record.
        ScopedFileLock lock;
        if (!table->LockRecords(1, static_cast<uint32_t>(n), &lock))
            return false;
        whole.resize(size_t(n) * r);
        for (uint64_t at = 0; at < whole.size();) {
            uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(kWholeChunk, whole.size() - at));
            uint32_t got = table->File().ReadAt(table->RecordsStart() + at, whole.data() + at, chunk);
            if (got != chunk) {
                whole.clear();
                return false;
            }
            at += got;
        }
        wholeState = now;
        wholeSize = size;
    }
    for (size_t i = 0; i < good; ++i) {
        uint64_t offset = uint64_t(items[i] - 1) * r;
        if (offset + r > whole.size())
            return false;
        std::memcpy(rows.data() + i * r, whole.data() + offset, r);
    }
    return true;
}
