/*
 * Orders a table's records by key and answers position and count queries through a page tree
 * stored in the index file. A query opens a root reference, which takes the file's lock through a
 * shared header frame or joins the frame already open, asks the root directory, and on release
 * writes changes back to the header. The tree holds record numbers, so comparing two items loads
 * their records and compares the key fields. One reserved number stands for a search key that is
 * not in the tree.
 */
#include "tables/dtable_index.h"

#include "tables/index_fields.h"

#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>

using Index = DTable::IndexesCollection::Index;

Index::Index(DTable::IndexesCollection *owner, IndexFile *file, const KTBL_IndexDesc &desc, uint32_t headerPage)
    : IndexFrame(file), headerPage(headerPage), table(owner->OwnerTable()), owner(owner), id(desc.id),
      name(desc.name, static_cast<int>(sizeof desc.name)), unique((desc.flags & ktbl::kIndexUnique) != 0) {
    const auto *entries = reinterpret_cast<const KTBL_IndexField *>(reinterpret_cast<const uint8_t *>(&desc) + 148);
    // An entry for which no key field can be made is skipped, so there may be fewer key fields
    // than the descriptor counts.
    for (uint32_t i = 0; i < desc.count; ++i)
        if (IndexField *field = IndexField::Make(table, entries[i]))
            keyFields.Add(field);
}

Index::Index(const Index &other)
    : IndexFrame(other.file), Table::Index(), headerPage(other.headerPage), table(other.table), owner(other.owner),
      id(other.id), name(other.name), unique(other.unique) {
    // Key fields are duplicated, not shared. The open header and the search key are not taken over
    // either, so the copy opens its own.
    for (int i = 0; i < other.keyFields.Count(); ++i)
        keyFields.Add(other.keyFields[i]->Copy());
}

Index::~Index() = default;

Index::SearchKey::SearchKey(Index *index, Table::Record *record) : index(index), previous(index->searchKey) {
    // The key is a copy of the record, and the one it replaces is held in `previous`.
    index->searchKey = iref<Table::Record>(new DTable::Record(*static_cast<DTable::Record *>(record)));
}

iref<Table::Record> Index::RecordOf(uint32_t item) {
    // kNoItem stands for the current search key, so a SearchKey must be in place before that
    // number is looked up.
    iref<Table::Record> record = item == kx::kNoItem ? searchKey : table->Records()->Item(item);
    if (!record)
        file->Corrupted();
    return record;
}

int Index::CompareRecords(Table::Record *a, Table::Record *b, uint32_t fields) {
    uint8_t *x = static_cast<DTable::Record *>(a)->Buffer().Data();
    uint8_t *y = static_cast<DTable::Record *>(b)->Buffer().Data();
    // A count above the number of key fields is cut to it; a count of 0 makes any two records
    // equal.
    uint32_t n = std::min<uint32_t>(fields, KeyFieldCount());
    for (uint32_t i = 0; i < n; ++i) {
        IndexField &f = KeyField(i);
        int c = f.Compare(x + f.Offset(), y + f.Offset());
        if (c != 0)
            return c;
    }
    return 0;
}

int Index::Compare(uint32_t a, uint32_t b) {
    iref<Table::Record> x = RecordOf(a), y = RecordOf(b);
    // With equal keys in a non-unique index, records 5 and 9 compare as -1. The search key has no
    // number to compare, so it stays equal to every record with its key.
    int c = CompareRecords(x.Get(), y.Get(), kToTheEnd);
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
    // Opened for reading; without the lock there is no root and the answer is -1.
    RootRef ref(this, false);
    if (!ref.Root())
        return -1;
    int64_t p = ref.Root()->Find(item, 0, kToTheEnd, true, true);
    // The tree counts from 0 and callers from 1: an item found at 4 is position 5.
    return p < 0 ? -1 : p + 1;
}

int64_t Index::PositionOfRecord(Table::Record *record) {
    auto *mine = dynamic_cast<DTable::Record *>(record);
    // Keys are read at this table's offsets: a record of another table has none of them.
    if (!mine || mine->Owner() != table)
        return 0;
    // A stored record of a non-unique index is looked up by number, which tells it from others
    // with the same key. New records and unique indexes go by key.
    if (!unique && mine->Number() != kx::kNoItem && !mine->IsNew())
        return PositionOfItem(mine->Number());
    // Must stay alive during the call below, which reaches the record through kNoItem.
    SearchKey key(this, mine);
    return PositionOfItem(kx::kNoItem);
}

uint32_t Index::ItemAt(uint32_t position) {
    // Positions start at 1, so 0 names no item; the test also keeps the subtraction below from
    // wrapping.
    if (position == 0)
        return kx::kNoItem;
    RootRef ref(this, false);
    return ref.Root() ? ref.Root()->ItemAt(uint64_t(position) - 1) : kx::kNoItem;
}

uint32_t Index::ItemCount() {
    RootRef ref(this, false);
    // The root's descriptor carries the total, so no page below it is visited.
    return ref.Root() ? ref.Root()->Desc().itemCount : 0;
}

void Index::Check() {
    RootRef ref(this, false);
    // Without the file's lock there is nothing to check (as for the collection's check).
    if (ref.Header())
        ref.Header()->Check();
}

bool Index::ResetHeader(uint64_t offset) {
    auto *indexFile = static_cast<IndexFile *>(file);
    std::vector<uint8_t> page(file->PageSize(), 0);
    // A root with page 0 marks an index without a tree; Root then starts an empty one.
    KX_IndexHeader record = {kx::kIndexHeaderSize, id, {0, 0, 0, 0}, 0};
    std::memcpy(page.data(), &record, sizeof record);
    DFile &f = indexFile->File();
    // Seek takes a signed offset, so larger values are refused before the cast. A short write
    // fails too.
    if (offset > uint64_t(INT64_MAX) || f.Seek(static_cast<int64_t>(offset)) != static_cast<int64_t>(offset) ||
        f.Write(page.data(), file->PageSize()) != file->PageSize())
        return false;
    // Changed only after the page is written, so a failure leaves the index on its old header.
    // With 4096-byte pages, offset 8192 would be page 2.
    headerPage = static_cast<uint32_t>(offset / file->PageSize());
    return true;
}

iref<Table::Index> Index::Range(Table::Record *, uint32_t, Table::Record *, uint32_t) { return iref<Table::Index>(); }

// --- header frame ---

Index::HeaderFrame::HeaderFrame(Index *index, const iref<IndexFile::HdrRef> &lock, bool forWriting)
    : PageFrame(index, &index->headerPage), owner(index), lock(lock), forWriting(forWriting) {}

Index::HeaderFrame::~HeaderFrame() {
    // Runs before the members are destroyed, so the page is written while this frame still holds
    // the lock.
    Flush();
    // Clears the index's plain pointer to this frame, so that the next root reference opens a new
    // one.
    owner->header = nullptr;
}

void Index::HeaderFrame::Check() {
    PageFrame::Check();
    iref<DirectoryFrame> r = Root();
    if (!r)
        file->Corrupted();
    // The index may hold fewer items than the table has records, but never more.
    if (owner->table->Records()->Count() < r->Desc().itemCount)
        file->Corrupted();
    r->Check();
}

iref<DirectoryFrame> Index::HeaderFrame::Root() {
    if (root)
        return root;
    KX_IndexHeader &h = Record();
    if (h.root.page != 0) {
        root = new DirectoryFrame(owner, h.depth, &h.root);
    } else {
        root = new DirectoryFrame(owner, 1);
        // A reader gets an empty root in memory only; a writer gives it a page and records it in
        // the header at once.
        if (forWriting) {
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
    KX_IndexHeader &h = Record();
    // An unplaced empty root (a read of an index without a tree) leaves the header as it is.
    if (root->Page() != 0 &&
        (std::memcmp(&h.root, &root->Desc(), sizeof(KX_PageDesc)) != 0 || h.depth != root->Depth())) {
        // Reached only when the root moved or its descriptor or depth changed, so a plain read
        // does not mark the header.
        h.root = root->Desc();
        h.depth = root->Depth();
        MarkChanged();
    }
    root = iref<DirectoryFrame>();
}

iref<DirectoryFrame> Index::HeaderFrame::ReplaceRoot(const iref<DirectoryFrame> &fresh) {
    iref<DirectoryFrame> old = root;
    // The old root must be released first: done later, it would write its descriptor over the new
    // one.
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
    // Nested references share one header frame and its lock, so `forWriting` counts only for the
    // reference that opens it.
    if (index->header) {
        header = iref<HeaderFrame>(index->header);
    } else {
        auto *file = static_cast<IndexFile *>(index->file);
        iref<IndexFile::HdrRef> lock(new IndexFile::HdrRef(file, forWriting));
        if (!lock->Succeeded())
            return;
        auto *body = new rptr<HeaderFrame>(new HeaderFrame(index, lock, forWriting));
        header = iref<HeaderFrame>(body);
        // A plain pointer that does not keep the frame alive; the frame clears it when the last
        // reference goes.
        index->header = body;
    }
    root = header->Root();
}

Index::RootRef::~RootRef() {
    if (!header)
        return;
    // The order matters: the root is flushed first, ReleaseRoot then copies its descriptor into
    // the header, and the header is written last.
    if (root)
        root->Flush();
    header->ReleaseRoot();
    header->Flush();
}

void Index::RootRef::SetRoot(const iref<DirectoryFrame> &fresh) {
    header->ReplaceRoot(fresh);
    // This reference must follow the change, or its destructor would flush the old root.
    root = fresh;
}
