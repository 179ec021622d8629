#include "tables/dtable_indexes.h"

bool DTable::IndexesCollection::Load(const iref<DFile> &indexFile, const std::vector<DescriptorBytes> &) {
    file = indexFile;
    // The trees are the index engine's; without it the file is kept (for copies and file sets) but not used.
    return false;
}

iref<DTable::IndexesCollection::IndexFile::HdrRef> DTable::IndexesCollection::LockFile(bool) {
    return iref<IndexFile::HdrRef>();
}

bool DTable::IndexesCollection::Rebuild() { return false; }
bool DTable::IndexesCollection::CheckKeys(DTable::Record *, std::vector<int64_t> *) { return false; }
bool DTable::IndexesCollection::InsertAll(DTable::Record *) { return false; }
bool DTable::IndexesCollection::UpdateAll(DTable::Record *, const std::vector<int64_t> &) { return false; }
bool DTable::IndexesCollection::RemoveAll(DTable::Record *) { return false; }

bool DTable::IndexesCollection::SetTemporary(bool temporary) { return file ? file->SetTemporary(temporary) : false; }

void DTable::IndexesCollection::AddFiles(Files *files) const {
    if (file)
        files->Add(*file);
}
