// ktbl import against a table of CSV files: each with the rows it must add or the error it must give, and after
// every refusal the table's and the index file's bytes as they were.
#include "tables/dtable_fields.h"
#include "tables/ktbl.h"
#include "tools/ktbl/ktbl_testing.h"

#include <cstring>
#include <random>

namespace {

using ktbltest::KtblTest;
using ktbltest::Result;

// Every table starts with this row, so that a refused import has something to leave alone.
const char *const kBaseRow = "base,1,1,1,1,TRUE\r\n";

// One import into a fresh table. An empty `error` expects success and compares `rows` exactly with
// the dump, line ends included; otherwise only `error` decides, and it need match just a part of
// what is printed.
struct Case {
    // Appended to the command line after the file names, so an option and its value are two
    // elements here.
    std::vector<std::string> options;
    std::string csv;
    std::string rows;  // the rows the dump shows after the base row; unused when `error` is given
    std::string error; // a part of the message; empty when the import succeeds
};

// Begins with the comma that ends the name, so "x" + kDefaults is the whole row x,0,0,0,0,FALSE.
// It must stay above kCases, which copies it while the statics of this file are initialized in
// their order here.
const std::string kDefaults = ",0,0,0,0,FALSE\r\n"; // the fields after name when the CSV gives none

const Case kCases[] = {
    // RFC 4180: quotes, doubled quotes, line breaks inside quotes, CRLF and LF, empty lines, no final line break.
    {{}, "name,n,u,r,f,ok\nab,5,200,0.1,0.5,yes\n", "ab,5,200,0.1,0.5,TRUE\r\n", ""},
    {{}, "name,n\n\"a,b\",1\n", "\"a,b\",1,0,0,0,FALSE\r\n", ""},
    {{}, "name\n\"a\"\"b\"\n", "\"a\"\"b\"" + kDefaults, ""},
    {{}, "name\n\"a\r\nb\"\n\"c\nd\"\n", "\"a\r\nb\"" + kDefaults + "\"c\nd\"" + kDefaults, ""},
    {{}, "name,n\r\nx,1\r\ny,2\r\n", "x,1,0,0,0,FALSE\r\ny,2,0,0,0,FALSE\r\n", ""},
    {{}, "name,n\n\nx,1\n\n\r\n\ny,2\n\n", "x,1,0,0,0,FALSE\r\ny,2,0,0,0,FALSE\r\n", ""},
    {{}, "name,n\nx,1", "x,1,0,0,0,FALSE\r\n", ""},
    {{}, "name\n\"\"\n", "" + kDefaults, ""},
    {{}, "name,n\n\"two\nline\",1\nbad,z\n", "", "bad.csv:4: field n (integer, 4 bytes): \"z\" is not a whole number"},
    {{}, "name\n\"open\n", "", "bad.csv:2: a quoted field is not closed"},
    {{}, "name\n\"a\"b\n", "", "bad.csv:2: text after a closing quote"},
    {{}, "name\na\"b\n", "", "bad.csv:2: a quote inside an unquoted field"},
    {{}, "", "", "bad.csv:0: no header row"},
    // Values the field cannot hold exactly are refused, naming the line, the field and the value.
    {{}, "name,n\nok,1\nx,12abc\n", "", "bad.csv:3: field n (integer, 4 bytes): \"12abc\" is not a whole number"},
    {{}, "n\n99999999999\n", "", "\"99999999999\" is out of the range of this field (-2147483648 to 2147483647)"},
    {{}, "n\n4294967295\n", "", "\"4294967295\" is out of the range of this field"},
    {{}, "u\n256\n", "", "field u (unsigned, 1 byte): \"256\" is out of the range of this field (0 to 255)"},
    {{}, "u\n-1\n", "", "\"-1\" is out of the range of this field (0 to 255)"},
    {{}, "n\n1.5\n", "", "\"1.5\" has a fraction, and the field holds whole numbers"},
    {{}, "name,n\nx,\n", "", "field n (integer, 4 bytes): \"\" is empty, and the field holds numbers (--empty VALUE"},
    {{},
     "name\n1234567890123456789012345678901234567890\n",
     "",
     "field name (text, 8 bytes): \"1234567890123456789012345678901234567890\" has 40 bytes, and the field holds 8 "
     "(--truncate cuts such texts)"},
    {{}, "r\n1e400\n", "", "field r (number, 8 bytes): \"1e400\" is out of the range of a 8-byte real"},
    {{}, "r\n1e-400\n", "", "\"1e-400\" is out of the range of a 8-byte real"},
    {{}, "f\n1e39\n", "", "field f (number, 4 bytes): \"1e39\" is out of the range of a 4-byte real"},
    {{}, "r\n1.5x\n", "", "\"1.5x\" is not a number"},
    {{}, "r\n 1.5\n", "", "\" 1.5\" is not a number"},
    {{}, "ok\nmaybe\n", "", "field ok (boolean, 1 byte): \"maybe\" is not a boolean"},
    {{}, std::string("name\nx\0y\n", 9), "", "bad.csv:2: field name (text, 8 bytes): \"x"},
    {{}, "name,n\nx,1\ny\n", "", "bad.csv:3: 1 values for the header's 2 (--short-rows empty"},
    {{}, "name,n\nx,1,2\n", "", "bad.csv:2: 3 values for the header's 2"},
    {{}, "name,count\nx,1\n", "", "bad.csv:1: no field named \"count\" in the table (its fields: name, n, u, r, f, ok"},
    {{}, "name,name\nx,y\n", "", "bad.csv:1: the field \"name\" is named twice"},
    // What the values may be.
    {{}, "name\nabcdefgh\n", "abcdefgh" + kDefaults, ""},
    {{}, "n,u,ok\n-2147483648,255,\n3.000,+0,N\n", ",-2147483648,255,0,0,FALSE\r\n,3,0,0,0,FALSE\r\n", ""},
    {{},
     "r,f\n1e-7,-0\n+1.5,0.1\ninf,-nan\n-inf,nan\n",
     ",0,0,1e-07,-0,FALSE\r\n,0,0,1.5,0.1,FALSE\r\n,0,0,inf,-nan,FALSE\r\n,0,0,-inf,nan,FALSE\r\n",
     ""},
    // The options.
    {{"--truncate"}, "name\nabcdefghij\n", "abcdefgh" + kDefaults, ""},
    {{"--truncate", "--encoding", "utf-8"}, "name\nabcdefg\xC3\xA9\n", "abcdefg" + kDefaults, ""},
    {{"--truncate"}, "name\nabcdefg\xC3\xA9\n", "abcdefg\xC3" + kDefaults, ""},
    {{"--lenient"},
     "name,n,u\nabcdefghij,12abc,\nx,99999999999,7 dwarfs\n",
     "abcdefg,12,0,0,0,FALSE\r\nx,2147483647,7,0,0,FALSE\r\n",
     ""},
    {{"--lenient"}, "f\n0.1\n", "", "field f (number, 4 bytes): \"0.1\" is not converted by the engine"},
    {{"--empty", "0"}, "name,n,r\nx,,\n", "x" + kDefaults, ""},
    {{"--empty", "-1"}, "name,u\nx,\n", "", "field u (unsigned, 1 byte): \"-1\" is out of the range"},
    {{"--short-rows", "empty"}, "name,n,ok\nx,1\ny,2,yes\n", "x,1,0,0,0,FALSE\r\ny,2,0,0,0,TRUE\r\n", ""},
    {{"--short-rows", "empty"}, "name,n\nx\n", "", "bad.csv:2: field n (integer, 4 bytes): \"\" is empty"},
    {{"--short-rows", "empty", "--empty", "0"}, "name,n\nx\n", "x" + kDefaults, ""},
    {{"--columns", "name,n"}, "id,name,extra,n\n9,x,zz,3\n", "x,3,0,0,0,FALSE\r\n", ""},
    {{"--columns", "name,nope"},
     "name,n\nx,1\n",
     "",
     "bad.csv:1: --columns names \"nope\", which is not in the header"},
    // A byte order mark is skipped; part of one is not.
    {{}, "\xEF\xBB\xBFname,n\nx,1\n", "x,1,0,0,0,FALSE\r\n", ""},
    {{}, "\xEF\xBBname\nx\n", "", "bad.csv:1: no field named \"\xEF\xBBname\""},
    // Encodings.
    {{"--encoding", "utf-8"}, "name\n\xC3\xA9t\xC3\xA9\n", "\xC3\xA9t\xC3\xA9" + kDefaults, ""},
    {{"--encoding", "windows-1252", "--table-encoding", "utf-8"},
     "name\n\xE9t\xE9\n",
     "\xC3\xA9t\xC3\xA9" + kDefaults,
     ""},
    {{"--encoding", "utf-8", "--table-encoding", "windows-1252"},
     "name\n\xC3\xA9\xE2\x82\xAC\n",
     "\xE9\x80" + kDefaults,
     ""},
    {{"--encoding", "utf-8"},
     "name\nok\n\xE9t\xE9\n",
     "",
     "bad.csv:3: field name (text, 8 bytes): \"\xE9t\xE9\" is not valid UTF-8 text"},
    {{"--encoding", "utf-8"}, "name\n\xC3\n", "", "is not valid UTF-8 text"},
    {{"--encoding", "windows-1252"}, "name\n\x81\n", "", "is not valid Windows-1252 text"},
    {{"--encoding", "utf-8", "--table-encoding", "windows-1252"},
     "name\n\xE4\xB8\xAD\n",
     "",
     "holds characters that Windows-1252 cannot write"},
    // Counted after conversion: two characters of UTF-8 are four bytes.
    {{"--encoding", "windows-1252", "--table-encoding", "utf-8"},
     "name\n\xE9\xE9\xE9\xE9\xE9\n",
     "",
     "has 10 bytes, and the field holds 8"},
};

// Holds the table that the import tests share with their helpers. Fresh() sets the path and puts
// the base row in, so it has to run before Import() or a dump; calling it again starts over with
// the base row alone.
class ImportCases : public KtblTest {
  protected:
    std::string table;
    // Returns void because ASSERT_EQ leaves the function with a plain return.
    void Fresh() {
        table = Path("t.KTBL");
        // --force lets the loop over kCases create the table anew at the same path for each case.
        // The two indexes give every import trees to keep in step, one over numbers and one over
        // texts.
        ASSERT_EQ(Run({"create", table, "--force", "--field", "name:text:8", "--field", "n:integer", "--field",
                       "u:unsigned:1", "--field", "r:number", "--field", "f:number:4", "--field", "ok:boolean",
                       "--index", "byn:n", "--index", "byname:name"})
                      .rc,
                  0);
        // The base row goes in through the import itself, from a file of its own name, so that a
        // message naming bad.csv can only concern the CSV under test.
        ASSERT_EQ(Run({"import", table, Write("base.csv", std::string("name,n,u,r,f,ok\r\n") + kBaseRow)}).rc, 0);
    }
    // The CSV is written as bad.csv each time, which is where the "bad.csv:LINE:" in the expected
    // messages comes from.
    Result Import(const std::vector<std::string> &options, const std::string &csv) {
        std::vector<std::string> args = {"import", table, Write("bad.csv", csv)};
        args.insert(args.end(), options.begin(), options.end());
        return Run(args);
    }
};

// Runs each case against its own fresh table, so the order of kCases does not matter and one
// failure does not spoil the next case. Success is judged by the dump and `check`, refusal by the
// message and by both files staying identical.
TEST_F(ImportCases, EachCsvGivesItsRowsOrItsErrorAndARefusalLeavesBothFilesAsTheyWere) {
    for (const Case &c : kCases) {
        Fresh();
        // Taken after Fresh() and before the import; t.KX is the table's index file.
        std::string before = Read("t.KTBL"), index = Read("t.KX");
        Result r = Import(c.options, c.csv);
        if (c.error.empty()) {
            EXPECT_EQ(r.rc, 0) << c.csv << "\n" << r.err;
            EXPECT_EQ(Rows(Run({"dump", table}).out), kBaseRow + c.rows) << c.csv;
            // The dump shows the records only; `check` also covers whether the indexes are in step
            // with them.
            EXPECT_EQ(Run({"check", table}).out, "ok\n") << c.csv;
            continue;
        }
        EXPECT_EQ(r.rc, 1) << c.csv;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.csv << "\n" << r.err;
        EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // The refusals in kCases come from the header or from the first pass over the rows, which
        // converts into a record that is never stored. Nothing has been appended by then, so the
        // files can be compared byte for byte. Comparing inside EXPECT_TRUE keeps a failure from
        // printing two binary files.
        EXPECT_TRUE(Read("t.KTBL") == before) << c.csv;
        EXPECT_TRUE(Read("t.KX") == index) << c.csv;
    }
}

// A value of 1 << 20 = 1048576 bytes must not flood the message: it is quoted by its first 60
// characters and its full size.
TEST_F(ImportCases, AHugeValueIsShownCutInTheMessage) {
    Fresh();
    std::string huge(1 << 20, 'x');
    Result r = Import({}, "name\n\"" + huge + "\"\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("field name (text, 8 bytes): \"" + std::string(60, 'x') +
                         "...\" (1048576 bytes) has 1048576 "
                         "bytes, and the field holds 8"),
              std::string::npos)
        << r.err.substr(0, 300);
    // The bound catches the value slipping in uncut anywhere else in the message, which the search
    // above would not notice.
    EXPECT_LT(r.err.size(), 400u);
    EXPECT_EQ(Rows(Run({"dump", table}).out), kBaseRow);
}

// A real import stops at the first refused row, while a dry run goes on to the end and counts.
TEST_F(ImportCases, ADryRunReportsEveryProblemAndStoresNothing) {
    Fresh();
    std::string before = Read("t.KTBL");
    Result bad = Import({"--dry-run"}, "name,n\nx,1\ny,z\nw\n\"long text here\",2\nv,3\n");
    EXPECT_EQ(bad.rc, 1);
    for (const char *line : {"bad.csv:3: field n (integer, 4 bytes): \"z\" is not a whole number",
                             "bad.csv:4: 1 values for the header's 2", "bad.csv:5: field name (text, 8 bytes)",
                             "bad.csv: 3 problems in 5 rows; nothing stored (a dry run)"})
        EXPECT_NE(bad.err.find(line), std::string::npos) << line << "\n" << bad.err;
    Result good = Import({"--dry-run"}, "name,n\nx,1\ny,2\n");
    EXPECT_EQ(good.rc, 0) << good.err;
    EXPECT_EQ(good.out, "would import 2 rows (a dry run: nothing stored)\n");
    EXPECT_TRUE(Read("t.KTBL") == before);

    std::string many = "n\n";
    for (int i = 0; i < 30; ++i)
        many += "x\n";
    Result capped = Import({"--dry-run"}, many);
    EXPECT_NE(capped.err.find("bad.csv:21: "), std::string::npos);
    EXPECT_EQ(capped.err.find("bad.csv:22: "), std::string::npos);
    EXPECT_NE(capped.err.find("... and 10 more problems"), std::string::npos) << capped.err;
}

// The import opens the table exclusively, a dry run only for reading, so an open reader stops the
// first and not the second.
TEST_F(ImportCases, AnImportNeedsTheTableToItselfAndADryRunDoesNot) {
    Fresh();
    // The test's own read-only handle is enough to make the exclusive open fail with a sharing
    // violation, although the text for that code speaks of another process.
    iref<Table> reader = OpenTable(nullptr, table.c_str(), ktbl::kNoUser | ktbl::kReadOnly);
    ASSERT_TRUE(reader);
    std::string before = Read("t.KTBL");
    Result r = Import({}, "name,n\nx,1\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("the file is in use by another process"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing imported (the import needs the table to itself"), std::string::npos) << r.err;
    EXPECT_TRUE(Read("t.KTBL") == before);
    EXPECT_EQ(Import({"--dry-run"}, "name,n\nx,1\n").rc, 0);
    // Dropping the reference closes the table; the same import that was refused above must now
    // succeed.
    reader = iref<Table>();
    EXPECT_EQ(Import({}, "name,n\nx,1\n").rc, 0);
}

TEST_F(ImportCases, HelpListsTheOptions) {
    Result help = Run({"import", "--help"});
    EXPECT_EQ(help.rc, 0);
    for (const char *option : {"--empty", "--truncate", "--lenient", "--short-rows", "--columns", "--encoding",
                               "--table-encoding", "--dry-run", "byte order mark", "ANSI code page"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // A bad option value is a usage error, exit code 2, where a refused import gives 1. This test
    // creates no table, so the value has to be rejected before the import tries to open one.
    EXPECT_EQ(Run({"import", table, Write("a.csv", "n\n1\n"), "--short-rows", "drop"}).rc, 2);
    EXPECT_EQ(Run({"import", Path("t.KTBL"), Write("a.csv", "n\n1\n"), "--encoding", "latin-9"}).rc, 2);
}

// The first line where two texts differ, both forms; empty when they are the same.
std::string FirstDifference(const std::string &a, const std::string &b) {
    // Comparing line by line keeps a failure short, where EXPECT_EQ on two whole dumps would print
    // both.
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int line = 1;; ++line) {
        // Both streams are read on every pass, even when one has ended, so the lines stay paired.
        bool left = static_cast<bool>(std::getline(x, p)), right = static_cast<bool>(std::getline(y, q));
        if (!left && !right)
            break;
        if (p != q || left != right)
            return "line " + std::to_string(line) + ":\n" + p + "\n" + q;
    }
    // The lines can agree while the texts do not: "a" and "a\n" both give the single line a, and
    // only this comparison tells them apart.
    return a == b ? "" : "the ends differ";
}

// Bit patterns of a width as values of the field: random ones and the edges.
std::vector<std::vector<uint8_t>> Patterns(size_t length, std::mt19937_64 &random) {
    std::vector<std::vector<uint8_t>> patterns;
    // Lays `low` out with its lowest byte first and drops what does not fit: for a length of 2,
    // 0x1234 becomes the bytes 34 12. `high` counts only for a length of 10.
    auto add = [&](uint64_t low, uint16_t high) {
        std::vector<uint8_t> p(length);
        for (size_t i = 0; i < length && i < 8; ++i)
            p[i] = static_cast<uint8_t>(low >> (8 * i));
        if (length == 10) {
            // An x87 extended value has an explicit integer bit: set exactly when the exponent is not zero.
            low = (high & 0x7FFF) ? low | (uint64_t{1} << 63) : low & ~(uint64_t{1} << 63);
            // Writes the eight low bytes again, since the integer bit may have changed after the
            // first loop. `low` = 1 with `high` = 0x7FFF becomes 0x8000000000000001, a NaN; `low`
            // = 0 becomes infinity.
            for (size_t i = 0; i < 8; ++i)
                p[i] = static_cast<uint8_t>(low >> (8 * i));
            // The sign and the 15-bit exponent fill the last two bytes, again the lower one first.
            p[8] = static_cast<uint8_t>(high);
            p[9] = static_cast<uint8_t>(high >> 8);
        }
        patterns.push_back(p);
    };
    // The highest bit of the field, or of its first eight bytes: 0x80 for a length of 1. As a
    // signed integer `top` is the least value and `top - 1` the greatest.
    const uint64_t top = uint64_t{1} << (8 * std::min<size_t>(length, 8) - 1);
    // Lengths from 8 up are handled apart because shifting a 64-bit value by 64 is undefined.
    const uint64_t all = length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    // Ten-byte fields get each of the 7 edges with each of the 6 high parts, 42 patterns; other
    // lengths take the edges once, 7 patterns. The edges come before the 300 random patterns, and
    // the test that stores them relies on this when it leaves the end of a longer list out.
    for (uint64_t edge : {uint64_t{0}, uint64_t{1}, top, top | 1, top - 1, all, all - 1})
        for (uint16_t high : {0, 0x7FFE, 0x8000, 0xFFFE, 0x7FFF, 0xFFFF})
            if (length == 10 || high == 0)
                add(edge, high);
    for (int i = 0; i < 300; ++i)
        add(random(), static_cast<uint16_t>(random()));
    return patterns;
}

// Fills one table with raw field bytes, dumps it, imports the dump into an empty table with the
// same fields and dumps that. The two texts must be equal, and then the records are compared field
// by field, since equal texts alone would not show a number written with too few digits.
TEST_F(KtblTest, DumpImportDumpGivesTheSameTextAndTheSameBytesForEveryValueOfEveryType) {
    const std::vector<std::string> specs = {
        "t:text:6",    "t1:text:1",   "i1:integer:1", "i2:integer:2",  "i4:integer", "u1:unsigned:1", "u2:unsigned:2",
        "u4:unsigned", "f4:number:4", "f8:number",    "f10:number:10", "b:boolean",  "bin:binary:3"};
    std::string table = Path("t.KTBL"), copy = Path("u.KTBL");
    for (const std::string &path : {table, copy}) {
        // The index over f8 and i4 makes the import sort and enter keys such as negative zero and
        // NaNs, which the later `check` then examines.
        std::vector<std::string> create = {"create", path, "--index", "byf8:f8+i4"};
        for (const std::string &s : specs)
            create.insert(create.end(), {"--field", s});
        ASSERT_EQ(Run(create).rc, 0);
    }
    // Records of random and edge bytes, written past the engine's text conversion.
    std::mt19937_64 random(27);
    // columns[f - 1][k] is the k-th pattern for field f, as the bytes to store.
    std::vector<std::vector<std::vector<uint8_t>>> columns;
    {
        // `t` lives only in this block, so the writable table is closed before `dump` opens it.
        iref<Table> t = OpenTable(nullptr, table.c_str(), ktbl::kNoUser);
        ASSERT_TRUE(t);
        for (uint32_t f = 1; f <= t->Fields()->Count(); ++f) {
            iref<Table::Field> held = t->Fields()->Item(f);
            // A borrowed pointer: `held` keeps the field alive while it is used.
            auto *field = static_cast<DTable::Field *>(held.Get());
            std::vector<std::vector<uint8_t>> p = Patterns(field->Length(), random);
            // The string has nine characters, so b % 9 never reaches its terminating NUL: a byte
            // of 200 gives index 2, the quote. Comma, quote, CR and LF are there to make the dump
            // quote its values.
            if (field->Type() == ktbl::kText || field->Type() == ktbl::kBinary) // texts: no NUL, no quote trouble
                for (auto &v : p)
                    for (auto &b : v)
                        b = static_cast<uint8_t>(" ,\"\r\nAz\xE9\x7F"[b % 9]);
            // The dump writes a boolean as TRUE or FALSE, so a byte other than 0 or 1 could not
            // come back as it was.
            if (field->Type() == ktbl::kBoolean)
                for (auto &v : p)
                    v[0] = v[0] & 1;
            columns.push_back(p);
        }
        // The text column listed first sets the number of rows, 7 + 300 = 307. The ten-byte column
        // has 342 patterns, so its last 35 random ones are not used, but all its edges are. The
        // modulo below would repeat a column with fewer patterns.
        for (size_t row = 0; row < columns[0].size(); ++row) {
            iref<Table::Record> r = t->Records()->Append();
            ASSERT_TRUE(r);
            for (uint32_t f = 1; f <= t->Fields()->Count(); ++f) {
                iref<Table::Field> held = r->Fields()->Item(f);
                auto *field = static_cast<DTable::Field *>(held.Get());
                const std::vector<uint8_t> &p = columns[f - 1][row % columns[f - 1].size()];
                // Writes straight into the record's buffer. The size fits because Patterns() made
                // each entry with the length of this very field.
                std::memcpy(field->Data(), p.data(), p.size());
            }
            ASSERT_TRUE(r->Store());
        }
    }
    Result first = Run({"dump", table});
    ASSERT_EQ(first.rc, 0);
    // No options are given, so a number whose text does not convert exactly is refused here and
    // not quietly changed.
    Result imported = Run({"import", copy, Write("dump.csv", first.out)});
    ASSERT_EQ(imported.rc, 0) << imported.err.substr(0, 500);
    Result second = Run({"dump", copy});
    EXPECT_EQ(FirstDifference(second.out, first.out), "");
    EXPECT_EQ(Run({"check", copy}).out, "ok\n");
    // The record bytes too, but for a NaN's payload (only its sign is written).
    iref<Table> a = OpenTable(nullptr, table.c_str(), ktbl::kNoUser | ktbl::kReadOnly);
    iref<Table> b = OpenTable(nullptr, copy.c_str(), ktbl::kNoUser | ktbl::kReadOnly);
    // Fatal on a mismatch, because the loop pairs the records of both tables by number.
    ASSERT_EQ(a->Records()->Count(), b->Records()->Count());
    int differing = 0, nans = 0;
    for (uint32_t n = 1; n <= a->Records()->Count(); ++n) {
        iref<Table::Record> ra = a->Records()->Item(n), rb = b->Records()->Item(n);
        for (uint32_t f = 1; f <= a->Fields()->Count(); ++f) {
            iref<Table::Field> ha = ra->Fields()->Item(f), hb = rb->Fields()->Item(f);
            auto *fa = static_cast<DTable::Field *>(ha.Get());
            auto *fb = static_cast<DTable::Field *>(hb.Get());
            std::string text = fa->Text().c_str();
            // Recognized by the text, which is "nan" or "-nan"; the type is tested first because a
            // text field could hold those letters too.
            bool nan = fa->Type() == ktbl::kNumber && text.find("nan") != std::string::npos;
            nans += nan;
            // Text and binary fields are left out of the count; for them the equal dumps above are
            // the evidence.
            if (!nan && std::memcmp(fa->Data(), fb->Data(), fa->Length()) != 0 && fa->Type() != ktbl::kText &&
                fa->Type() != ktbl::kBinary)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(nans, 0); // the patterns hold NaNs of every width
}

// Damages the index file of a filled table and imports again. The import checks the trees before
// it converts a row, so it must refuse while the records are untouched, and a rebuild must then
// put the index right.
TEST_F(KtblTest, AnImportThatMeetsADamagedIndexStoresNothingAndSaysToRebuild) {
    std::string table = Path("t.KTBL");
    ASSERT_EQ(Run({"create", table, "--field", "k:integer", "--index", "byk:k"}).rc, 0);
    std::string csv = "k\n";
    // 7919 shares no factor with 2000, so the products modulo 2000 run through 0 to 1999 once each
    // in scattered order: 0, 1919, 1838 and so on. The keys are distinct without arriving sorted.
    for (int i = 0; i < 2000; ++i)
        csv += std::to_string((i * 7919) % 2000) + "\n";
    ASSERT_EQ(Run({"import", table, Write("a.csv", csv)}).rc, 0);
    std::string damaged = Read("t.KX");
    // Overwrites bytes 8192 to 10239 and leaves the start of the file as it was, so the file still
    // opens as an index and the damage shows only when the trees are walked.
    for (size_t i = 4 * 2048; i < 5 * 2048 && i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(0xA5);
    Write("t.KX", damaged);
    // Read after the damage: the dump takes its rows from the table file, which has not been
    // touched, and serves as the state to compare with after the refusal.
    std::string records = Rows(Run({"dump", table}).out);

    Result r = Run({"import", table, Path("a.csv")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Index corrupted"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing imported; run `ktbl rebuild " + table + "`"), std::string::npos) << r.err;
    EXPECT_EQ(Rows(Run({"dump", table}).out), records);
    // The rebuild has to succeed from the records alone, and `check` confirms that the new index
    // agrees with them.
    EXPECT_EQ(Run({"rebuild", table}).rc, 0);
    EXPECT_EQ(Run({"check", table}).out, "ok\n");
}

} // namespace
