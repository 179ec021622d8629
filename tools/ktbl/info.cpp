// ktbl info: the table's structure and state, as text or as one JSON object.
#include "tables/dtable.h"
#include "tables/dtable_indexes.h"
#include "tables/index_files.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/schema.h"
#include "tools/ktbl/session.h"

#include <nlohmann/json.hpp>

namespace ktbltool {
namespace {

using Json = nlohmann::ordered_json;

// A name may fill all 128 bytes with no terminator, so the length is bounded by the array.
std::string Name(const char (&name)[128]) { return std::string(name, strnlen(name, sizeof name)); }

// Collects everything into one JSON object that serves both output forms, so text and JSON cannot
// disagree. The ordered JSON type keeps the keys in the order they are added here, which makes
// that order part of the output.
Json Describe(Table &table, const std::string &file) {
    DTable &engine = Engine(table);
    const TableStructure &s = engine.Structure();
    Json j;
    j["path"] = file;
    j["recordSize"] = engine.RecordLength();
    j["recordCount"] = table.Records()->Count();
    j["changeCounter"] = engine.Info().changeCount;
    Json fields = Json::array();
    for (const DescriptorBytes &d : s.fields) {
        const KTBL_FieldDesc &f = d.Field();
        fields.push_back(Json{{"id", f.id},
                              {"name", Name(f.name)},
                              {"type", TypeName(f)},
                              {"length", f.length},
                              {"options", OptionNames(f)}});
    }
    j["fields"] = fields;
    Json indexes = Json::array();
    for (const DescriptorBytes &d : s.indexes) {
        const KTBL_IndexDesc &x = d.Index();
        Json keys = Json::array();
        for (uint32_t k = 0; k < x.count; ++k) {
            const KTBL_IndexField &key = x.fields[k];
            // `key.field` is a 0-based number into the table's fields. One that is out of range
            // shows as "?" and is not used to index past the end of the list.
            std::string field = key.field < s.fields.size() ? Name(s.fields[key.field].Field().name) : "?";
            keys.push_back(Json{{"field", field}, {"options", KeyOptionNames(key.flags)}});
        }
        indexes.push_back(Json{
            {"id", x.id}, {"name", Name(x.name)}, {"keys", keys}, {"unique", (x.flags & ktbl::kIndexUnique) != 0}});
    }
    j["indexes"] = indexes;
    // A table without indexes gets a null `indexFile`, which differs from a file that should exist
    // but cannot be used.
    if (!s.indexes.empty()) {
        Json indexFile;
        indexFile["path"] = IndexFileName(file.c_str(), s.links, s.indexes).c_str();
        DTable::IndexesCollection &collection = engine.IndexesOfTable();
        // The page figures are read from the file's header while `lock` is held.
        iref<DTable::IndexesCollection::IndexFile::HdrRef> lock = collection.LockFile(false);
        if (lock && lock->Succeeded()) {
            indexFile["pageSize"] = lock->File()->Params().pageSize;
            indexFile["pageCount"] = lock->File()->Params().pageCount;
        } else {
            // The keys stay present with null values when the file cannot be used. PrintText tests
            // `pageSize` for null to print "not usable"; `usable` itself appears only in this
            // case.
            indexFile["pageSize"] = nullptr;
            indexFile["pageCount"] = nullptr;
            indexFile["usable"] = false;
        }
        j["indexFile"] = indexFile;
    } else {
        j["indexFile"] = nullptr;
    }
    return j;
}

// Puts commas between the names: "descending" and "nocase" become "descending,nocase", and an
// empty list gives an empty string.
std::string Joined(const Json &names) {
    std::string text;
    for (const auto &n : names)
        text += (text.empty() ? "" : ",") + n.get<std::string>();
    return text;
}

// Strings are taken out with get<std::string>() because streaming a JSON string directly would
// print it in quotes. Numbers can be streamed as they are.
void PrintText(std::ostream &out, const Json &j) {
    out << "path: " << j["path"].get<std::string>() << "\n";
    out << "record size: " << j["recordSize"] << "\n";
    out << "record count: " << j["recordCount"] << "\n";
    out << "change counter: " << j["changeCounter"] << "\n";
    out << "fields: " << j["fields"].size() << "\n";
    for (const auto &f : j["fields"]) {
        out << "  " << f["id"] << " " << f["name"].get<std::string>() << " " << f["type"].get<std::string>() << " "
            << f["length"];
        if (!f["options"].empty())
            out << " " << Joined(f["options"]);
        out << "\n";
    }
    out << "indexes: " << j["indexes"].size() << "\n";
    for (const auto &x : j["indexes"]) {
        out << "  " << x["id"] << " " << x["name"].get<std::string>() << " ";
        std::string keys;
        // Key fields are joined by "+", each with its own options in brackets, as in
        // "name(descending,nocase)+n".
        for (const auto &k : x["keys"]) {
            keys += (keys.empty() ? "" : "+") + k["field"].get<std::string>();
            if (!k["options"].empty())
                keys += "(" + Joined(k["options"]) + ")";
        }
        out << keys << (x["unique"].get<bool>() ? " unique" : "") << "\n";
    }
    const Json &file = j["indexFile"];
    if (!file.is_null()) {
        out << "index file: " << file["path"].get<std::string>() << "\n";
        if (file["pageSize"].is_null())
            out << "  not usable\n";
        else
            out << "  page size " << file["pageSize"] << ", pages " << file["pageCount"] << "\n";
    }
}

} // namespace

int Info(Console &io, const std::string &file, bool json) {
    iref<Table> table = OpenTableOrSay(io, file, ReadFlags());
    if (!table)
        return kExitProblem;
    return Guarded(io, file, [&] {
        Json j = Describe(*table, file);
        // Names are raw bytes from the table and need not be valid UTF-8. The default handler
        // would throw on such bytes; `replace` writes the replacement character in their place.
        if (json)
            io.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        else
            PrintText(io.out, j);
        return kExitOk;
    });
}

} // namespace ktbltool
