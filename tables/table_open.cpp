// Opening and creating tables: the engine's entry points.
#include "appframe/vtapp/format.h"
#include "appframe/vtapp/frame.h"
#include "appframe/vtfile/paths.h"
#include "tables/dfile_stream.h"
#include "tables/dtable.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/index_files.h"
#include "tables/ktbl.h"
#include "tables/row_journal.h"
#include "tables/structure_dialog.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// WriteTableFile answers only true or false, so CreateTable supplies this code itself when the
// write fails.
constexpr uint32_t kWriteFault = 29;

// Exclusive is tested first, so it wins when both sharing flags are set: the result is then 0, not
// read sharing. With neither flag, others may both read and write.
uint32_t ShareFor(uint32_t flags) {
    if (flags & ktbl::kExclusive)
        return 0;
    if (flags & ktbl::kShareReadOnly)
        return os::kShareRead;
    return os::kShareRead | os::kShareWrite;
}

// The index file is given the table's own structure version, both when a table is created and when
// a lost index file is replaced on opening.
KX_Params NewIndexParams(uint32_t structureVersion) {
    return KX_Params{kx::kParamsSize, structureVersion, kx::kFormatVersion, kx::kDefaultPageSize, 0, 0, 0, 0};
}

// For failures found here, which need a code of their own. Where a called function has already set
// the last error, the callers return a plain empty handle instead, so that its reason survives.
iref<Table> Fail(uint32_t code) {
    os::SetLastError(code);
    return iref<Table>();
}

// The index-file steps of opening. Returns false when the open fails; `indexFile` may stay empty (no index file).
bool OpenIndexFileOfTable(WindowHandle parent, uint32_t flags, DFile &tableFile, const Files *files,
                          const TableLayout &layout, iref<DFile> *indexFile, bool *created) {
    const TableStructure &s = layout.structure;
    // A second file handed in by the caller is used as the index file; otherwise the name is
    // worked out from the table's path, its links and its indexes.
    DFile *opened = files && files->Count() > 1
                        ? OpenIndexFile(parent, (*files)[1], flags, s.indexes)
                        : OpenIndexFile(parent, tableFile.Path().c_str(), flags, s.links, s.indexes);
    if (opened) {
        *indexFile = opened;
        return true;
    }
    uint32_t mapped = MapIndexFileError();
    bool recreatable = mapped == ktbl::kErrorIndexFileFormat || mapped == ktbl::kErrorIndexFileNotFound;
    // A reader cannot create an index file, and an error other than a bad format or a missing file
    // is no ground for replacing one. In both cases the open goes on with `indexFile` empty, which
    // is success here.
    if ((flags & ktbl::kReadOnly) || !recreatable)
        return true;
    // The user is asked only when neither flag is set. kNewIndexFile, even together with kNoUser,
    // creates the file without a question; kNoUser alone neither asks nor creates.
    if (!(flags & (ktbl::kNoUser | ktbl::kNewIndexFile))) {
        string name = IndexFileName(tableFile.Path().c_str(), s.links, s.indexes);
        aref<char> code = Format(32, "Error code 0x%08X", mapped);
        std::string text = std::string("Unable to open index file ") + name.c_str() +
                           " - incompatible file format or file not found (" + code.Get() +
                           "). Try to create new index file?";
        if (AppErrorBox(text.c_str(), parent, nullptr, box::AskOkCancel) != box::IdOk) {
            // Set again because showing the box may have changed the last error.
            os::SetLastError(mapped);
            return false;
        }
        // `flags` is a by-value copy, so the user's consent holds for this call only and OpenOn
        // still sees the caller's flags.
        flags |= ktbl::kNewIndexFile;
    }
    if (!(flags & ktbl::kNewIndexFile))
        return true; // kNoUser alone: on without the index file
    KX_Params params = NewIndexParams(layout.info.structureVersion);
    DFile *fresh =
        CreateIndexFile(parent, tableFile.Path().c_str(), flags | ktbl::kNewIndexFile, s.links, s.indexes, &params);
    // Unlike a failed open, a failed creation fails the whole table open; MapIndexFileError is
    // called here for its effect on the last error, its result being unused.
    if (!fresh) {
        MapIndexFileError();
        return false;
    }
    *indexFile = fresh;
    *created = true;
    return true;
}

// Validates the open table file and builds the table on it.
iref<Table> OpenOn(WindowHandle parent, uint32_t flags, const iref<DFile> &file, const Files *files) {
    TableLayout layout;
    DFileStream stream(*file);
    // The record length has to fit 32 bits: 4,294,967,295 is still accepted, one more is refused
    // as a format error.
    if (ReadTableFile(stream, &layout) != 0 || layout.structure.RecordLength() > 0xFFFFFFFFu)
        return Fail(ktbl::kErrorTableFormat);
    iref<DFile> indexFile;
    bool created = false;
    // A table without an index-file link skips the index steps altogether. On failure the last
    // error was set inside the call, so Fail would overwrite it.
    if (layout.structure.IndexFileLink() >= 0 &&
        !OpenIndexFileOfTable(parent, flags, *file, files, layout, &indexFile, &created))
        return iref<Table>();
    int64_t start = static_cast<int64_t>(layout.recordsPosition);
    file->Seek(start);
    iref<Table> handle;
    bool rebuilt = false;
    try {
        DTable *table = new DTable(file, (flags & ktbl::kReadOnly) != 0, layout, indexFile);
        // The handle takes the table before anything else can throw, so an exception from Rebuild
        // or LockFile still releases it.
        handle = iref<Table>(table);
        // An index file that already existed counts as rebuilt without any work; only a newly
        // created one is filled from the records. `rebuilt` can therefore end up false only when
        // `created` is true.
        rebuilt = !created || table->Indexes()->Rebuild();
        // A writer's open mends trees a killed process left mid-change (the lock's own recovery); a failure
        // there leaves the mark for the next writer.
        if (!created && !(flags & ktbl::kReadOnly))
            table->IndexesOfTable().LockFile(true);
    } catch (bool) {
        if (!created)
            throw;
    }
    // A new index file left without the records would pass for a sound one next time: it goes, and the open
    // fails, so that the next open creates and rebuilds it again.
    if (!rebuilt) {
        // The order matters: the error and the path are copied first, because the cleanup may
        // change the one and releases the object holding the other. Then both references to the
        // index file go, this one and the table's, so that it is closed before it is removed.
        uint32_t error = os::LastError();
        std::string path = indexFile->Path().c_str();
        indexFile = iref<DFile>();
        handle = iref<Table>();
        os::RemoveFile(path.c_str());
        os::SetLastError(error ? error : ktbl::kErrorNotPositioned);
    }
    return handle;
}

// A table left half-changed by a killed process (its journal beside it) is put back before it is read, through
// this open's own handle when it may write, else through a second one. A new table whose writer died goes.
// False (last error set) when the open must fail.
bool RecoverBeforeOpening(iref<DFile> &file, bool byName) {
    // A copy, since `file` may be released below while the path is still needed.
    std::string path = file->Path().c_str();
    if (!row_journal::Exists(path.c_str()))
        return true;
    iref<DFile> writable = file;
    // Recovery writes, so a read-only handle will not do. The second open can be refused, for
    // instance by the sharing mode of the first; the open then fails rather than read a
    // half-changed table.
    if (!(file->Access() & os::kGenericWrite)) {
        DFile *second = DFile::Open(path.c_str(), os::kGenericRead | os::kGenericWrite,
                                    os::kShareRead | os::kShareWrite, os::kOpenExisting);
        if (!second) {
            os::SetLastError(ktbl::kErrorRecoveryNeeded);
            return false;
        }
        writable = second;
    }
    // The whole file's lock: the journal's rows lie in the record area, whose start is not read yet.
    row_journal::Outcome found = row_journal::Recover(*writable, 0);
    // Drops the second handle, if there was one, before the file is removed or read further.
    writable = iref<DFile>();
    // Only an open by name may remove an unfinished new table, because it can close its sole
    // handle first. After the removal the caller sees "file not found", as if the table had never
    // been there. An open on the caller's own files falls through to the recovery error below.
    if (found == row_journal::Outcome::NewTable && byName) {
        file = iref<DFile>();
        found = row_journal::RecoverNewTable(path.c_str());
        os::SetLastError(found == row_journal::Outcome::Removed ? os::error::FileNotFound : ktbl::kErrorRecoveryNeeded);
        return false;
    }
    if (found == row_journal::Outcome::Failed || found == row_journal::Outcome::NewTable) {
        os::SetLastError(ktbl::kErrorRecoveryNeeded);
        return false;
    }
    // Recovery moves the file position, and the header is read next from the beginning.
    file->Seek(0);
    return true;
}

} // namespace

// Opens the file, lets RecoverBeforeOpening settle any journal, then leaves validation, index file
// and table construction to OpenOn. Recovery has to come first, since the layout must not be read
// from a half-changed file.
iref<Table> OpenTable(WindowHandle parent, const char *fileName, uint32_t flags) {
    if (!fileName)
        return Fail(os::error::InvalidParameter);
    uint32_t access = (flags & ktbl::kReadOnly) ? os::kGenericRead : os::kGenericRead | os::kGenericWrite;
    uint32_t share = ShareFor(flags);
    os::Handle h =
        os::OpenFile(fileName, access, share, os::kOpenExisting, os::kFlagRandomAccess | os::kAttributeNormal);
    if (h == os::kInvalidHandle)
        return iref<Table>();
    iref<DFile> file(new DFile(fileName, h, access, share));
    if (!RecoverBeforeOpening(file, true))
        return iref<Table>();
    return OpenOn(parent, flags, file, nullptr);
}

// Opens a table on files the caller already has open: the first is the table, the second, if
// present, its index file. Further entries are ignored. The table works on a duplicate of the
// first.
iref<Table> OpenTable(WindowHandle parent, uint32_t flags, const Files &files) {
    if (files.Count() == 0)
        return Fail(os::error::InvalidParameter);
    for (size_t i = 0; i < files.Count() && i < 2; ++i)
        files[i].Seek(0);
    DFile *copy = files[0].Duplicate();
    iref<DFile> file(copy);
    // The duplicate is an object even when duplicating failed, so its handle is what must be
    // tested. `file` already owns it and releases it on this return.
    if (!copy->Handle().IsValid())
        return Fail(os::error::InvalidHandle);
    // Closing the duplicate must not delete the caller's file, even if the original is marked
    // temporary.
    copy->SetTemporary(false);
    if (!RecoverBeforeOpening(file, false))
        return iref<Table>();
    files[0].Seek(0);
    return OpenOn(parent, flags, file, &files);
}

// Splits the 64-bit time into two halves: 0x01DA000012345678 gives low 0x12345678 and high
// 0x01DA0000. All three times start equal, and the members not set here stay zero.
KTBL_TableInfo NewTableInfo(uint64_t now) {
    KTBL_TableInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = ktbl::kInfoSize;
    info.createdLow = info.changedLow = info.restructuredLow = static_cast<uint32_t>(now);
    info.createdHigh = info.changedHigh = info.restructuredHigh = static_cast<uint32_t>(now >> 32);
    info.changeCount = 1;
    info.structureVersion = 1;
    return info;
}

// Arguments and structure are checked before any file is made. From then on the table file counts
// as temporary until header and index file are both in place, so each early return deletes it.
iref<Table> CreateTable(WindowHandle parent, const KTBL_TableInfo &info, const char *fileName, uint32_t flags,
                        const KTBL_FieldDesc *const *fields, uint32_t fieldCount, const KTBL_LinkFileDesc *const *links,
                        uint32_t linkCount, const KTBL_IndexDesc *const *indexes, uint32_t indexCount) {
    if (parent && !frameos::IsWindow(parent))
        return Fail(os::error::InvalidWindowHandle);
    if (!fileName || !*fileName || (flags & ktbl::kReadOnly) || !fields || fieldCount == 0 || fieldCount >= 0x80000000u)
        return Fail(os::error::InvalidParameter);
    TableLayout layout;
    if (PrepareTableStructure(fields, fieldCount, links, linkCount, indexes, indexCount, &layout.structure) != 0 ||
        layout.structure.RecordLength() > 0xFFFFFFFFu)
        return Fail(os::error::InvalidParameter);

    uint32_t access = os::kGenericRead | os::kGenericWrite;
    uint32_t attributes = os::kFlagRandomAccess | os::kAttributeNormal;
    iref<DFile> file;
    if (flags & ktbl::kTemporary) {
        string path = TempFileName("KTBL");
        if (path.IsEmpty())
            return iref<Table>();
        // The temporary file is opened unshared whatever the sharing flags say, and kCreateAlways
        // accepts a file already present under the generated name.
        os::Handle h = os::OpenFile(path.c_str(), access, 0, os::kCreateAlways, attributes);
        if (h == os::kInvalidHandle) {
            // Saved before RemoveFile, which may set an error of its own.
            uint32_t error = os::LastError();
            os::RemoveFile(path.c_str());
            return Fail(error);
        }
        // The requested name is the display name: the file is deleted when the table goes.
        file = new DFile(path.c_str(), h, access, 0, fileName);
    } else {
        uint32_t share = ShareFor(flags);
        // kCreateNew fails when the file exists, so creating a table cannot overwrite one.
        os::Handle h = os::OpenFile(fileName, access, share, os::kCreateNew, attributes);
        if (h == os::kInvalidHandle)
            return iref<Table>();
        file = new DFile(fileName, h, access, share);
    }
    // A failure part-way leaves no file behind.
    file->SetTemporary(true);
    DFileStream stream(*file);
    // The layout is filled in by hand because nothing is read back: the info and its position
    // here, the records position by WriteTableFile.
    layout.info = info;
    layout.infoPosition = 256 + 24;
    if (!WriteTableFile(stream, info, layout.structure, &layout.recordsPosition))
        return Fail(kWriteFault);
    iref<DFile> indexFile;
    if (!layout.structure.indexes.empty()) {
        KX_Params params = NewIndexParams(info.structureVersion);
        // The display name makes a temporary table's index file follow the requested name instead
        // of the generated path. No rebuild is needed, as the table has no rows yet.
        DFile *fresh = CreateIndexFile(parent, file->DisplayName().c_str(), flags, layout.structure.links,
                                       layout.structure.indexes, &params);
        if (!fresh) {
            MapIndexFileError();
            return iref<Table>();
        }
        indexFile = fresh;
    }
    // The last step that decides whether the file stays: a named table is kept from here on, a
    // temporary one remains marked for deletion.
    if (!(flags & ktbl::kTemporary))
        file->SetTemporary(false);
    return iref<Table>(new DTable(file, false, layout, indexFile));
}

iref<Table> CreateTable(WindowHandle parent, const char *fileName, uint32_t flags, const KTBL_FieldDesc *const *fields,
                        uint32_t fieldCount, const KTBL_LinkFileDesc *const *links, uint32_t linkCount,
                        const KTBL_IndexDesc *const *indexes, uint32_t indexCount) {
    return CreateTable(parent, NewTableInfo(os::SystemTimeAsFileTime()), fileName, flags, fields, fieldCount, links,
                       linkCount, indexes, indexCount);
}

iref<Table> CreateTable(const CreateTableParams *p, uint32_t flags) {
    // The size must match exactly, so a block laid out differently is refused before its other
    // members are read.
    if (!p || p->size != sizeof(CreateTableParams))
        return Fail(os::error::InvalidParameter);
    return CreateTable(p->parent, p->fileName, flags, p->fields, p->fieldCount, p->links, p->linkCount, p->indexes,
                       p->indexCount);
}

// Repeats dialog and creation until a table is made or the user gives up. `fileName` supplies the
// first suggestion and receives the chosen name only on success; null is allowed.
iref<Table> CreateTableInteractively(WindowHandle parent, string *fileName, uint32_t flags) {
    if (flags & ktbl::kNoUser)
        return Fail(ktbl::kErrorInteractiveRefused);
    EditStructParams params;
    params.owner = parent;
    params.fileName = fileName ? *fileName : string("");
    // The structure last tried, to start the dialog from on a retry.
    DescriptorPointers pointers;
    // Declared outside the loop because `params.initial` points to it during the next dialog run.
    // It in turn points into `pointers`, `chosen` and `name`, which must live as long.
    CreateTableParams tried = {};
    TableStructure chosen;
    string name;
    for (;;) {
        if (!RunStructureDialog(params))
            return Fail(ktbl::kErrorCancelled);
        // Copies: the dialog may replace the lists when it runs again.
        chosen.fields = params.fields;
        chosen.links = params.links;
        chosen.indexes = params.indexes;
        name = params.fileName;
        // Has to follow the copying above: the pointers refer to the elements of `chosen`, and
        // assigning the lists again can move them.
        pointers.Point(chosen);
        tried = {sizeof(CreateTableParams),
                 parent,
                 name.c_str(),
                 pointers.fields.data(),
                 static_cast<uint32_t>(pointers.fields.size()),
                 pointers.links.data(),
                 static_cast<uint32_t>(pointers.links.size()),
                 pointers.indexes.data(),
                 static_cast<uint32_t>(pointers.indexes.size())};
        iref<Table> table = CreateTable(&tried, flags);
        if (table) {
            if (fileName)
                *fileName = name;
            return table;
        }
        aref<char> text = Format(64, "Unable to create the table. Error code 0x%08X", os::LastError());
        // Any answer but Retry ends as a cancellation, which replaces the creation error just
        // shown.
        if (AppErrorBox(text.c_str(), parent, nullptr, box::AskRetry) != box::IdRetry)
            return Fail(ktbl::kErrorCancelled);
        // The next dialog starts from the refused structure, so the user's entries are not lost.
        params.initial = &tried;
    }
}
