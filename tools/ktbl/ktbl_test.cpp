/*
 * Runs the ktbl commands through the fixture's Run and judges them by exit code, output, error
 * text and the bytes left on disk. A typical test creates a table, imports CSV text saved with
 * Write, then compares dump, info or check with expected text; damage is made by rewriting the
 * table or index file between commands. Exit code 2 means bad usage, 1 a command that failed or
 * found problems, 0 success. Order matters within a test, because commands work on the files that
 * earlier ones left. A few tests go past the tool, to an audit of the index pages or to the
 * viewer's loader.
 */
#include "tools/ktbl/commands.h"

#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "tables/dtable.h"
#include "tables/ktbl.h"
#include "tables/kx_audit_testing.h"
#include "tables/kx_damage_testing.h"
#include "tools/ktbl/index_order.h"
#include "tools/ktbl/ktbl_testing.h"
#include "view/constellationfile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ktbltest::KtblTest;
using ktbltest::Result;

// Each argument list is wrong in one way: a missing or unknown word, a size the type does not
// take, a field id of 0 or 2147483648, a name or id used twice, an index on a field that does not
// exist. Bad usage must give 2 rather than 1, so that scripts can tell a mistyped command from a
// failed one.
TEST_F(KtblTest, BadUsageExitsWithTwoAndHelpWithZero) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"nonsense"},
        {"info"},
        {"dump", "t", "--from", "1"},
        {"dump", "t", "--limit", "many"},
        {"create", Path("t.KTBL")},
        {"create", Path("t.KTBL"), "--field", "a:float"},
        {"create", Path("t.KTBL"), "--field", "a:binary"},
        {"create", Path("t.KTBL"), "--field", "a:text:0"},
        {"create", Path("t.KTBL"), "--field", "a:number:5"},
        {"create", Path("t.KTBL"), "--field", "a:integer:8"},
        {"create", Path("t.KTBL"), "--field", "a:boolean:2"},
        {"create", Path("t.KTBL"), "--field", "a:text:8:0"},
        {"create", Path("t.KTBL"), "--field", "a:text:8:2147483648"},
        {"create", Path("t.KTBL"), "--field", ":text"},
        {"create", Path("t.KTBL"), "--field", "a:text", "--field", "a:integer"},
        {"create", Path("t.KTBL"), "--field", "a:text:8:7", "--field", "b:integer:4:7"},
        {"create", Path("t.KTBL"), "--field", "a:text", "--index", "x:b"},
        {"create", Path("t.KTBL"), "--field", "a:text", "--index", "x:a:sideways"},
        {"import", Path("t.KTBL")},
        {"stars"},
        {"stars", "import", "in.xyz"},
    };
    for (const auto &args : bad) {
        Result r = Run(args);
        std::string line;
        for (const auto &a : args)
            line += a + " ";
        EXPECT_EQ(r.rc, 2) << line << r.err;
        EXPECT_FALSE(r.err.empty()) << line;
    }
    // The create cases name this path, so its absence shows that arguments are checked in full
    // before a file is made.
    EXPECT_FALSE(FileExists(Path("t.KTBL").c_str()));

    // Help that was asked for goes to standard output with code 0, while the complaints above go
    // to the error stream with code 2.
    for (const char *command : {"info", "dump", "create", "import", "check", "rebuild", "stars"}) {
        Result r = Run({command, "--help"});
        EXPECT_EQ(r.rc, 0) << command;
        EXPECT_NE(r.out.find(std::string("Usage: ktbl ") + command), std::string::npos) << r.out;
    }
    Result help = Run({"stars", "export", "--help"});
    EXPECT_EQ(help.rc, 0);
    EXPECT_NE(help.out.find("OUT.xyz"), std::string::npos);
}

// The file in the way is plain text, so the refusal cannot depend on its being a table. The
// refusal has to name the option that overrides it and leave the old bytes alone; with --force the
// same command must then produce a table that passes check.
TEST_F(KtblTest, CreateRefusesAnExistingFileUnlessForced) {
    std::string table = Path("t.KTBL");
    std::string before = Write("t.KTBL", "not a table, but somebody's file");
    made.pop_back();
    Result refused = Run({"create", table, "--field", "a:text"});
    EXPECT_EQ(refused.rc, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    EXPECT_EQ(Read("t.KTBL"), "not a table, but somebody's file");

    EXPECT_EQ(Run({"create", table, "--field", "a:text", "--force"}).rc, 0);
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
    // Replacing an indexed table replaces its index file too.
    EXPECT_EQ(Run({"create", table, "--field", "a:text", "--index", "bya:a", "--force"}).rc, 0);
    // The new table has another field and another index under the same path. Had the index file of
    // the former table stayed, its tree for bya would not fit the index byb declared here.
    EXPECT_EQ(Run({"create", table, "--field", "b:integer", "--index", "byb:b:unique", "--force"}).rc, 0);
    Result info = Run({"info", table});
    EXPECT_NE(info.out.find("byb b unique"), std::string::npos) << info.out;
}

// One table covers the field types and both kinds of index option. The record size of 44 is the
// sum of the field lengths, 20 + 2 + 1 + 10 + 1 + 6 + 4. Field n asks for id 50 and the others get
// their place in the list, so u is 3 and not 51. The options given once after name+n hold for both
// key fields.
TEST_F(KtblTest, InfoShowsTheStructureAsTextAndAsJson) {
    std::string table = Path("t.KTBL");
    ASSERT_EQ(
        Run({"create",  table,          "--field", "name:text:20",    "--field", "n:integer:2:50",
             "--field", "u:unsigned:1", "--field", "price:number:10", "--field", "ok:boolean",
             "--field", "raw:binary:6", "--field", "f:number:4",      "--index", "byname:name+n:nocase:descending",
             "--index", "byn:n:unique"})
            .rc,
        0);
    Result text = Run({"info", table});
    ASSERT_EQ(text.rc, 0) << text.err;
    // The lines are looked up one by one, so text may be added to info around them without
    // breaking the test, but the wording and spacing within a line are fixed.
    for (const char *line :
         {"record size: 44", "record count: 0", "  1 name text 20", "  50 n integer 2", "  3 u unsigned 1",
          "  4 price number 10", "  5 ok boolean 1", "  6 raw binary 6", "  7 f number 4",
          "  1 byname name(descending,nocase)+n(descending,nocase)", "  2 byn n unique", "page size 2048, pages 3"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;

    Result json = Run({"info", table, "--json"});
    ASSERT_EQ(json.rc, 0);
    // The JSON form must parse as a whole and carry the same facts under stable keys. The order
    // inside options counts: it is descending before nocase, although the command gave them the
    // other way round.
    nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["recordSize"], 44);
    EXPECT_EQ(j["changeCounter"], 1);
    ASSERT_EQ(j["fields"].size(), 7u);
    EXPECT_EQ(j["fields"][1]["id"], 50);
    EXPECT_EQ(j["fields"][1]["type"], "integer");
    EXPECT_EQ(j["fields"][5]["length"], 6);
    EXPECT_EQ(j["indexes"][0]["keys"][1]["field"], "n");
    EXPECT_EQ(j["indexes"][0]["keys"][1]["options"], nlohmann::json({"descending", "nocase"}));
    EXPECT_EQ(j["indexes"][1]["unique"], true);
    EXPECT_EQ(j["indexFile"]["pageCount"], 3);
    EXPECT_NE(j["indexFile"]["path"].get<std::string>().find("t.KX"), std::string::npos);

    // A table without indexes has no index file, and the JSON says so with a null rather than
    // leaving the key out or giving an empty path.
    ASSERT_EQ(Run({"create", Path("u.KTBL"), "--field", "a:text"}).rc, 0);
    EXPECT_TRUE(nlohmann::json::parse(Run({"info", Path("u.KTBL"), "--json"}).out)["indexFile"].is_null());
}

// The four commands open the table in the same way, so they must report the same code and begin
// with the path. A file that is absent gets another code than one with the wrong content.
TEST_F(KtblTest, FilesThatAreNotTablesAreNamedWithTheEngineCode) {
    std::string junk = Write("junk.KTBL", std::string(600, 'x'));
    for (const char *command : {"info", "dump", "check", "rebuild"}) {
        Result r = Run({command, junk});
        EXPECT_EQ(r.rc, 1) << command;
        EXPECT_NE(r.err.find(junk + ": cannot open the table: 0x2000000B (not a valid table file)"), std::string::npos)
            << r.err;
    }
    Result missing = Run({"info", Path("none.KTBL")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_NE(missing.err.find("0x00000002 (file not found)"), std::string::npos) << missing.err;
}

// Values already in the engine's text form, at each type's limits, with texts that need quoting.
const char *const kEveryType =
    "t,t1,i1,i2,i4,u1,u2,u4,f4,f8,f10,b,bin\r\n"
    "abcdefghijk,,-127,-32767,-2147483648,0,0,0,0.250000,0.100000,-1.500000,TRUE,abcd\r\n"
    "\"a,b\",,126,32766,2147483647,255,65535,4294967295,-340282346638528859811704183484516925440.000000,"
    "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514"
    "382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222"
    "948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000,0.000000,FALSE,\r\n"
    "\"say \"\"hi\"\"\",,1,-1,0,1,1,1,1.000000,-0.000001,1000000.250000,TRUE,a\r\n"
    "\"line\nbreak\",,0,0,0,0,0,0,0.000000,0.000000,0.000000,FALSE,\"x,\"\"y\"\r\n"
    "\"cr\r\nlf\",,0,0,0,0,0,0,0.000000,0.000000,0.000000,FALSE,\r\n"
    ",,0,0,0,0,0,0,0.000000,0.000000,0.000000,FALSE,\r\n";

// The names and their order must match the header line of kEveryType. Fields i4, u4 and f8 leave
// out the size, so the default sizes are tested along with the explicit ones.
std::vector<std::string> EveryTypeFields() {
    return {"--field", "t:text:12",   "--field", "t1:text:1",     "--field", "i1:integer:1",  "--field", "i2:integer:2",
            "--field", "i4:integer",  "--field", "u1:unsigned:1", "--field", "u2:unsigned:2", "--field", "u4:unsigned",
            "--field", "f4:number:4", "--field", "f8:number",     "--field", "f10:number:10", "--field", "b:boolean",
            "--field", "bin:binary:4"};
}

// Two round trips are checked. The engine's text form goes in and must come out byte for byte;
// then the default dump, with the shortest number texts, goes into a second table, which must give
// both dumps again. The second trip shows that the shorter texts lose nothing, for instance
// -3.4028235e+38 for the 39 digits of the lowest f4 value.
TEST_F(KtblTest, CsvInEngineTextFormComesBackFromDumpAndDumpIsStable) {
    std::string table = Path("t.KTBL"), copy = Path("u.KTBL");
    std::vector<std::string> create = {"create", table};
    for (const std::string &a : EveryTypeFields())
        create.push_back(a);
    ASSERT_EQ(Run(create).rc, 0);
    Result imported = Run({"import", table, Write("every.csv", kEveryType)});
    ASSERT_EQ(imported.rc, 0) << imported.err;
    // Six records, although the text has more line ends than that: two of the values hold a line
    // break inside quotes, and the reader must not split a row there.
    EXPECT_EQ(imported.out, "imported 6 rows\n");

    Result dump = Run({"dump", table, "--engine-text"});
    ASSERT_EQ(dump.rc, 0) << dump.err;
    EXPECT_EQ(dump.out, kEveryType);

    // The shortest texts read back to the same values.
    Result exact = Run({"dump", table});
    EXPECT_NE(exact.out.find(",0.25,0.1,-1.5,TRUE,abcd\r\n"), std::string::npos) << exact.out;
    EXPECT_NE(exact.out.find(",-3.4028235e+38,1.7976931348623157e+308,0,FALSE,\r\n"), std::string::npos) << exact.out;
    // Only the path changes, so the second table gets exactly the fields of the first.
    create[1] = copy;
    ASSERT_EQ(Run(create).rc, 0);
    ASSERT_EQ(Run({"import", copy, Write("dump.csv", exact.out)}).rc, 0);
    EXPECT_EQ(Run({"dump", copy}).out, exact.out);
    EXPECT_EQ(Run({"dump", copy, "--engine-text"}).out, kEveryType);

    Result limited = Run({"dump", table, "--limit", "2", "--engine-text"});
    // With two rows the text "say is not found, and the whole output is compared with as many
    // characters of kEveryType. If a third row slipped in, the left side would be cut before it
    // while the right side kept the full length, and the comparison would fail.
    EXPECT_EQ(limited.out.substr(0, limited.out.find("\"say")), std::string(kEveryType).substr(0, limited.out.size()));
    // Three line ends: the header and two rows. The values with line breaks inside come later in
    // the data, so counting is exact here.
    EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'), 3);
}

TEST_F(KtblTest, IndexOperationsSayWhenTheIndexesAreOutOfStep) {
    // An index file from before the rows were stored: sound, but it misses every record. ktbl never shows such an
    // index as if it were whole.
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "k:integer", "--index", "byk:k"}).rc, 0);
    // Taken straight after create, this index file is well formed but has no entries. Putting it
    // back after the import leaves three records that the index does not know.
    std::string empty = Read("t.KX");
    Run({"import", table, Write("a.csv", "k\n3\n1\n2\n")});
    Write("t.KX", empty);
    Result dump = Run({"dump", table, "--index", "byk"});
    EXPECT_EQ(dump.rc, 1);
    // The counts must be compared before the first row is printed, since a partial listing on
    // standard output could be mistaken for the full table.
    EXPECT_EQ(dump.out, "");
    EXPECT_NE(dump.err.find("index byk holds 0 entries for 3 records: it is out of step"), std::string::npos)
        << dump.err;
    Result check = Run({"check", table});
    EXPECT_EQ(check.rc, 1);
    // The four problems are the count that disagrees and one line for each of the records 1, 2 and
    // 3.
    for (const char *line : {"index byk: holds 0 entries for 3 records", "index byk: misses record 1",
                             "index byk: misses record 3", "4 problems"})
        EXPECT_NE(check.out.find(line), std::string::npos) << line << "\n" << check.out;
    Result rebuilt = Run({"rebuild", table});
    // Either result is accepted: a rebuild that fails must say that it did not rebuild, and one
    // that succeeds must leave a table that passes check and lists its keys in order.
    if (rebuilt.rc != 0) {
        EXPECT_NE(rebuilt.err.find("did not rebuild"), std::string::npos) << rebuilt.err;
        return;
    }
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
    EXPECT_EQ(Rows(Run({"dump", table, "--index", "byk"}).out), "1\r\n2\r\n3\r\n");
}

// Each damage to an index file: check names it and fails, dump in index order refuses damage its walk meets, and
// import refuses a damaged file with nothing stored. A page past the count is named too, and the next import's
// allocations reuse it.
TEST_F(KtblTest, DamagedIndexFilesAreNamedByCheckAndRefusedByDumpAndImport) {
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "id:integer", "--field", "grp:integer", "--index", "byid:id:unique",
                   "--index", "bygrp:grp"})
                  .rc,
              0);
    // The 1600 rows do not fit one leaf of 512 entries, so the trees have several leaves for the
    // damage cases to work on. The ids are unique, while grp has only seven values, which gives
    // long runs of equal keys in bygrp.
    std::string csv = "id,grp\n";
    for (int i = 1; i <= 1600; ++i)
        csv += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
    ASSERT_EQ(Run({"import", table, Write("a.csv", csv)}).rc, 0);
    ASSERT_EQ(Run({"rebuild", table}).rc, 0); // full leaves of 512
    ASSERT_EQ(Run({"check", table}).out, "ok\n");
    const std::string rows = Read("t.KTBL"), sound = Read("t.KX");
    // The ids lie beyond 1600, so the unique index has no reason to refuse these rows, and a
    // failed import can only come from the damage.
    const std::string more = Write("b.csv", "id,grp\n5000,1\n5001,2\n");
    for (const kx_damage::Case &c : kx_damage::Cases()) {
        SCOPED_TRACE(c.name);
        kx_damage::Image image(std::vector<uint8_t>(sound.begin(), sound.end()));
        // Apply changes the image in memory and returns false when the case does not suit this
        // tree; such a case is skipped before the files are touched.
        if (!kx_damage::Apply(c.damage, image))
            continue; // leaves of other sizes
        // Both files are written afresh for each case, because the import and rebuild of the round
        // before have changed them.
        Write("t.KTBL", rows);
        Write("t.KX", std::string(image.bytes.begin(), image.bytes.end()));
        Result check = Run({"check", table});
        EXPECT_EQ(check.rc, 1) << check.out;
        EXPECT_NE(check.out.find("problem"), std::string::npos) << check.out;
        if (!c.damaged) {
            EXPECT_NE(check.out.find("past its page count"), std::string::npos) << check.out;
        }
        if (std::getenv("KTBL_TEST_SHOW"))
            std::printf("%s:\n%s", c.name, check.out.c_str());
        // Only some kinds of damage lie on the path of an ordered walk. The damage may sit in one
        // tree only, so it is enough that one of the two dumps fails and that their joined error
        // text names the corruption.
        if (c.walk) {
            Result byId = Run({"dump", table, "--index", "byid"}), byGrp = Run({"dump", table, "--index", "bygrp"});
            EXPECT_TRUE(byId.rc == 1 || byGrp.rc == 1);
            EXPECT_NE((byId.err + byGrp.err).find("Index corrupted"), std::string::npos) << byId.err << byGrp.err;
        }
        Result import = Run({"import", table, more});
        if (c.damaged) {
            EXPECT_EQ(import.rc, 1) << import.out;
            EXPECT_NE(import.err.find("Index corrupted"), std::string::npos) << import.err;
            // A row stored before the index refused it would leave the table one record ahead of
            // its indexes, so the table file is compared byte for byte.
            EXPECT_EQ(Read("t.KTBL"), rows) << "nothing stored";
        } else {
            // The new rows split a full leaf of bygrp: its new page is the one past the count.
            EXPECT_EQ(import.rc, 0) << import.err;
            EXPECT_EQ(Run({"check", table}).out, "ok\n");
        }
        // Rebuild works from the rows, which are intact whether the import was refused or went
        // through, so it must succeed for each case.
        EXPECT_EQ(Run({"rebuild", table}).rc, 0);
        EXPECT_EQ(Run({"check", table}).out, "ok\n") << "rebuild mends it";
    }
}

// The same commands run once with the index file gone and once with a few bytes in its place.
// Check and dump must say that the file cannot be used, and check adds the code that tells the two
// cases apart. Rebuild comes last in each round, since it may replace the file that the other
// commands are meant to meet.
TEST_F(KtblTest, AnUnusableIndexFileIsNamedWithItsCodeAndRebuildMakesItAnew) {
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "k:integer", "--index", "byk:k"}).rc, 0);
    Run({"import", table, Write("a.csv", "k\n2\n1\n")});
    const struct {
        const char *bytes; // null: no index file
        const char *code;
    } cases[] = {{nullptr, "0x20010002 (index file: file not found)"},
                 {"garbage", "0x2001000B (not a valid index file for this table)"}};
    for (const auto &c : cases) {
        // The file is removed in both cases, so the null case starts without one even though the
        // round before may have made it again.
        os::RemoveFile(Path("t.KX").c_str());
        if (c.bytes)
            Write("t.KX", c.bytes);
        Result check = Run({"check", table});
        EXPECT_EQ(check.rc, 1);
        EXPECT_NE(check.out.find(std::string("the index file cannot be used: ") + c.code), std::string::npos)
            << check.out;
        Result dump = Run({"dump", table, "--index", "byk"});
        EXPECT_EQ(dump.rc, 1);
        EXPECT_NE(dump.err.find("the index file cannot be used"), std::string::npos) << dump.err;
        // Rows stored without their index would put it out of step for good: import refuses.
        Result import = Run({"import", table, Write("b.csv", "k\n3\n")});
        EXPECT_EQ(import.rc, 1);
        EXPECT_NE(import.err.find("index file cannot be used"), std::string::npos) << import.err;
        Result rebuilt = Run({"rebuild", table});
        // Success is not required here: a rebuild may refuse to overwrite bytes that are not an
        // index file, as AnIndexLinkNeverReplacesAFileThatIsNotAnIndexFile shows. If it does
        // succeed, the result has to pass check.
        if (rebuilt.rc == 0) {
            EXPECT_EQ(Run({"check", table}).out, "ok\n");
        }
    }
}

TEST_F(KtblTest, ATableShorterThanItsIndexFailsTheIndexCheck) {
    // The index holds three entries while the table has shrunk to two records.
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "k:integer", "--index", "byk:k"}).rc, 0);
    ASSERT_EQ(Run({"import", table, Write("a.csv", "k\n5\n6\n7\n")}).rc, 0);
    std::string full = Read("t.KTBL");
    // A record is one 4-byte integer, so cutting four bytes removes exactly the last record, the
    // one with key 7, while its index entry remains.
    Write("t.KTBL", full.substr(0, full.size() - 4));
    Result shorter = Run({"check", table});
    EXPECT_EQ(shorter.rc, 1);
    EXPECT_NE(shorter.out.find("index byk: Index corrupted: "), std::string::npos) << shorter.out;
}

// The two indexes differ on purpose: byn breaks ties in n by name, so c comes before d at 20, and
// byname ignores case and runs downward. Both ends of a range are included. With keys 10, 20, 20,
// 30, 40, a range from 20 to 30 starts at position 2 and ends before position 5, which gives c, d
// and b.
TEST_F(KtblTest, DumpInIndexOrderAndOverARangeOfTheFirstKeyField) {
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "name:text:16", "--field", "n:integer", "--index", "byn:n+name",
                   "--index", "byname:name:nocase:descending"})
                  .rc,
              0);
    ASSERT_EQ(Run({"import", table, Write("a.csv", "name,n\nb,30\nA,10\nc,20\nd,20\ne,40\n")}).rc, 0);
    // A range that holds nothing is a success with no rows, whether it lies beyond the last key
    // (from 41) or its ends are swapped (from 30 to 20). In byname the range follows the index's
    // own order, so it goes from D down to b, and D finds d because case is ignored.
    const struct {
        std::vector<std::string> args;
        const char *rows;
    } cases[] = {
        {{"--index", "byn"}, "A,10\r\nc,20\r\nd,20\r\nb,30\r\ne,40\r\n"},
        {{"--index", "1"}, "A,10\r\nc,20\r\nd,20\r\nb,30\r\ne,40\r\n"},
        {{"--index", "byn", "--from", "20", "--to", "30"}, "c,20\r\nd,20\r\nb,30\r\n"},
        {{"--index", "byn", "--from", "11", "--to", "29"}, "c,20\r\nd,20\r\n"},
        {{"--index", "byn", "--from", "35"}, "e,40\r\n"},
        {{"--index", "byn", "--to", "10"}, "A,10\r\n"},
        {{"--index", "byn", "--from", "41"}, ""},
        {{"--index", "byn", "--from", "30", "--to", "20"}, ""},
        {{"--index", "byn", "--from", "20", "--limit", "1"}, "c,20\r\n"},
        {{"--index", "byname"}, "e,40\r\nd,20\r\nc,20\r\nb,30\r\nA,10\r\n"},
        {{"--index", "byname", "--from", "D", "--to", "b"}, "d,20\r\nc,20\r\nb,30\r\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"dump", table};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Run(args);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(Rows(r.out), c.rows) << args.back();
    }
    EXPECT_EQ(Run({"dump", table, "--index", "nosuch"}).rc, 1);
    // Whether a bound is valid depends on the type of the key field, known only once the table is
    // open, so this gives code 1 and not the 2 of bad usage.
    Result bad = Run({"dump", table, "--index", "byn", "--from", "abc"});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_NE(bad.err.find("does not convert"), std::string::npos);
}

TEST_F(KtblTest, AUniqueIndexRefusesADuplicateKeyAndTheImportIsTakenBackWhole) {
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "k:integer", "--field", "v:text", "--index", "byk:k:unique"}).rc, 0);
    ASSERT_EQ(Run({"import", table, Write("first.csv", "k,v\n7,x\n")}).rc, 0);
    Result r = Run({"import", table, Write("a.csv", "k,v\n1,a\n2,b\n1,c\n3,d\n")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("a.csv:4: the engine refused the record: 0x20004E23 (the key is already in a unique index "
                         "for another record); what this import had stored is removed again: nothing imported"),
              std::string::npos)
        << r.err;
    // The rows, the check and the index listing are looked at separately: taking back the rows but
    // not their index entries would pass the first and fail the others.
    EXPECT_EQ(Rows(Run({"dump", table}).out), "7,x\r\n");
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
    EXPECT_EQ(Rows(Run({"dump", table, "--index", "byk"}).out), "7,x\r\n");
}

TEST_F(KtblTest, CheckFindsADamagedIndexAndARecordCountThatDisagrees) {
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "k:integer", "--index", "byk:k"}).rc, 0);
    std::string csv = "k\n";
    // 7919 has no factor in common with 2000, so the products modulo 2000 give each key from 0 to
    // 1999 once, in scattered order. The tree is thus built by insertions all over and not only at
    // its end.
    for (int i = 0; i < 2000; ++i)
        csv += std::to_string((i * 7919) % 2000) + "\n";
    ASSERT_EQ(Run({"import", table, Write("a.csv", csv)}).rc, 0);
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
    EXPECT_EQ(Run({"rebuild", table}).rc, 0);
    EXPECT_EQ(Run({"check", table}).rc, 0);

    // Fewer records than the index holds: the table file loses its last ten rows.
    std::string bytes = Read("t.KTBL"), index = Read("t.KX");
    // Forty bytes are ten records of one 4-byte integer each.
    Write("t.KTBL", bytes.substr(0, bytes.size() - 40));
    Result shorter = Run({"check", table});
    EXPECT_EQ(shorter.rc, 1);
    EXPECT_NE(shorter.out.find("problem"), std::string::npos) << shorter.out;

    // A tree page overwritten.
    Write("t.KTBL", bytes);
    std::string damaged = index;
    // With pages of 2048 bytes this fills page 4, counted from 0, which is bytes 8192 to 10239.
    // The pages before it stay as they were, so the file still opens and the fault is met only in
    // the tree.
    for (size_t i = 4 * 2048; i < 5 * 2048 && i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(0xA5);
    Write("t.KX", damaged);
    Result broken = Run({"check", table});
    EXPECT_EQ(broken.rc, 1);
    EXPECT_NE(broken.out.find("index byk: "), std::string::npos) << broken.out;
    EXPECT_EQ(Run({"rebuild", table}).rc, 0);
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
}

// Compares the tool's listing with the bytes of the two files, read here without the table engine.
// The table file gives the id of each record number, the audit gives the record numbers of each
// index in tree order, and the two together must produce the ids that dump prints.
TEST_F(KtblTest, WhatImportWritesReadsBackFromTheBytesOfBothFiles) {
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "id:integer", "--field", "name:text:12", "--index", "byname:name",
                   "--index", "byid:id:unique:descending"})
                  .rc,
              0);
    std::string csv = "id,name\n";
    const int rows = 3000;
    // The ids never repeat, which the unique index needs: the first part stays within -500 to 508,
    // and the step of 1009 is wider than that spread. Row 1 gets 546 and row 2 gets 1592. The
    // names take at most 313 values, so byname has many equal keys whose order must match as well.
    for (int i = 1; i <= rows; ++i)
        csv += std::to_string(i * 37 % 1009 - 500 + i * 1009) + ",n" + std::to_string(i * 7919 % 313) + "\n";
    ASSERT_EQ(Run({"import", table, Write("a.csv", csv)}).rc, 0);

    // The table file: the record area from the section directory, each record's id as four little-endian bytes.
    std::string t = Read("t.KTBL");
    uint32_t recordsOffset;
    std::memcpy(&recordsOffset, t.data() + 256 + 8, 4);
    // A record is the 4-byte id followed by the 12 bytes of name, with nothing between records, so
    // record n starts at (n - 1) * 16 from the start of the area. The size check comes first and
    // keeps the reads below inside the string.
    const size_t start = 256 + recordsOffset, length = 4 + 12;
    ASSERT_EQ(t.size(), start + rows * length);
    std::map<uint32_t, std::string> idOf; // record number -> id text
    for (uint32_t n = 1; n <= rows; ++n) {
        int32_t id;
        std::memcpy(&id, t.data() + start + (n - 1) * length, 4);
        idOf[n] = std::to_string(id);
    }
    // The index file: sound page by page, each index's items in tree order, as dump lists them.
    std::string x = Read("t.KX");
    kx_audit::Audit audit = kx_audit::Reader(std::vector<uint8_t>(x.begin(), x.end())).Run();
    ASSERT_EQ(audit.error, "");
    ASSERT_EQ(audit.items.size(), 2u);
    // The audit lists the indexes in the order they were created, so 0 is byname and 1 is byid.
    for (size_t i = 0; i < 2; ++i) {
        std::istringstream dump(Rows(Run({"dump", table, "--index", i == 0 ? "byname" : "byid"}).out));
        ASSERT_EQ(audit.items[i].size(), size_t(rows));
        std::string line;
        for (uint32_t item : audit.items[i]) {
            std::getline(dump, line);
            // The id is the first column, so the text up to the first comma identifies the record,
            // even among rows with equal names.
            ASSERT_EQ(line.substr(0, line.find(',')), idOf[item]);
        }
    }
}

// The input mixes the separators the importer takes: spaces, commas, a tab, a CRLF line end, a
// blank line, and comments with and without indentation. Four lines carry a star. The table keeps
// the fractions, while the viewer's loader drops them, so -2.25 loads as -2 and -0.9 as 0.
TEST_F(KtblTest, StarsImportWritesWhatTheViewerLoadsAndExportGivesTheStoredValues) {
    std::string stars = Path("c.Skyglass-KTBL");
    std::string xyz = Write("in.xyz", "# a comment\n\n1.5 -2.25 300\n  # indented comment\n7,8,9\r\n-0.9\t0.9  12.75\n"
                                      "1e3, -1e3 ,+4\n");
    Result imported = Run({"stars", "import", xyz, stars});
    ASSERT_EQ(imported.rc, 0) << imported.err;
    EXPECT_EQ(imported.out, "4 stars written to " + stars + "\n");

    // The viewer's load: the engine path, each coordinate truncated toward zero.
    ivec<StarPoint> loaded;
    ASSERT_TRUE(LoadConstellation(nullptr, stars.c_str(), loaded));
    ASSERT_EQ(loaded.Count(), 4);
    EXPECT_EQ(loaded[0]->x, 1);
    EXPECT_EQ(loaded[0]->y, -2);
    EXPECT_EQ(loaded[2]->x, 0);

    const char *exact = "1.5 -2.25 300\n7 8 9\n-0.9 0.9 12.75\n1000 -1000 4\n";
    EXPECT_EQ(Run({"stars", "export", stars}).out, exact);
    EXPECT_EQ(Run({"stars", "export", stars, Path("out.xyz")}).rc, 0);
    made.push_back("out.xyz");
    EXPECT_EQ(Read("out.xyz"), exact);
    EXPECT_EQ(Run({"stars", "export", stars, "--engine-text"}).out,
              "1.500000 -2.250000 300.000000\n7.000000 8.000000 9.000000\n-0.900000 0.900000 12.750000\n"
              "1000.000000 -1000.000000 4.000000\n");
    // The file is the viewer's own: its three Number fields with their ids.
    EXPECT_EQ(Run({"info", stars}).rc, 0);
    EXPECT_EQ(Run({"dump", stars}).out, "x,y,z\r\n1.5,-2.25,300\r\n7,8,9\r\n-0.9,0.9,12.75\r\n1000,-1000,4\r\n");
}

// The values sit at the edges of a double: negative zero, the smallest subnormal 5e-324, the
// smallest normal, and the largest finite value with both signs. They are already in their
// shortest form, so the export has to match the input character for character, and importing that
// export must change nothing.
TEST_F(KtblTest, StarsExportAndImportGiveEachOtherTheSameBytes) {
    std::string stars = Path("c.Skyglass-KTBL");
    const std::string xyz = "0 -0 5e-324\n-5e-324 2.2250738585072014e-308 1.7976931348623157e+308\n"
                            "-1.7976931348623157e+308 0.1 123456789.12345679\n1e-07 1e+300 -2.5e-310\n";
    ASSERT_EQ(Run({"stars", "import", Write("in.xyz", xyz), stars}).rc, 0);
    Result first = Run({"stars", "export", stars});
    EXPECT_EQ(first.out, xyz);
    // The star file exists by now, and stars import replaces it without being asked to.
    ASSERT_EQ(Run({"stars", "import", Write("again.xyz", first.out), stars}).rc, 0);
    EXPECT_EQ(Run({"stars", "export", stars}).out, xyz);
    // The viewer still sees them truncated and saturated.
    ivec<StarPoint> loaded;
    ASSERT_TRUE(LoadConstellation(nullptr, stars.c_str(), loaded));
    ASSERT_EQ(loaded.Count(), 4);
    // The largest double is far outside a 32-bit integer, so the loader gives the nearest limit,
    // 2147483647; 0.1 is cut to 0.
    EXPECT_EQ(loaded[1]->z, 2147483647);
    EXPECT_EQ(loaded[2]->y, 0);
}

// The first case has a good line before the bad one, so writing stars as they are read would leave
// a file behind. The later cases fix what counts as a number: no trailing letters, no infinity or
// NaN, no hexadecimal, and an overflow such as 1e400 is an error and not infinity.
TEST_F(KtblTest, StarsImportStopsAtABadLineAndWritesNothing) {
    std::string stars = Path("c.Skyglass-KTBL");
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"1 2 3\n1 2\n", "bad.xyz:2: expected three values x y z, found 2"},
        {"1 2 3 4\n", "bad.xyz:1: more than three values"},
        {"1 2 x\n", "bad.xyz:1: not a number: \"x\""},
        {"1 2 3x\n", "bad.xyz:1: not a number"},
        {"1 2 inf\n", "bad.xyz:1: not a finite number"},
        {"1 2 nan\n", "bad.xyz:1: not a finite number"},
        {"1 2 1e400\n", "bad.xyz:1: out of the range of a real: \"1e400\""},
        {"1 2 0x10\n", "bad.xyz:1: not a number: \"0x10\""},
    };
    for (const auto &c : cases) {
        Result r = Run({"stars", "import", Write("bad.xyz", c.text), stars});
        EXPECT_EQ(r.rc, 1) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(FileExists(stars.c_str()));
    }
    Result missing = Run({"stars", "export", Path("none.Skyglass-KTBL")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_NE(missing.err.find(Path("none.Skyglass-KTBL") + ": cannot open the table"), std::string::npos)
        << missing.err;
}

// A unique key held twice in the rows (a row copied by other means): check names the records, rebuild says what
// to do instead, repair keeps the first and removes the other.
TEST_F(KtblTest, ARepeatedUniqueKeyIsNamedByCheckAndRemovedByRepair) {
    std::string table = Path("dup.KTBL");
    made.insert(made.end(), {"dup.KTBL", "dup.KX"});
    ASSERT_EQ(
        Run({"create", table, "--field", "id:integer", "--field", "name:text:10", "--index", "byid:id:unique"}).rc, 0);
    ASSERT_EQ(Run({"import", table, Write("dup.csv", "id,name\n1,a\n2,b\n3,c\n")}).rc, 0);
    std::string bytes = Read("dup.KTBL");
    // A record is 14 bytes, 4 for id and 10 for name. Appending a copy of the last one adds a row
    // without going through the engine, which would have refused the key.
    Write("dup.KTBL", bytes + bytes.substr(bytes.size() - 14, 14)); // record 4 repeats record 3
    Result check = Run({"check", table});
    EXPECT_EQ(check.rc, 1);
    EXPECT_NE(check.out.find("unique index byid: the key id[1]=3 is held by records 3, 4"), std::string::npos)
        << check.out;
    // A unique index cannot hold both records, and choosing one to drop means losing a row, so
    // rebuild stops and leaves that to repair.
    Result rebuild = Run({"rebuild", table});
    EXPECT_EQ(rebuild.rc, 1);
    EXPECT_NE(rebuild.err.find("ktbl repair keeps the first record of each key"), std::string::npos) << rebuild.err;
    Result repair = Run({"repair", table});
    EXPECT_EQ(repair.rc, 0) << repair.err;
    EXPECT_NE(repair.out.find("removed record 4, which repeats the key id[1]=3 of record 3 in index byid"),
              std::string::npos)
        << repair.out;
    // After the repair the index also has to agree with the three rows that are left.
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
    Result dump = Run({"dump", table});
    EXPECT_EQ(dump.rc, 0);
    EXPECT_NE(dump.out.find("3,c"), std::string::npos);
    EXPECT_EQ(dump.out.find("4,"), std::string::npos);
}

// A table whose index link names a file that is not an index file: a rebuild (which re-creates an unusable
// index file) refuses, naming it, and leaves the file as it was.
TEST_F(KtblTest, AnIndexLinkNeverReplacesAFileThatIsNotAnIndexFile) {
    std::string table = Path("link.KTBL");
    made.insert(made.end(), {"link.KTBL", "link.KX"});
    ASSERT_EQ(Run({"create", table, "--field", "id:integer", "--index", "byid:id"}).rc, 0);
    Write("link.KX", "precious user data\n");
    Result rebuild = Run({"rebuild", table});
    EXPECT_EQ(rebuild.rc, 1);
    // The path in the message matters because the table decides which file is meant, and the user
    // did not type it.
    EXPECT_NE(rebuild.err.find("link.KX, which is not an index file: it is left as it is"), std::string::npos)
        << rebuild.err;
    EXPECT_EQ(Read("link.KX"), "precious user data\n");
    // An empty file loses nothing: it becomes the index file.
    Write("link.KX", "");
    EXPECT_EQ(Run({"rebuild", table}).rc, 0);
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
}

// Trees left mid-change by a killed process (their maintenance mark set): check names it and does not mend it;
// the next command that writes the table rebuilds them.
TEST_F(KtblTest, CheckNamesTreesLeftMidChangeAndTheNextWriterMendsThem) {
    std::string table = Path("mark.KTBL");
    made.insert(made.end(), {"mark.KTBL", "mark.KX"});
    ASSERT_EQ(Run({"create", table, "--field", "id:integer", "--index", "byid:id:unique"}).rc, 0);
    ASSERT_EQ(Run({"import", table, Write("mark.csv", "id\n1\n2\n3\n")}).rc, 0);
    std::string index = Read("mark.KX");
    // The replacement has the same length as what it covers, so only the mark changes and the
    // trees themselves stay sound. Check must still report it.
    index.replace(288, 4, "KMK!");
    Write("mark.KX", index);
    Result check = Run({"check", table});
    EXPECT_EQ(check.rc, 1);
    EXPECT_NE(check.out.find("left in the middle of a change by a process that ended"), std::string::npos) << check.out;
    // Check only reads: the index file has to be the same, byte for byte, after it has found the
    // mark.
    EXPECT_EQ(Read("mark.KX"), index);
    // The import has to rebuild the marked trees and then add its own row, and the check that
    // follows covers both the old ids and the new one.
    EXPECT_EQ(Run({"import", table, Write("more.csv", "id\n4\n")}).rc, 0);
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
}

} // namespace
