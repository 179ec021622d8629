/*
 * Checks the CSV reader and writer on in-memory strings. The tests go through ReadAll, which
 * collects records until Next returns false and can pass on the reader's error and line. Two tests
 * run tables of literal inputs, and the last one feeds the writer's output back to the reader.
 */
#include "tools/ktbl/csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Rows read before a malformed record are still returned, so a caller that cares must ask for the
// error.
Rows ReadAll(const std::string &text, std::string *error = nullptr, uint64_t *lastLine = nullptr) {
    std::istringstream in(text);
    ktbltool::CsvReader reader(in);
    Rows rows;
    std::vector<std::string> fields;
    while (reader.Next(fields))
        rows.push_back(fields);
    if (error)
        *error = reader.Error();
    if (lastLine)
        *lastLine = reader.Line();
    return rows;
}

TEST(Csv, ReadsTheFormsOfTheFormat) {
    const struct {
        const char *text;
        Rows rows;
    } cases[] = {
        {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"a,,\n", {{"a", "", ""}}},
        {",\n", {{"", ""}}},
        {"\"\"\n", {{""}}},
        {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},
        {"\"two\nlines\",\"cr\r\nlf\"\r\n", {{"two\nlines", "cr\r\nlf"}}},
        {"a\n\n\nb\n", {{"a"}, {"b"}}},
        {"", {}},
        {" spaced , kept \n", {{" spaced ", " kept "}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadAll(c.text), c.rows) << c.text;
}

TEST(Csv, MalformedRecordsStopWithTheirLine) {
    const struct {
        const char *text;
        uint64_t line;
    } cases[] = {
        {"a\n\"open\n", 2},
        {"a\nb\n\"x\"y\n", 3},
        {"a\n\"multi\nline\"\nb\"c\n", 4},
    };
    for (const auto &c : cases) {
        std::string error;
        uint64_t line = 0;
        ReadAll(c.text, &error, &line);
        EXPECT_FALSE(error.empty()) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
}

TEST(Csv, WrittenRecordsReadBackTheSame) {
    // The row {""} would vanish as an empty line if it were not written quoted, while {"", ""} is
    // safe as a lone comma.
    Rows rows = {{"plain", "", "with,comma"}, {"\"quoted\"", "line\nbreak", "cr\rlf\r\n"}, {""}, {"", ""}};
    std::ostringstream out;
    for (const auto &r : rows)
        ktbltool::WriteCsvRecord(out, r);
    EXPECT_EQ(ReadAll(out.str()), rows);
    std::ostringstream one;
    ktbltool::WriteCsvRecord(one, {"a", "b c"});
    EXPECT_EQ(one.str(), "a,b c\r\n");
}

} // namespace
