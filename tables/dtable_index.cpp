/*
 * Keeps one key index of a table as a tree of record numbers (items) whose root is recorded in a
 * header page of the index file. An operation on the tree opens a RootRef, which joins the
 * HeaderFrame already open on the index or makes one under the index file's lock, and works on the
 * root it hands out. Keys are not kept beside the items here: Compare asks RowOf for the rows'
 * bytes, which come from the search key, rows held in memory, the shared block cache or the table
 * file. Changes settle in a fixed order: the root, then its descriptor in the header, then the
 * header page.
 */
#include "tables/dtable_index.h"

#include "tables/dtable_index_records.h"
#include "tables/index_fields.h"
#include "tables/index_walk.h"

#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>

using Index = DTable::IndexesCollection::Index;

Index::Index(DTable::IndexesCollection *owner, IndexFile *file, const KTBL_IndexDesc &desc, uint32_t headerPage)
    : IndexFrame(file), headerPage(headerPage), table(owner->OwnerTable()), owner(owner), id(desc.id),
      name(desc.name, static_cast<int>(sizeof desc.name)), unique((desc.flags & ktbl::kIndexUnique) != 0) {
    // The key entries are read from behind the descriptor, so `desc` must lie in a buffer that
    // goes on with desc.count entries from byte 148; a lone copy of the struct will not do.
    const auto *entries = reinterpret_cast<const KTBL_IndexField *>(reinterpret_cast<const uint8_t *>(&desc) + 148);
    // An entry for which Make returns null is skipped, which leaves the key with fewer fields than
    // desc.count.
    for (uint32_t i = 0; i < desc.count; ++i)
        if (IndexField *field = IndexField::Make(table, entries[i]))
            keyFields.Add(field);
    SetOrdered(new RecordsCollection(this));
    walk.reset(new IndexWalk(this));
}

// The ordered collection and the walk are made anew because each is bound to the Index it was
// built with. An open header and a search key in use are not taken over.
Index::Index(const Index &other)
    : IndexFrame(other.file), Table::Index(), headerPage(other.headerPage), table(other.table), owner(other.owner),
      id(other.id), name(other.name), unique(other.unique) {
    for (int i = 0; i < other.keyFields.Count(); ++i)
        keyFields.Add(other.keyFields[i]->Copy());
    SetOrdered(new RecordsCollection(this));
    walk.reset(new IndexWalk(this));
}

void Index::SetOrdered(RecordsCollection *collection) {
    ordered.reset(collection);
    records = collection;
}

Index::~Index() = default;

// The cast is unchecked: the caller must already know that the record is a DTable::Record, as
// PositionOfRecord does. The key in use before is remembered in `previous`.
Index::SearchKey::SearchKey(Index *index, Table::Record *record) : index(index), previous(index->searchKey) {
    index->searchKey = iref<Table::Record>(new DTable::Record(*static_cast<DTable::Record *>(record)));
}

iref<Table::Record> Index::RecordOf(uint32_t item) {
    iref<Table::Record> record = item == kx::kNoItem ? searchKey : table->Records()->Item(item);
    if (!record)
        file->Corrupted();
    return record;
}

// The first field that differs decides; equal rows, or a count of 0, give 0. A count above the
// number of key fields means the whole key. Both pointers are to the start of a whole row, since
// each field adds its own offset.
int Index::CompareRows(const uint8_t *x, const uint8_t *y, uint32_t fields) {
    uint32_t n = std::min<uint32_t>(fields, KeyFieldCount());
    for (uint32_t i = 0; i < n; ++i) {
        IndexField &f = KeyField(i);
        int c = f.Compare(x + f.Offset(), y + f.Offset());
        if (c != 0)
            return c;
    }
    return 0;
}

int Index::CompareRecords(Table::Record *a, Table::Record *b, uint32_t fields) {
    return CompareRows(static_cast<DTable::Record *>(a)->Buffer().Data(),
                       static_cast<DTable::Record *>(b)->Buffer().Data(), ComparedFields(fields));
}

bool Index::ReadRow(uint32_t item, uint8_t *into) {
    CritSecFrame guard(&table->Section());
    uint32_t r = table->RecordLength();
    // A row cut short by the end of the file counts as not read.
    return table->File().ReadAt(table->RecordPosition(item), into, r) == r;
}

std::pair<uint64_t, uint64_t> Index::RowsState() {
    return {static_cast<IndexFile *>(file)->Epoch(), table->File().Writes()};
}

void Index::RefreshRows() {
    RowBlockCache &blocks = owner->RowBlocks();
    std::pair<uint64_t, uint64_t> now = RowsState();
    // Either value changing makes every cached row suspect, so the whole cache is dropped and the
    // new state noted.
    if (now.first != blocks.epoch || now.second != blocks.writes) {
        blocks.Forget();
        blocks.epoch = now.first;
        blocks.writes = now.second;
    }
}

const uint8_t *Index::ReadBlock(RowBlockCache &blocks, uint32_t item) {
    CritSecFrame guard(&table->Section());
    uint32_t block = blocks.BlockOf(item), r = table->RecordLength();
    uint8_t *into = blocks.Place(block);
    // Blocks count from 0 and records from 1: with 16 rows to a block, block 2 starts at record 2
    // * 16 + 1 = 33.
    uint32_t got =
        table->File().ReadAt(table->RecordPosition(block * blocks.RowsPerBlock() + 1), into, blocks.RowsPerBlock() * r);
    // Only whole rows are kept: 250 bytes read of 100-byte rows count as 2. RowOf copes with a
    // null result by reading the row on its own.
    blocks.Keep(block, got / r);
    return blocks.Find(item);
}

// The caller gives the two rows of a comparison different slots, because a scratch row lasts only
// until the next read into its slot. Corrupted must not return: the lines after it use what was
// just found missing.
const uint8_t *Index::RowOf(uint32_t item, int slot) {
    if (item == kx::kNoItem) {
        if (!searchKey)
            file->Corrupted();
        return static_cast<DTable::Record *>(searchKey.Get())->Buffer().Data();
    }
    // Held rows lie in record order without gaps, so with 100-byte rows record 3 starts at byte
    // 200.
    if (heldRows && item >= 1 && item <= heldCount)
        return heldRows + size_t(item - 1) * table->RecordLength();
    // A number the table does not have is a damaged tree.
    if (item == 0)
        file->Corrupted();
    // Rows are kept only inside a tree operation, under the index file's lock.
    if (header) {
        RowBlockCache &blocks = owner->RowBlocks();
        // The second row of a comparison may not take the first one's place.
        bool place = slot == 0 || comparedFirst == kx::kNoItem || !blocks.SharesSlot(item, comparedFirst);
        // A new comparison begins, so the row protected for the last one may be replaced.
        if (slot == 0)
            comparedFirst = kx::kNoItem;
        const uint8_t *row = blocks.Find(item);
        if (!row && place)
            row = ReadBlock(blocks, item);
        if (row) {
            // Noted only for a row that lies in the cache; one in scratch cannot be displaced by a
            // block read.
            if (slot == 0)
                comparedFirst = item;
            return row;
        }
    }
    // Reached outside a tree operation, when the second row's block would displace the first row,
    // or when the cached block lacks the row.
    std::vector<uint8_t> &row = scratch[slot];
    row.resize(table->RecordLength());
    if (!ReadRow(item, row.data()))
        file->Corrupted();
    return row.data();
}

// In a non-unique index items 7 and 12 with equal keys compare as -1, in a unique one as 0. The
// search key has no number, so it equals every item with its key.
int Index::Compare(uint32_t a, uint32_t b) {
    const uint8_t *x = RowOf(a, 0), *y = RowOf(b, 1);
    int c = CompareRows(x, y, ComparedFields(kToTheEnd));
    // Record numbers make every item of a non-unique index distinct.
    if (c == 0 && !unique && a != kx::kNoItem && b != kx::kNoItem)
        c = a < b ? -1 : a > b ? 1 : 0;
    return c;
}

string Index::Describe() { return name + (" [" + std::to_string(id) + "]").c_str(); }

void Index::PrintItem(std::ostream &out, uint32_t item) {
    out << " {" << std::setw(10) << item << "}: ";
    iref<Table::Record> record = RecordOf(item);
    uint8_t *bytes = static_cast<DTable::Record *>(record.Get())->Buffer().Data();
    for (uint32_t i = 0; i < KeyFieldCount(); ++i) {
        IndexField &f = KeyField(i);
        if (i > 0)
            out << ", ";
        out << f.Name().c_str() << "=";
        f.Print(out, bytes + f.Offset());
    }
}

int64_t Index::PositionOfItem(uint32_t item) {
    RootRef ref(this, false);
    if (!ref.Root())
        return -1;
    int64_t p = ref.Root()->Find(item, 0, kToTheEnd, true, true);
    // Find counts from 0 and callers from 1, so a find at 0 is returned as 1 and -1 stays free for
    // not found.
    return p < 0 ? -1 : p + 1;
}

int64_t Index::PositionOfRecord(Table::Record *record) {
    auto *mine = dynamic_cast<DTable::Record *>(record);
    // Keys are read at this table's offsets: a record of another table has none of them.
    if (!mine || mine->Owner() != table)
        return 0;
    // Equal keys are told apart by number here, so a stored record is sought by its own. RowOf
    // then supplies the stored row, not values changed in the record since.
    if (!unique && mine->Number() != kx::kNoItem && !mine->IsNew())
        return PositionOfItem(mine->Number());
    // Must outlive the search below, which reads the key through kNoItem.
    SearchKey key(this, mine);
    return PositionOfItem(kx::kNoItem);
}

uint32_t Index::ItemAt(uint32_t position) {
    if (position == 0)
        return kx::kNoItem;
    RootRef ref(this, false);
    return ref.Root() ? ref.Root()->ItemAt(uint64_t(position) - 1) : kx::kNoItem;
}

uint32_t Index::WalkItemAt(uint32_t position) {
    if (position == 0)
        return kx::kNoItem;
    RootRef ref(this, false);
    return ref.Root() ? walk->ItemAt(*ref.Root(), uint64_t(position) - 1) : kx::kNoItem;
}

void Index::WalkRow(uint32_t position, uint32_t item, const uint8_t *row) {
    // Position 0 is no position; subtracting 1 from it would wrap to the largest 64-bit number.
    if (position != 0)
        walk->Row(uint64_t(position) - 1, item, row);
}

uint32_t Index::ItemCount() {
    RootRef ref(this, false);
    // Also 0 when the index file could not be locked, so 0 alone does not prove the index empty.
    return ref.Root() ? ref.Root()->Desc().itemCount : 0;
}

void Index::Check() {
    RootRef ref(this, false);
    // Without the file's lock there is nothing to check (as for the collection's check).
    if (ref.Header())
        ref.Header()->Check();
}

void Index::CheckWithRows(const uint8_t *held, uint32_t n) {
    // While this object lives, RowOf takes records 1 to n from `held`, which must therefore hold n
    // whole rows and stay in place until Check returns.
    RowsInMemory keys(this, held, n);
    Check();
}

void Index::CheckIn(CheckWalk &walk) {
    RootRef ref(this, false);
    if (ref.Header())
        ref.Header()->CheckIn(walk);
}

bool Index::ResetHeader(uint64_t offset) {
    auto *indexFile = static_cast<IndexFile *>(file);
    std::vector<uint8_t> page(file->PageSize(), 0);
    // A zero root page means no tree yet; Root() makes an empty root when it meets one.
    KX_IndexHeader record = {kx::kIndexHeaderSize, id, {0, 0, 0, 0}, 0};
    std::memcpy(page.data(), &record, sizeof record);
    DFile &f = indexFile->File();
    // Written past the page reads: a copy kept of the page before is stale.
    indexFile->Forget(static_cast<uint32_t>(offset / file->PageSize()));
    // The range is tested before the cast, as a larger offset would turn negative.
    if (offset > uint64_t(INT64_MAX) || f.Seek(static_cast<int64_t>(offset)) != static_cast<int64_t>(offset) ||
        f.Write(page.data(), file->PageSize()) != file->PageSize())
        return false;
    // Changed only after the write succeeded; until then the index keeps its former header page.
    headerPage = static_cast<uint32_t>(offset / file->PageSize());
    return true;
}

iref<Table::Index> Index::Range(Table::Record *low, uint32_t lowCount, Table::Record *high, uint32_t highCount) {
    return MakeRange(low, lowCount, high, highCount);
}

iref<Table::Index> Index::MakeRange(Table::Record *low, uint32_t lowCount, Table::Record *high, uint32_t highCount) {
    // A null limit fails the cast too, so both records are needed even when a count is 0.
    auto *a = dynamic_cast<DTable::Record *>(low);
    auto *b = dynamic_cast<DTable::Record *>(high);
    // The limits' key values are read at this table's offsets.
    if (!a || !b || a->Owner() != table || b->Owner() != table)
        return iref<Table::Index>();
    return iref<Table::Index>(new IndexRange(*this, low, lowCount, high, highCount));
}

// --- header frame ---

Index::HeaderFrame::HeaderFrame(Index *index, const iref<IndexFile::HdrRef> &lock, bool forWriting)
    : PageFrame(index, &index->headerPage), owner(index), lock(lock), forWriting(forWriting) {
    // Rows cannot change while the lock is held: every store waits for it.
    index->RefreshRows();
}

Index::HeaderFrame::~HeaderFrame() {
    try {
        // Runs before the `lock` member is destroyed, so the header page is written while the lock
        // is still held. Errors are swallowed, as a destructor must not throw.
        Flush();
    } catch (...) {
    }
    // The next RootRef then takes the lock and opens the header afresh, and RowOf stops using the
    // block cache.
    owner->header = nullptr;
}

void Index::HeaderFrame::Check() {
    CheckWalk walk(file);
    CheckIn(walk);
}

void Index::HeaderFrame::CheckIn(CheckWalk &walk) {
    PageFrame::Check();
    iref<DirectoryFrame> r = Root();
    if (!r)
        file->Corrupted();
    // Fewer items than rows is allowed, as a unique index can leave rows out: 10 rows with 9 items
    // pass, 9 rows with 10 items do not.
    if (owner->table->Records()->Count() < r->Desc().itemCount)
        file->Corrupted();
    // An index without a tree has no page to meet yet.
    if (r->Page() != 0)
        r->CheckIn(walk);
}

iref<DirectoryFrame> Index::HeaderFrame::Root() {
    if (root)
        return root;
    KX_IndexHeader &h = Record();
    if (h.root.page != 0) {
        root = new DirectoryFrame(owner, h.depth, &h.root);
    } else {
        root = new DirectoryFrame(owner, 1);
        if (forWriting) {
            // The page is allocated before the descriptor is copied, so that the header records
            // where the root lies. A reader gets the empty root without a page, and the file stays
            // unchanged.
            file->AllocatePage(root.Get());
            h.root = root->Desc();
            h.depth = 1;
            MarkChanged();
        }
    }
    return root;
}

void Index::HeaderFrame::ReleaseRoot() {
    if (!root)
        return;
    // The header is marked only when the root's descriptor or depth really differs, which spares a
    // plain read the page write.
    KX_IndexHeader &h = Record();
    // An unplaced empty root (a read of an index without a tree) leaves the header as it is.
    if (root->Page() != 0 &&
        (std::memcmp(&h.root, &root->Desc(), sizeof(KX_PageDesc)) != 0 || h.depth != root->Depth())) {
        h.root = root->Desc();
        h.depth = root->Depth();
        MarkChanged();
    }
    root = iref<DirectoryFrame>();
}

iref<DirectoryFrame> Index::HeaderFrame::ReplaceRoot(const iref<DirectoryFrame> &fresh) {
    // Taken first, because ReleaseRoot drops the frame's own handle on the old root.
    iref<DirectoryFrame> old = root;
    ReleaseRoot();
    root = fresh;
    KX_IndexHeader &h = Record();
    h.root = fresh->Desc();
    h.depth = fresh->Depth();
    MarkChanged();
    return old;
}

// --- root reference ---

Index::RootRef::RootRef(Index *index, bool forWriting) {
    if (index->header) {
        // A nested operation shares the open frame and its lock; its own `forWriting` has no
        // effect, so the outermost one must already ask for writing if anything inside it writes.
        header = iref<HeaderFrame>(index->header);
    } else {
        auto *file = static_cast<IndexFile *>(index->file);
        iref<IndexFile::HdrRef> lock(new IndexFile::HdrRef(file, forWriting));
        // Header and root stay empty, which callers must test for through Root() or Header().
        if (!lock->Succeeded())
            return;
        auto *body = new rptr<HeaderFrame>(new HeaderFrame(index, lock, forWriting));
        header = iref<HeaderFrame>(body);
        // A plain pointer that does not keep the frame alive; ~HeaderFrame clears it.
        index->header = body;
    }
    root = header->Root();
}

Index::RootRef::~RootRef() {
    try {
        Finish();
    } catch (...) {
    }
}

// ReleaseRoot copies the root's descriptor into the header, so it has to come before the header's
// flush. Updates call this themselves because the destructor hides errors; `finished` is set first
// so that the destructor does not repeat an attempt that threw.
void Index::RootRef::Finish() {
    if (!header || finished)
        return;
    finished = true;
    if (root)
        root->Flush();
    header->ReleaseRoot();
    header->Flush();
}

void Index::RootRef::SetRoot(const iref<DirectoryFrame> &fresh) {
    header->ReplaceRoot(fresh);
    root = fresh;
}

// --- tree updates ---

int64_t Index::InsertItem(uint32_t item) {
    RootRef ref(this, true);
    if (!ref.Root())
        return -1;
    std::unique_ptr<DataPageFrame> sibling;
    // A sibling comes back when the root had to split; the tree then needs a new root above both
    // halves.
    int64_t r = ref.Root()->Insert(item, unique, sibling);
    if (sibling)
        GrowRoot(ref, std::move(sibling));
    else
        ref.Root()->Flush();
    ref.Finish();
    return r;
}

int64_t Index::Insert(Table::Record *record) {
    auto *mine = dynamic_cast<DTable::Record *>(record);
    return mine ? InsertItem(mine->Number()) : -1;
}

int64_t Index::Update(int64_t position, Table::Record *record) {
    auto *mine = dynamic_cast<DTable::Record *>(record);
    if (!mine)
        return -1;
    RootRef ref(this, true);
    if (!ref.Root())
        return -1;
    std::unique_ptr<DataPageFrame> sibling;
    // A position of 0 or less becomes the largest 64-bit number, which the count test below
    // refuses; position 1 becomes 0.
    uint64_t p = position <= 0 ? ~uint64_t(0) : uint64_t(position) - 1;
    // In a unique index the position of a record the index does not hold (left out by a rebuild, or removed
    // through an ordered collection) can be that of another record with the same key, which would be lost.
    if (p >= ref.Root()->Desc().itemCount || ref.Root()->ItemAt(p) != mine->Number())
        return -1;
    int64_t r = ref.Root()->Update(p, mine->Number(), unique, sibling);
    if (sibling)
        GrowRoot(ref, std::move(sibling));
    else
        ref.Root()->Flush();
    ref.Finish();
    return r;
}

bool Index::RemoveItem(uint32_t item) {
    RootRef ref(this, true);
    bool removed = ref.Root() && ref.Root()->Remove(item);
    ref.Finish();
    return removed;
}

bool Index::Remove(Table::Record *record) {
    auto *mine = dynamic_cast<DTable::Record *>(record);
    return mine && RemoveItem(mine->Number());
}

void Index::Renumber(uint32_t from, int64_t delta) {
    RootRef ref(this, true);
    if (ref.Root()) {
        CheckWalk walk(file);
        ref.Root()->RenumberItems(from, delta, walk);
    }
    ref.Finish();
}

// Puts a new root above the old one and its sibling: a tree of depth 1 becomes one of depth 2
// whose root has two entries. The order matters: the sibling gets its page before its descriptor
// is appended, the depth is raised before the new root is built from it, and the new root gets its
// page before SetRoot copies its descriptor into the header. The plain pointer `old` relies on
// `ref` holding that root until SetRoot.
void Index::GrowRoot(RootRef &ref, std::unique_ptr<DataPageFrame> sibling) {
    IndexFile::HdrRef nested(static_cast<IndexFile *>(file), true);
    file->AllocatePage(sibling.get());
    HeaderFrame *h = ref.Header();
    h->Record().depth += 1;
    h->MarkChanged();
    iref<DirectoryFrame> fresh(new DirectoryFrame(this, h->Record().depth));
    DirectoryFrame *old = ref.Root();
    fresh->Append(&old->Desc());
    old->Write();
    fresh->Append(&sibling->Desc());
    sibling->Write();
    sibling.reset();
    file->AllocatePage(fresh.Get());
    fresh->Write();
    ref.SetRoot(fresh);
}
