// The kill harness: a worker process makes every kind of change to an indexed table (appends, updates, inserts
// before the last row, physical erases) and is killed at a random moment, again and again. After each kill the
// table is opened for writing (its recovery runs), and then: the engine's check passes, every change the worker
// reported finished is there, no row is doubled or torn, and every index holds exactly the table's rows.
//
//   kill_harness [--kills N] [--rows R] [--seed S] [--dir DIR]   the run (by hand: --kills 300 or more)
//   kill_harness --worker TABLE LOG SEED                            the worker (started by the run)
//
// The worker writes "B op id val" to LOG before each change and "D" once the engine reported it done; a change
// begun and not done may be there or not, whole. Exit code 0 when every round held, 1 otherwise.
#include "appframe/vtfile/fileexceptions.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/ktbl.h"
#include "tables/ktbl_testing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kId = 1, kVal = 2, kNote = 3;

std::string NoteOf(int64_t id, int64_t val) { return "n" + std::to_string(id) + "v" + std::to_string(val); }

bool CreateTableAt(const std::string &path, int rows) {
    KTBL_FieldDesc fields[3] = {ktbl_testing::Field(kId, "id", ktbl::kNumber, 4, ktbl::kNumberInteger),
                                ktbl_testing::Field(kVal, "val", ktbl::kNumber, 4, ktbl::kNumberInteger),
                                ktbl_testing::Field(kNote, "note", ktbl::kText, 24)};
    const KTBL_FieldDesc *f[3] = {&fields[0], &fields[1], &fields[2]};
    std::string indexName = FileNamePart(path.c_str()).c_str() + std::string(".KX");
    KTBL_LinkFileDesc link = ktbl_testing::Link(ktbl::kLinkIndexFile, indexName.c_str());
    const KTBL_LinkFileDesc *links[1] = {&link};
    ktbl_testing::Index byId(1, "byid", 0, {0}, ktbl::kIndexUnique), byVal(2, "byval", 0, {1}),
        byNote(3, "bynote", 0, {2});
    const KTBL_IndexDesc *indexes[3] = {&byId.Desc(), &byVal.Desc(), &byNote.Desc()};
    iref<Table> table = CreateTable(nullptr, path.c_str(), 0, f, 3, links, 1, indexes, 3);
    if (!table)
        return false;
    for (int id = 1; id <= rows; ++id) {
        iref<Table::Record> r = table->Records()->Append();
        r->Fields()->ItemById(kId)->SetText(std::to_string(id).c_str());
        r->Fields()->ItemById(kVal)->SetText("0");
        r->Fields()->ItemById(kNote)->SetText(NoteOf(id, 0).c_str());
        if (!r->Store())
            return false;
    }
    return true;
}

int64_t Number(Table::Record &r, uint32_t id) { return std::atoll(r.Fields()->ItemById(id)->Text().c_str()); }

// --- the worker ---

bool Fill(Table::Record &r, int64_t id, int64_t val) {
    return r.Fields()->ItemById(kId)->SetText(std::to_string(id).c_str()) &&
           r.Fields()->ItemById(kVal)->SetText(std::to_string(val).c_str()) &&
           r.Fields()->ItemById(kNote)->SetText(NoteOf(id, val).c_str());
}

int Worker(const char *path, const char *logPath, unsigned seed) {
    iref<Table> table = OpenTable(nullptr, path, ktbl::kNoUser);
    FILE *log = std::fopen(logPath, "ab");
    if (!table || !log)
        return 3;
    std::mt19937 random(seed);
    int64_t nextId = 0;
    for (iref<Table::Record> r = table->Records()->First(); r; r = r->Next())
        nextId = std::max(nextId, Number(*r, kId));
    for (;;) {
        uint32_t n = table->Records()->Count();
        int kind = static_cast<int>(random() % 4);
        int64_t val = static_cast<int64_t>(random() % 1000);
        if (n < 50)
            kind = 0;
        iref<Table::Record> r;
        int64_t id = 0;
        char op = 'A';
        if (kind == 0 || kind == 2) {
            id = ++nextId;
            op = kind == 0 ? 'A' : 'I';
            r = kind == 0 ? table->Records()->Append() : table->Records()->Insert(1 + random() % n);
        } else {
            r = table->Records()->Item(1 + random() % n);
            if (!r)
                return 4;
            id = Number(*r, kId);
            op = kind == 1 ? 'U' : 'E';
        }
        std::fprintf(log, "B %c %lld %lld\n", op, static_cast<long long>(id), static_cast<long long>(val));
        std::fflush(log);
        bool done = op == 'E' ? r->Remove() : Fill(*r, id, val) && r->Store();
        if (!done)
            return 5;
        std::fputs("D\n", log);
        std::fflush(log);
    }
}

// --- the run ---

struct Change {
    char op = 0;
    int64_t id = 0, val = 0;
};

void Apply(std::map<int64_t, int64_t> &model, const Change &c) {
    if (c.op == 'E')
        model.erase(c.id);
    else
        model[c.id] = c.val;
}

// The model after the log's finished changes, and the change in flight when the worker died (op 0: none).
void Replay(const std::string &logPath, std::map<int64_t, int64_t> &model, Change *inFlight) {
    std::ifstream in(logPath);
    std::string line;
    Change begun;
    while (std::getline(in, line)) {
        if (line == "D") {
            Apply(model, begun);
            begun = Change();
            continue;
        }
        std::istringstream fields(line);
        std::string b;
        long long id = 0, val = 0;
        if (fields >> b >> begun.op >> id >> val) {
            begun.id = id;
            begun.val = val;
        } else {
            begun = Change(); // a line cut by the kill: the change had not begun
        }
    }
    *inFlight = begun;
}

uint64_t LogSize(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<uint64_t>(in.tellg()) : 0;
}

struct Round {
    std::vector<std::string> problems;
    void Say(const std::string &text) { problems.push_back(text); }
};

// Every index: the engine's check, and exactly the table's rows, each once.
void CheckIndexes(DTable &table, uint32_t rows, Round &round) {
    DTable::IndexesCollection &indexes = table.IndexesOfTable();
    if (!indexes.HasFile() || indexes.IndexCount() != 3) {
        round.Say("the index file is not usable");
        return;
    }
    try {
        indexes.Check();
        iref<DTable::IndexesCollection::IndexFile::HdrRef> lock = indexes.LockFile(false);
        for (uint32_t i = 0; i < indexes.IndexCount(); ++i) {
            DTable::IndexesCollection::Index &index = indexes.IndexAt(i);
            std::vector<uint8_t> seen(size_t(rows) + 1, 0);
            uint32_t count = index.ItemCount();
            if (count != rows)
                round.Say("index " + std::string(index.Name().c_str()) + " holds " + std::to_string(count) +
                          " items for " + std::to_string(rows) + " rows");
            for (uint32_t p = 1; p <= count; ++p) {
                uint32_t item = index.ItemAt(p);
                if (item == 0 || item > rows || seen[item]++)
                    round.Say("index " + std::string(index.Name().c_str()) + " names record " + std::to_string(item) +
                              " wrongly");
            }
        }
    } catch (const IndexCorrupted &e) {
        round.Say(e.Message());
    }
}

// The table against the model: every finished change there, the one in flight whole or not at all.
void CheckRows(Table &table, const std::map<int64_t, int64_t> &model, const Change &inFlight, Round &round,
               std::map<int64_t, int64_t> *found) {
    uint32_t number = 0;
    for (iref<Table::Record> r = table.Records()->First(); r; r = r->Next()) {
        ++number;
        int64_t id = Number(*r, kId), val = Number(*r, kVal);
        std::string note = r->Fields()->ItemById(kNote)->Text().c_str();
        if (note != NoteOf(id, val))
            round.Say("record " + std::to_string(number) + " is torn: " + note);
        if (!found->emplace(id, val).second)
            round.Say("id " + std::to_string(id) + " is there twice");
    }
    std::map<int64_t, int64_t> after = model;
    if (inFlight.op)
        Apply(after, inFlight);
    if (*found != model && *found != after)
        round.Say("the rows are neither the finished changes (" + std::to_string(model.size()) +
                  " ids) nor those and the one in flight (" + std::to_string(found->size()) + " ids found)");
}

int Run(int kills, int rows, unsigned seed, const std::string &dir) {
    std::string base = os::TempFileName(dir.c_str(), "KIL");
    if (base.empty()) {
        std::fprintf(stderr, "kill_harness: no temporary name in %s\n", dir.c_str());
        return 1;
    }
    std::string path = base + ".KTBL", index = base + ".KTBL.KX", logPath = base + ".log";
    if (!CreateTableAt(path, rows)) {
        std::fprintf(stderr, "kill_harness: cannot create %s\n", path.c_str());
        return 1;
    }
    std::map<int64_t, int64_t> model;
    for (int id = 1; id <= rows; ++id)
        model[id] = 0;
    std::mt19937 random(seed);
    std::string self = os::ModulePath(nullptr);
    int failed = 0, inFlightRounds = 0;
    for (int k = 1; k <= kills; ++k) {
        os::RemoveFile(logPath.c_str());
        std::vector<std::string> argv = {self, "--worker", path, logPath, std::to_string(random())};
        os::Handle worker = os::StartProcess(argv);
        if (worker == os::kInvalidHandle) {
            std::fprintf(stderr, "kill_harness: cannot start the worker\n");
            return 1;
        }
        // Once the worker has begun its changes (a process starts slowly under Wine), at any instant.
        uint32_t code = 0;
        bool ended = false;
        for (int waited = 0; !ended && waited < 2000 && LogSize(logPath) == 0; ++waited)
            ended = os::WaitProcess(worker, 5, &code);
        if (!ended)
            ended = os::WaitProcess(worker, random() % 60, &code);
        if (!ended)
            os::KillProcess(worker);
        Round round;
        if (ended)
            round.Say("the worker ended by itself with " + std::to_string(code));
        Change inFlight;
        Replay(logPath, model, &inFlight);
        inFlightRounds += inFlight.op != 0;
        std::map<int64_t, int64_t> found;
        {
            iref<Table> table = OpenTable(nullptr, path.c_str(), ktbl::kNoUser);
            if (!table) {
                round.Say("the table does not open: " + std::to_string(os::LastError()));
            } else {
                CheckRows(*table, model, inFlight, round, &found);
                CheckIndexes(static_cast<DTable &>(*table), table->Records()->Count(), round);
            }
        }
        if (!round.problems.empty()) {
            ++failed;
            std::printf("kill %d (in flight: %c %lld):\n", k, inFlight.op ? inFlight.op : '-',
                        static_cast<long long>(inFlight.id));
            for (const std::string &p : round.problems)
                std::printf("  %s\n", p.c_str());
        }
        // The next round starts from the rows as they are (checked above).
        model = found;
    }
    std::printf("kill harness: %d kills, %d with a change in flight, %d rounds with problems\n", kills, inFlightRounds,
                failed);
    if (failed == 0)
        for (const std::string &p : {path, index, logPath, base})
            os::RemoveFile(p.c_str());
    else
        std::printf("kept %s for a look\n", path.c_str());
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && std::strcmp(argv[1], "--worker") == 0)
        return Worker(argv[2], argv[3], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
    int kills = 300, rows = 400;
    unsigned seed = 1;
    std::string dir = os::TempDirectory();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--kills")
            kills = std::atoi(argv[i + 1]);
        else if (option == "--rows")
            rows = std::atoi(argv[i + 1]);
        else if (option == "--seed")
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (option == "--dir")
            dir = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: kill_harness [--kills N] [--rows R] [--seed S] [--dir DIR]\n");
            return 2;
        }
    }
    return Run(kills, rows, seed, dir);
}
