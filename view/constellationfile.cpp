#include "view/constellationfile.h"

#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "tables/ktbl.h"
#include "view/starrows.h"
#include "view/truncation.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kFieldX = 201, kFieldY = 202, kFieldZ = 203;
// Created with no sharing and without asking the user; read read-only with sharing, without asking.
constexpr uint32_t kCreateFlags = ktbl::kExclusive | ktbl::kNoUser;                    // 17
constexpr uint32_t kOpenFlags = ktbl::kNoUser | ktbl::kNewIndexFile | ktbl::kReadOnly; // 7

KTBL_FieldDesc NumberField(uint32_t id, const char *name) {
    KTBL_FieldDesc d{};
    d.size = sizeof(KTBL_FieldDesc); // 148
    d.id = id;
    d.length = 8;
    d.type = 2; // Number: an IEEE double
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.options = 0;
    return d;
}

bool Fail(WindowHandle owner, const char *prefix, const char *path) {
    string text = string(prefix) + (path ? path : "");
    AppErrorBox(text.c_str(), owner);
    return false;
}

// Writes the stars as a new table at `path` and closes it. False when any part of it failed; the engine's I/O
// failure included.
bool WriteTable(WindowHandle owner, const char *path, vec<StarPoint *> &stars, CoordinateWriter write) {
    const KTBL_FieldDesc x = NumberField(kFieldX, "x"), y = NumberField(kFieldY, "y"), z = NumberField(kFieldZ, "z");
    const KTBL_FieldDesc *fields[] = {&x, &y, &z};
    CreateTableParams params{};
    params.size = sizeof params;
    params.parent = owner;
    params.fileName = path;
    params.fields = fields;
    params.fieldCount = 3;
    return WithoutIOFailure([&]() {
        iref<Table> table = CreateTable(&params, kCreateFlags);
        return table && StoreStars(*table, stars, nullptr, write); // the last handle closes the table
    });
}

// A new, unused name in the folder of `path`, so that the finished file can take the place of the old one by a
// rename; empty on failure.
string NameBeside(const char *path) {
    string dir = DirectoryPart(path);
    std::string reserved = os::TempFileName(dir.IsEmpty() ? "." : dir.c_str(), "SKY");
    // The table is created anew under the name: the reserving empty file goes (unless another save's clean-up
    // took it already).
    if (reserved.empty() || (!os::RemoveFile(reserved.c_str()) && os::LastError() != os::error::FileNotFound))
        return string("");
    return string(reserved.c_str());
}

// Removes the SKY*.TMP files a save or a stars import killed part-way left in `dir` (ending with its separator,
// or empty for the current folder): those no live process holds (a save holds its file exclusively while it
// writes it). An empty one may be another save's reserved name and stays.
void RemoveLeftTemporaries(const string &dir) {
    std::string folder = dir.IsEmpty() ? std::string() : std::string(dir.c_str());
    std::string pattern = folder + "SKY*.TMP";
    os::FindData found;
    os::Handle search = os::FindFirst(pattern.c_str(), &found);
    if (search == os::kInvalidHandle)
        return;
    do {
        if ((found.attributes & os::kAttributeDirectory) || found.size == 0)
            continue;
        std::string path = folder + found.name;
        os::Handle h = os::OpenFile(path.c_str(), os::kGenericRead | os::kGenericWrite, 0, os::kOpenExisting,
                                    os::kAttributeNormal);
        if (h == os::kInvalidHandle)
            continue; // held by a live process, or not ours to remove
        os::CloseHandle(h);
        os::RemoveFile(path.c_str());
    } while (os::FindNext(search, &found));
    os::FindClose(search);
}

// Reads every record's stars into the empty `target`. False when the table does not open or a record cannot be
// read.
bool ReadTable(WindowHandle owner, const char *path, ivec<StarPoint> &target) {
    iref<Table> table = OpenTable(owner, path, kOpenFlags);
    if (!table)
        return false;
    Table::FieldsCollection *structure = table->Fields();
    if (!structure->ItemById(kFieldX) || !structure->ItemById(kFieldY) || !structure->ItemById(kFieldZ))
        return true;
    uint32_t count = table->Records()->Count();
    // A record that could not be read (no memory for it, a lock that failed) ends the walk early.
    return ReadStars(*table, target) && static_cast<uint32_t>(target.Count()) >= count;
}

} // namespace

bool SaveConstellation(WindowHandle owner, const char *path, vec<StarPoint *> &stars, CoordinateWriter write) {
    if (!path || !path[0])
        return Fail(owner, "Unable to create file ", path);
    RemoveLeftTemporaries(DirectoryPart(path));
    // The old file stays until the new one is whole: it is written under another name and then put in its place.
    // The table's rows are flushed by the bulk append's end before it closes; once renamed, the folder is
    // flushed too, so that after a power cut the name holds the old file or the whole new one. A finished file
    // another save's clean-up took before the rename (it is held by nobody then) is written once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        string temporary = NameBeside(path);
        if (temporary.IsEmpty())
            break;
        if (WriteTable(owner, temporary.c_str(), stars, write) && os::RenameReplacing(temporary.c_str(), path)) {
            os::FlushDirectoryOf(path);
            return true;
        }
        bool vanished = os::LastError() == os::error::FileNotFound;
        os::RemoveFile(temporary.c_str());
        if (!vanished)
            break;
    }
    return Fail(owner, "Unable to create file ", path);
}

bool LoadConstellation(WindowHandle owner, const char *path, ivec<StarPoint> &target) {
    target.Delete(0, -1);
    if (!path || !FileExists(path)) // missing, or a directory
        return Fail(owner, "Unable to open file ", path);
    if (!WithoutIOFailure([&]() { return ReadTable(owner, path, target); })) {
        target.Delete(0, -1);
        return Fail(owner, "Unable to open file ", path);
    }
    return true;
}

string ConstellationName(const char *path) {
    if (!path || !path[0])
        return string("");
    string file = FileNamePart(path);
    const char *text = file.c_str();
    size_t n = std::strlen(text), s = std::strlen(kConstellationSuffix);
    if (n > s) {
        const char *tail = text + n - s;
        bool same = true;
        for (size_t i = 0; i < s && same; ++i)
            same = std::tolower(static_cast<unsigned char>(tail[i])) ==
                   std::tolower(static_cast<unsigned char>(kConstellationSuffix[i]));
        if (same)
            return string(text, static_cast<int>(n - s));
    }
    return file;
}
