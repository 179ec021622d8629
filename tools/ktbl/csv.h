#pragma once
// CSV as RFC 4180 has it: fields separated by commas, records by line breaks (CRLF or LF), a field in double
// quotes may hold commas, line breaks and doubled quotes. Debian's header-only CSV parsers split lines before
// they look at quotes (no line breaks inside fields) or fix the column count at compile time, so this small
// one is the project's own.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace ktbltool {

class CsvReader {
  public:
    explicit CsvReader(std::istream &in) : in(in) {}

    // The next record's fields. A UTF-8 byte order mark at the very start is skipped. False at the end of the input,
    // and for a malformed record (Failed() then tells, Error() says what). Empty lines between records are skipped.
    bool Next(std::vector<std::string> &fields);
    // The line on which the last record returned (or the malformed one) began, from 1.
    uint64_t Line() const { return recordLine; }
    bool Failed() const { return !error.empty(); }
    const std::string &Error() const { return error; }
    // Bytes consumed so far.
    uint64_t Consumed() const { return consumed; }

  private:
    int Get();
    int Peek() { return in.peek(); }

    std::istream &in;
    uint64_t line = 1;
    uint64_t recordLine = 0;
    uint64_t consumed = 0;
    std::string error;
    bool started = false;
};

// Writes one record, quoting the fields that need it, ended by CRLF. A record of one empty field is written as
// "" so that it does not read back as an empty line.
void WriteCsvRecord(std::ostream &out, const std::vector<std::string> &fields);

} // namespace ktbltool
