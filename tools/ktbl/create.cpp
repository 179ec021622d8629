// ktbl create: a new shareable table, and its index file when indexes are given.
#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "tables/ktbl.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/engine_codes.h"
#include "tools/ktbl/schema.h"
#include "tools/ktbl/session.h"

#include <cstring>
#include <set>

namespace ktbltool {
namespace {

// The index file beside the table: its file name with the extension replaced by .KX.
std::string IndexFileFor(const std::string &file) {
    // Only the name part is kept, so "data/stars.ktbl" gives "stars.KX" with no directory. The
    // `dot > 0` test keeps a name that merely starts with a dot: ".stars" becomes ".stars.KX".
    std::string name = FileNamePart(file.c_str()).c_str();
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name + ".KX";
}

// For specs that CLI11 accepted as plain strings but that do not hold up here; the exit code is
// the same as for its own errors.
int Usage(Console &io, const std::string &text) {
    io.err << "ktbl create: " << text << "\n";
    return kExitUsage;
}

} // namespace

// All specs are checked before the disk is touched, so a mistake in one of them leaves an existing
// table alone even with --force.
int Create(Console &io, const std::string &file, const std::vector<std::string> &fieldSpecs,
           const std::vector<std::string> &indexSpecs, bool force) {
    std::vector<KTBL_FieldDesc> fields;
    std::set<uint32_t> ids;
    std::set<std::string> names;
    std::string error;
    for (size_t i = 0; i < fieldSpecs.size(); ++i) {
        KTBL_FieldDesc d;
        if (!ParseFieldSpec(fieldSpecs[i], static_cast<uint32_t>(i + 1), &d, &error))
            return Usage(io, error);
        // insert() returns false in `second` when the value was already in the set, which makes
        // this both the test and the record of ids in use.
        if (!ids.insert(d.id).second)
            return Usage(io, "field \"" + fieldSpecs[i] + "\": the id " + std::to_string(d.id) + " is taken");
        if (!names.insert(d.name).second)
            return Usage(io, "field \"" + fieldSpecs[i] + "\": the name is taken");
        fields.push_back(d);
    }
    // Sized once and never grown, so the descriptor pointers collected further down stay valid.
    std::vector<IndexDefinition> indexes(indexSpecs.size());
    // Index names have a set of their own: an index may bear the name of a field.
    names.clear();
    for (size_t i = 0; i < indexSpecs.size(); ++i) {
        if (!ParseIndexSpec(indexSpecs[i], static_cast<uint32_t>(i + 1), 0, fields, &indexes[i], &error))
            return Usage(io, error);
        if (!names.insert(indexes[i].Desc()->name).second)
            return Usage(io, "index \"" + indexSpecs[i] + "\": the name is taken");
    }

    if (FileExists(file.c_str())) {
        if (!force)
            return Problem(io, file + ": the file exists (--force replaces it)");
        if (!os::RemoveFile(file.c_str()))
            return Problem(io, file + ": cannot remove the old file: " + DescribeCode(os::LastError()));
    }

    // The pointers are taken only now that `fields` is complete, because a push_back could move
    // its elements and leave them dangling.
    std::vector<const KTBL_FieldDesc *> fieldPointers;
    for (const KTBL_FieldDesc &d : fields)
        fieldPointers.push_back(&d);
    std::vector<const KTBL_IndexDesc *> indexPointers;
    for (const IndexDefinition &d : indexes)
        indexPointers.push_back(d.Desc());
    KTBL_LinkFileDesc link;
    std::memset(&link, 0, sizeof link);
    link.twelve = 12;
    link.one = 1;
    link.flags = ktbl::kLinkRelative;
    link.restSize = 268;
    link.kind = ktbl::kLinkIndexFile;
    std::string indexFile = IndexFileFor(file);
    // The copy stops one byte short of the array, and the memset has zeroed that byte, so the name
    // is always terminated.
    std::strncpy(link.name, indexFile.c_str(), sizeof link.name - 1);
    const KTBL_LinkFileDesc *links[1] = {&link};
    // Without indexes the count of 0 leaves the link out, and no index file is named in the
    // message at the end.
    uint32_t linkCount = indexes.empty() ? 0 : 1;

    // Shareable: neither exclusive nor temporary. With --force an old index file is replaced too.
    uint32_t flags = ktbl::kNoUser | (force ? ktbl::kNewIndexFile : 0);
    // Cleared first so that a code reported after a failure cannot be a leftover from an earlier
    // call.
    os::SetLastError(0);
    iref<Table> table =
        CreateTable(nullptr, file.c_str(), flags, fieldPointers.data(), static_cast<uint32_t>(fieldPointers.size()),
                    links, linkCount, indexPointers.data(), static_cast<uint32_t>(indexPointers.size()));
    if (!table)
        return Problem(io, file + ": cannot create the table: " + DescribeCode(os::LastError()));
    io.out << "created " << file << ": " << fields.size() << " field(s), " << indexes.size() << " index(es)";
    if (!indexes.empty())
        io.out << ", index file " << indexFile;
    io.out << "\n";
    return kExitOk;
}

} // namespace ktbltool
