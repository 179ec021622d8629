/*
 * Keeps the working indexes of a table being edited, together with the name of their index file.
 * Load and Make give each entry private copies of its key fields, renumber the keys to point into
 * those copies, and remember in `stands` which working field each copy came from. WorkingKeys and
 * Results turn this back into present field positions, so moving fields does not disturb an index.
 * Validity is a stored flag: after a field changes, CheckAll has to run before IsValid is asked.
 * The entries hold bare pointers to working fields, so Forget has to be called when a field leaves
 * the list.
 */
#include "tabledialog/indexlist.h"

#include "appframe/vtapp/exceptions.h"
#include "appframe/vtapp/format.h"
#include "appframe/vtfile/paths.h"
#include "tabledialog/fieldtexts.h"
#include "tables/ktbl.h"
#include "tables/structure_dialog.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kHeadSize = ktbl::kIndexDescBaseSize;

// Takes just the fixed part, because the key entries that may follow it are kept apart in the
// entry. The size is set to match, whatever the source said.
KTBL_IndexDesc Head(const KTBL_IndexDesc &source) {
    KTBL_IndexDesc head;
    std::memset(&head, 0, sizeof head);
    std::memcpy(&head, &source, kHeadSize);
    head.size = kHeadSize;
    return head;
}

// The form a link must have before Results writes a name into it; a link of another form is left
// as it is.
bool ValidLinkWords(const KTBL_LinkFileDesc &l) {
    return l.twelve >= 12 && l.one == 1 && l.restSize >= 268 && l.kind == ktbl::kLinkIndexFile;
}
} // namespace

// Size and count are computed from the keys and not taken from `head`, so they cannot disagree.
// Two keys give 148 + 2 * 12 = 172 bytes.
DescriptorBytes IndexDesc::Bytes() const {
    std::vector<uint8_t> bytes(kHeadSize + ktbl::kIndexFieldSize * keys.size());
    KTBL_IndexDesc out = head;
    out.size = static_cast<uint32_t>(bytes.size());
    out.count = static_cast<uint32_t>(keys.size());
    std::memcpy(bytes.data(), &out, kHeadSize);
    // The data pointer of an empty vector may be null, which memcpy does not allow even for zero
    // bytes.
    if (!keys.empty())
        std::memcpy(bytes.data() + kHeadSize, keys.data(), ktbl::kIndexFieldSize * keys.size());
    return DescriptorBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), sizeof(KTBL_IndexDesc));
}

string TableDirectory(const char *tableFile) { return DirectoryPart(FullPath(tableFile).c_str()); }

// Starts by clearing everything, so it can be called again; a null `initial` leaves an empty list
// without a file name. `fields` must still be in the order of the initial fields, because the
// stored field numbers are used as positions in it.
void IndexList::Load(const CreateTableParams *initial, const FieldList &fields, const char *tableFile) {
    entries.clear();
    link = -1;
    fileName = string("");
    relative = false;
    if (!initial)
        return;
    if (initial->indexCount > 0) {
        // The sheet edits one index file, so all indexes must share one link and it must exist.
        // Link 5 in a table with two links leaves `link` at -1 and the name empty, and Results
        // then appends a new link.
        uint32_t common = initial->indexes[0]->link;
        bool found = true;
        for (uint32_t i = 0; i < initial->indexCount; ++i)
            if (initial->indexes[i]->link != common || common >= initial->linkCount)
                found = false;
        if (found)
            link = static_cast<int>(common);
    }
    if (link >= 0) {
        const KTBL_LinkFileDesc &l = *initial->links[link];
        // strnlen stops at the array's end, since a name that fills it has no terminator.
        string name(l.name, static_cast<int>(strnlen(l.name, sizeof l.name)));
        fileName = name.IsEmpty() ? BaseName(tableFile) + ".KX" : name;
        relative = (l.flags & ktbl::kLinkRelative) != 0;
    }
    for (uint32_t i = 0; i < initial->indexCount; ++i) {
        const KTBL_IndexDesc &d = *initial->indexes[i];
        Entry entry;
        entry.head = Head(d);
        for (uint32_t k = 0; k < d.count; ++k) {
            KTBL_IndexField key = d.fields[k];
            const KTBL_FieldDesc *working =
                key.field < static_cast<uint32_t>(fields.Count()) ? fields.At(key.field) : nullptr;
            KTBL_FieldDesc copy;
            // Check compares whole descriptors byte by byte, so whatever the source does not fill
            // must be zero. A source longer than the struct is cut to its size.
            std::memset(&copy, 0, sizeof copy);
            if (key.field < initial->fieldCount)
                std::memcpy(&copy, initial->fields[key.field],
                            std::min<uint32_t>(initial->fields[key.field]->size, sizeof copy));
            // Taken before the push, so this is the position the new copy gets. A field used by
            // two keys gets two copies.
            key.field = static_cast<uint32_t>(entry.copies.size());
            entry.copies.push_back(copy);
            entry.stands.push_back(working);
            entry.keys.push_back(key);
        }
        entries.push_back(entry);
    }
    CheckAll(fields);
}

namespace {
// `base` with the default extension ".KX", resolved against the table's directory, and made relative to it again
// when `relative` is set.
string ConvertedName(const string &base, bool relative, const char *tableFile) {
    string directory = TableDirectory(tableFile);
    string withExtension = WithDefaultExtension(base.c_str(), ".KX");
    // Resolved against the table's directory, not the current one: a relative name means the table's neighbour.
    string full =
        directory.IsEmpty() ? FullPath(withExtension.c_str()) : ResolvePath(directory.c_str(), withExtension.c_str());
    // Without a directory there is nothing to be relative to, so the full name is returned. For a
    // table in C:\data, "C:\other\x" becomes "..\other\x.KX".
    return relative && !directory.IsEmpty() ? CombinePath(directory.c_str(), full.c_str()) : full;
}
} // namespace

bool IndexList::Convert(const char *name, bool wantRelative, const char *tableFile) {
    string base = name ? string(name) : fileName;
    // Reached both for an empty `name` and for a null one while no name is set.
    if (base.IsEmpty())
        base = BaseName(tableFile);
    string result = ConvertedName(base, wantRelative, tableFile);
    // The names are compared exactly, so a change of case alone counts as a change.
    if (result == fileName && wantRelative == relative)
        return false;
    fileName = result;
    relative = wantRelative;
    return true;
}

// Rebuilds the old table's default in the present relative form and goes on only if the name still
// matches it, ignoring case. From t.KTBL to t2.KTBL, "t.KX" becomes "t2.KX", while "mine.KX"
// stays.
bool IndexList::FollowTable(const char *oldTable, const char *newTable) {
    if (fileName.IsEmpty() ||
        !SameName(fileName.c_str(), ConvertedName(BaseName(oldTable), relative, oldTable).c_str()))
        return false;
    string result = ConvertedName(BaseName(newTable), relative, newTable);
    // Happens when a table with a relative name only changes its directory: "t.KX" is the default
    // in both places.
    if (result == fileName)
        return false;
    fileName = result;
    return true;
}

// The first failed check decides the message: zero id, id in use, name length, name in use.
void IndexList::Validate(const KTBL_IndexDesc &head, int except) const {
    if (head.id == 0)
        throw VTAppException("Index cannot have zero id");
    for (int i = 0; i < Count(); ++i)
        if (i != except && entries[i].head.id == head.id)
            throw VTAppException((string("Identifier ") + IdText(head.id) + " is already in use").c_str());
    string name = NameText(head.name);
    // NameText can return 128 characters when the array has no terminator, so the upper limit is a
    // real case.
    if (name.Length() < 1 || name.Length() > 127)
        throw VTAppException("Incorrect index name length");
    // Names that differ only in case clash: "byprice" is refused beside "ByPrice".
    for (int i = 0; i < Count(); ++i)
        if (i != except && SameName(entries[i].head.name, name.c_str()))
            throw VTAppException((string("Index name \"") + name + "\" is already in use").c_str());
}

// The keys come in with working field positions and leave with positions in the entry's own
// copies. A position outside the list, such as the 4294967295 that WorkingKeys gives for a lost
// field, gets a zeroed copy and no working field, which makes the entry invalid.
IndexList::Entry IndexList::Make(const KTBL_IndexDesc &head, const std::vector<KTBL_IndexField> &keys,
                                 const FieldList &fields) const {
    Entry entry;
    entry.head = Head(head);
    for (KTBL_IndexField key : keys) {
        const KTBL_FieldDesc *working =
            key.field < static_cast<uint32_t>(fields.Count()) ? fields.At(static_cast<int>(key.field)) : nullptr;
        KTBL_FieldDesc copy;
        std::memset(&copy, 0, sizeof copy);
        if (working)
            copy = *working;
        // Set here so that callers need not supply a correct size.
        key.size = ktbl::kIndexFieldSize;
        key.field = static_cast<uint32_t>(entry.copies.size());
        entry.copies.push_back(copy);
        entry.stands.push_back(working);
        entry.keys.push_back(key);
    }
    entry.head.count = static_cast<uint32_t>(entry.keys.size());
    Check(entry, fields);
    return entry;
}

int IndexList::Add(const KTBL_IndexDesc &head, const std::vector<KTBL_IndexField> &keys, const FieldList &fields) {
    entries.push_back(Make(head, keys, fields));
    return Count() - 1;
}

void IndexList::Replace(int i, const KTBL_IndexDesc &head, const std::vector<KTBL_IndexField> &keys,
                        const FieldList &fields) {
    // A position out of range is ignored.
    if (i >= 0 && i < Count())
        entries[i] = Make(head, keys, fields);
}

void IndexList::Remove(int i) {
    if (i >= 0 && i < Count())
        entries.erase(entries.begin() + i);
}

bool IndexList::Move(const std::vector<int> &selected, bool up) {
    // Whole entries are swapped, so keys, copies and working fields stay together.
    return MoveRows(selected, Count(), up, [this](int a, int b) { std::swap(entries[a], entries[b]); });
}

// `i` must be in range. The result has one key per stored key in the same order, which lets the
// caller pair the two by position.
std::vector<KTBL_IndexField> IndexList::WorkingKeys(int i, const FieldList &fields) const {
    std::vector<KTBL_IndexField> keys;
    const Entry &entry = entries[i];
    for (KTBL_IndexField key : entry.keys) {
        const KTBL_FieldDesc *working = key.field < entry.stands.size() ? entry.stands[key.field] : nullptr;
        int at = working ? fields.IndexOf(working) : -1;
        // -1 turns into 4294967295, which is outside any field list and so marks a lost field.
        key.field = static_cast<uint32_t>(at);
        keys.push_back(key);
    }
    return keys;
}

// Clears just the pointers. Keys and copies stay, so the index can still show its field names, and
// its `valid` flag changes at the next check.
void IndexList::Forget(const KTBL_FieldDesc *field) {
    for (Entry &entry : entries)
        for (const KTBL_FieldDesc *&stand : entry.stands)
            if (stand == field)
                stand = nullptr;
}

bool IndexList::Check(Entry &entry, const FieldList &fields) const {
    entry.valid = true;
    for (const KTBL_IndexField &key : entry.keys) {
        const KTBL_FieldDesc *working = key.field < entry.stands.size() ? entry.stands[key.field] : nullptr;
        // IndexOf comes before memcmp, so a pointer that is no longer in the list is not read
        // through. Forget is still needed, as a new field might be given the address of an old
        // one.
        if (!working || fields.IndexOf(working) < 0 ||
            std::memcmp(working, &entry.copies[key.field], sizeof(KTBL_FieldDesc)) != 0) {
            entry.valid = false;
            break;
        }
    }
    return entry.valid;
}

bool IndexList::CheckAll(const FieldList &fields) {
    bool all = true;
    // Check stands first in the condition so that it runs for every entry; the other way round,
    // the first invalid index would leave later flags out of date.
    for (Entry &entry : entries)
        all = Check(entry, fields) && all;
    return all;
}

bool IndexList::IsValid() const {
    for (const Entry &entry : entries)
        if (!entry.valid)
            return false;
    // Both empty or both present: indexes need a file, and a file name without indexes is refused
    // too.
    return entries.empty() == fileName.IsEmpty();
}

// Does not look at validity: a key whose field is gone is written with field number 4294967295, so
// IsValid should hold before the result is used.
void IndexList::Results(const CreateTableParams *initial, const FieldList &fields, EditStructParams &params) const {
    params.links.clear();
    // The initial links are copied in their order, so `link` and other ordinals into them still
    // fit.
    if (initial)
        for (uint32_t i = 0; i < initial->linkCount; ++i)
            params.links.push_back(*initial->links[i]);
    params.indexes.clear();
    // Without indexes the links stay as they were, and the file name is not written.
    if (entries.empty())
        return;
    int ordinal = link;
    // No usable link was loaded, so one is appended. A new table without links gets ordinal 0.
    if (ordinal < 0 || ordinal >= static_cast<int>(params.links.size())) {
        KTBL_LinkFileDesc l;
        std::memset(&l, 0, sizeof l);
        l.twelve = 12;
        l.one = 1;
        l.restSize = 268;
        l.kind = ktbl::kLinkIndexFile;
        params.links.push_back(l);
        ordinal = static_cast<int>(params.links.size()) - 1;
    }
    // Taken after the append, because push_back can move the elements and leave an earlier
    // reference dangling.
    KTBL_LinkFileDesc &l = params.links[ordinal];
    if (ValidLinkWords(l)) {
        // Clearing first leaves no rest of a longer old name, and copying at most one byte less
        // than the array keeps a terminator.
        std::memset(l.name, 0, sizeof l.name);
        std::memcpy(l.name, fileName.c_str(), std::min<size_t>(std::strlen(fileName.c_str()), sizeof l.name - 1));
        if (relative)
            l.flags |= ktbl::kLinkRelative;
        else
            l.flags &= ~ktbl::kLinkRelative;
    }
    for (const Entry &entry : entries) {
        IndexDesc result;
        result.head = entry.head;
        // All result indexes share the one link, whether it was loaded or just appended.
        result.head.link = static_cast<uint32_t>(ordinal);
        for (KTBL_IndexField key : entry.keys) {
            const KTBL_FieldDesc *working = key.field < entry.stands.size() ? entry.stands[key.field] : nullptr;
            // Looked up now and not when the index was made, so the numbers follow fields moved
            // since: Price moved from 1 to 0 is written as 0.
            int at = working ? fields.IndexOf(working) : -1;
            key.field = static_cast<uint32_t>(at);
            result.keys.push_back(key);
        }
        params.indexes.push_back(result.Bytes());
    }
}
