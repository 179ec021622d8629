/*
 * Names, creates and validates the index file that belongs to a table. IndexFileName turns the
 * link shared by the index descriptors into a path, which both CreateIndexFile and the path form
 * of OpenIndexFile start from. Creation writes the header pages and then one header page per
 * index; opening checks that same layout, in the same descriptor order, before handing out a
 * DFile. Expected failures come back as null with the reason in the last error, while a short
 * write during creation goes to ThrowIOFailure.
 */
#include "tables/index_files.h"

#include "appframe/vtfile/paths.h"
#include "tables/ktbl.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The order decides between conflicting flags: exclusive or temporary use wins over shared
// reading, and with none of these flags others may both read and write.
uint32_t ShareFor(uint32_t flags) {
    if (flags & (ktbl::kExclusive | ktbl::kTemporary))
        return 0;
    if (flags & ktbl::kShareReadOnly)
        return os::kShareRead;
    return os::kShareRead | os::kShareWrite;
}

// Sets the last error and yields the caller's "nothing" value, so that a failing path can be a
// single return statement.
template <class T> T Fail(uint32_t code, T none) {
    os::SetLastError(code);
    return none;
}

DFile *Incompatible() { return Fail<DFile *>(ktbl::kErrorIndexFileFormat, nullptr); }

// Copies the bytes instead of casting the pointer, because fields are read at unaligned offsets
// such as 127.
uint32_t U32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// True when nothing is lost by replacing the file at `path` with a new index file: there is none, it is empty,
// or it begins as an index file does (its signature; the parameter block that follows may be damaged).
bool ReplaceableAsIndexFile(const char *path) {
    os::Handle h = os::OpenFile(path, os::kGenericRead, os::kShareRead | os::kShareWrite | os::kShareDelete,
                                os::kOpenExisting, os::kAttributeNormal);
    // A missing file or directory means there is nothing to lose. Any other failure to open, such
    // as denied access, counts as not replaceable, since the content could not be examined.
    if (h == os::kInvalidHandle)
        return os::LastError() == os::error::FileNotFound || os::LastError() == os::error::PathNotFound;
    uint8_t head[sizeof(KTBL_Signature)] = {};
    uint32_t got = 0;
    uint64_t size = 0;
    // An empty file is not read at all; it is accepted below by its size alone.
    bool read = os::GetFileSize(h, &size) && (size == 0 || os::ReadFile(h, head, sizeof head, &got));
    os::CloseHandle(h);
    if (!read)
        return false;
    if (size == 0)
        return true;
    const auto *sig = reinterpret_cast<const KTBL_Signature *>(head);
    // A file shorter than the signature leaves `got` small and is refused, even if its few bytes
    // match.
    return got == sizeof head && std::memcmp(sig->maker, ktbl::kMakerTag, sizeof ktbl::kMakerTag) == 0 &&
           std::memcmp(sig->format, ktbl::kIndexFormatName, sizeof ktbl::kIndexFormatName) == 0;
}

} // namespace

string IndexFileName(const char *tablePath, const std::vector<KTBL_LinkFileDesc> &links,
                     const std::vector<DescriptorBytes> &indexes) {
    if (indexes.empty())
        return Fail(os::error::InvalidParameter, string(""));
    // The first descriptor sets the link that the others must repeat. With links 2, 2, 3 the third
    // one fails the call, because one index file serves all the indexes.
    uint32_t link = indexes[0].Index().link;
    for (const DescriptorBytes &d : indexes)
        if (d.Index().link == 0xFFFFFFFFu || d.Index().link != link)
            return Fail(os::error::InvalidParameter, string(""));
    if (link >= links.size())
        return string("");
    const KTBL_LinkFileDesc &l = links[link];
    string name(l.name, static_cast<int>(sizeof l.name));
    if (!(l.flags & ktbl::kLinkRelative))
        return name;
    // Relative to the table file's directory; an absolute name stays as it is.
    string directory = DirectoryPart(FullPath(tablePath).c_str());
    return ResolvePath(directory.c_str(), name.c_str());
}

// Starts from zeroed bytes, so whatever the signature and the parameters do not cover is zero in
// the file.
std::vector<uint8_t> IndexFileHeader(const KX_Params &params) {
    std::vector<uint8_t> header(kx::kHeaderSize, 0);
    auto *sig = reinterpret_cast<KTBL_Signature *>(header.data());
    std::memcpy(sig->maker, ktbl::kMakerTag, sizeof ktbl::kMakerTag);
    std::memcpy(sig->format, ktbl::kIndexFormatName, sizeof ktbl::kIndexFormatName);
    std::memcpy(sig->creator, ktbl::kCreatorName, sizeof ktbl::kCreatorName);
    sig->size = ktbl::kSignatureSize;
    std::memcpy(header.data() + kx::kParamsOffset, &params, sizeof params);
    return header;
}

DFile *CreateIndexFile(WindowHandle, const char *tablePath, uint32_t flags, const std::vector<KTBL_LinkFileDesc> &links,
                       const std::vector<DescriptorBytes> &indexes, const KX_Params *params) {
    // Everything is checked before the disk is touched, so rejected parameters neither create nor
    // truncate a file.
    if (!params || params->size != kx::kParamsSize || params->formatVersion != kx::kFormatVersion ||
        params->pageSize < kx::kMinPageSize || (flags & ktbl::kReadOnly))
        return Fail<DFile *>(os::error::InvalidParameter, nullptr);
    string name = IndexFileName(tablePath, links, indexes);
    if (name.IsEmpty())
        return nullptr;
    uint32_t access = os::kGenericRead | os::kGenericWrite;
    uint32_t share = ShareFor(flags);
    uint32_t attributes = os::kFlagRandomAccess | os::kAttributeNormal;
    std::unique_ptr<DFile> file;
    if (flags & ktbl::kTemporary) {
        string path = TempFileName("KX");
        if (path.IsEmpty())
            return nullptr;
        os::Handle h = os::OpenFile(path.c_str(), access, share, os::kCreateAlways, attributes);
        if (h == os::kInvalidHandle) {
            // The error is saved first because RemoveFile may set a last error of its own and hide
            // why the open failed.
            uint32_t error = os::LastError();
            os::RemoveFile(path.c_str());
            return Fail<DFile *>(error, nullptr);
        }
        // The resolved name is shown; the file itself goes when closed.
        file.reset(new DFile(path.c_str(), h, access, share, name.c_str()));
    } else {
        // A link may name any path: a file there that is not an index file is the user's, never replaced.
        if ((flags & ktbl::kNewIndexFile) && !ReplaceableAsIndexFile(name.c_str()))
            return Fail<DFile *>(os::error::FileExists, nullptr);
        // Without the new-file flag an existing file makes the open fail. With it,
        // ReplaceableAsIndexFile has already agreed to the loss of the old content.
        uint32_t creation = (flags & ktbl::kNewIndexFile) ? os::kCreateAlways : os::kCreateNew;
        os::Handle h = os::OpenFile(name.c_str(), access, share, creation, attributes);
        if (h == os::kInvalidHandle)
            return nullptr;
        file.reset(new DFile(name.c_str(), h, access, share));
    }
    // A failure part-way leaves no file behind.
    file->SetTemporary(true);
    // The file is laid out as h header pages followed by n index header pages. With h = 1 and n =
    // 3 the index headers are pages 1 to 3, and both the page count and the free list head are 4,
    // so no page in the file is on the free list.
    uint32_t p = params->pageSize;
    uint32_t n = static_cast<uint32_t>(indexes.size());
    uint32_t h = kx::HeaderPages(p);
    // The caller's block stays untouched; only this copy receives the counts and positions.
    KX_Params written = *params;
    written.pageCount = written.freeListHead = h + n;
    written.indexCount = n;
    written.firstIndexPage = h;
    std::vector<uint8_t> page(size_t(h) * p, 0);
    std::vector<uint8_t> header = IndexFileHeader(written);
    std::memcpy(page.data(), header.data(), header.size());
    file->Seek(0);
    if (file->Write(page.data(), static_cast<uint32_t>(page.size())) != page.size())
        ThrowIOFailure();
    // One zeroed buffer serves every index. Each record overwrites the same leading bytes, so the
    // rest of each page stays zero.
    page.assign(p, 0);
    // The writes follow one another from the end of the header pages, so the order of the
    // descriptors becomes the order of the pages, which OpenIndexFile later relies on.
    for (const DescriptorBytes &d : indexes) {
        KX_IndexHeader record = {kx::kIndexHeaderSize, d.Index().id, {kx::kNoItem, 0, 0, 0}, 1};
        std::memcpy(page.data(), &record, sizeof record);
        if (file->Write(page.data(), p) != p)
            ThrowIOFailure();
    }
    // Only now, with every page written, may a permanent file outlive its handle. A temporary one
    // keeps the mark and is deleted on closing.
    if (!(flags & ktbl::kTemporary))
        file->SetTemporary(false);
    return file.release();
}

DFile *OpenIndexFile(WindowHandle owner, const char *tablePath, uint32_t flags,
                     const std::vector<KTBL_LinkFileDesc> &links, const std::vector<DescriptorBytes> &indexes) {
    string name = IndexFileName(tablePath, links, indexes);
    // The code is set here because IndexFileName leaves the last error alone when the link is out
    // of range.
    if (name.IsEmpty())
        return Fail<DFile *>(os::error::InvalidParameter, nullptr);
    uint32_t access = (flags & ktbl::kReadOnly) ? os::kGenericRead : os::kGenericRead | os::kGenericWrite;
    // Unlike ShareFor, the temporary flag plays no part in the sharing chosen here.
    uint32_t share = (flags & ktbl::kExclusive)       ? 0
                     : (flags & ktbl::kShareReadOnly) ? os::kShareRead
                                                      : os::kShareRead | os::kShareWrite;
    std::unique_ptr<DFile> file(DFile::Open(name.c_str(), access, share, os::kOpenExisting));
    if (!file)
        return nullptr;
    // The other overload works on a duplicate, so the DFile opened here is closed on return
    // whether or not validation succeeds.
    return OpenIndexFile(owner, *file, flags, indexes);
}

// The caller keeps `open`; the result owns its own handle and must be released separately.
DFile *OpenIndexFile(WindowHandle, DFile &open, uint32_t, const std::vector<DescriptorBytes> &indexes) {
    if (open.Path().IsEmpty() || !open.Handle().IsValid())
        return Fail<DFile *>(os::error::InvalidParameter, nullptr);
    std::unique_ptr<DFile> file(open.Duplicate());
    if (!file->Handle().IsValid())
        return Fail<DFile *>(os::error::InvalidParameter, nullptr);
    // Each check below runs only while `valid` still holds, so the first failure skips the rest
    // and no later step uses fields that were not verified.
    bool valid;
    {
        // One lock spans all the reads, and the inner block releases it before the file is closed
        // or handed out.
        iref<FileLocker> lock = file->Lock(0, DFile::kToTheEnd);
        uint8_t head[kx::kHeaderSize];
        valid = file->Seek(0) == 0 && file->Read(head, sizeof head) == sizeof head;
        // 1: the signature.
        const auto *sig = reinterpret_cast<const KTBL_Signature *>(head);
        valid = valid && std::memcmp(sig->maker, ktbl::kMakerTag, sizeof ktbl::kMakerTag) == 0 &&
                std::memcmp(sig->format, ktbl::kIndexFormatName, sizeof ktbl::kIndexFormatName) == 0 &&
                U32(head + 127) == ktbl::kSignatureSize;
        KX_Params params;
        std::memcpy(&params, head + kx::kParamsOffset, sizeof params);
        // 2: the parameter block.
        valid = valid && params.size >= 4 && params.formatVersion == kx::kFormatVersion &&
                params.pageSize >= kx::kMinPageSize && params.indexCount > 0;
        // 3: the pages the header takes.
        uint64_t h = valid ? (uint64_t(kx::kParamsOffset) + params.size + params.pageSize - 1) / params.pageSize : 0;
        // The 64-bit `h` widens the sum, so a huge index count cannot wrap around and pass.
        valid = valid && h + params.indexCount <= params.pageCount && params.freeListHead >= h &&
                params.firstIndexPage >= h;
        // 4 and 5: one header page per index, in the order of the descriptors.
        valid = valid && params.indexCount == indexes.size();
        for (uint32_t i = 0; valid && i < params.indexCount; ++i) {
            // With the first index page at 1 and pages of 4096 bytes, index 2 is looked up at (1 +
            // 2) * 4096 = 12288. Offsets beyond the signed range that Seek takes are refused.
            uint64_t at = (uint64_t(params.firstIndexPage) + i) * params.pageSize;
            uint8_t record[kx::kIndexHeaderSize];
            valid = at <= uint64_t(INT64_MAX) && file->Seek(static_cast<int64_t>(at)) == static_cast<int64_t>(at) &&
                    file->Read(record, sizeof record) == sizeof record && U32(record) == kx::kIndexHeaderSize &&
                    U32(record + 4) == indexes[i].Index().id;
        }
    }
    if (!valid)
        return Incompatible();
    return file.release();
}

// Error 80 (0x50) becomes 0x20010050. A second call changes nothing, because a mapped value is
// already above 0xFFFF; a last error of zero is mapped too, to 0x20010000.
uint32_t MapIndexFileError() {
    uint32_t error = os::LastError();
    if (error <= 0xFFFF) {
        error |= 0x20010000u;
        os::SetLastError(error);
    }
    return error;
}
