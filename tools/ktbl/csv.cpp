/*
 * Turns CSV text into records of fields, and records back into text. Next takes bytes through Get,
 * looks one ahead with Peek, and collects a field until a comma or a record end. The first
 * malformed record sets the error, and after that Next keeps returning false. The writer quotes
 * fields holding a comma, quote or line break, so they read back whole.
 */
#include "tools/ktbl/csv.h"

namespace ktbltool {

int CsvReader::Get() {
    int c = in.get();
    if (c == std::char_traits<char>::eof())
        return -1;
    // Counted here because Next takes every byte through Get; Peek leaves both counters alone.
    ++consumed;
    if (c == '\n')
        ++line;
    return c;
}

bool CsvReader::Next(std::vector<std::string> &fields) {
    fields.clear();
    if (!error.empty())
        return false;
    std::string field;
    if (!started) {
        started = true;
        // A byte order mark: EF BB BF. Fewer of its bytes are the first field's.
        const char mark[] = "\xEF\xBB\xBF";
        // If only the first bytes match, they stay in `field`, which then counts as begun.
        for (int i = 0; i < 3 && Peek() == static_cast<unsigned char>(mark[i]); ++i)
            field += static_cast<char>(Get());
        if (field.size() == 3)
            field.clear();
    }
    // Empty lines before the record.
    while (field.empty()) {
        int c = Peek();
        if (c == '\r' || c == '\n')
            Get();
        else
            break;
    }
    // Tested only before a record starts, so "a," at the end of the input still gives two fields,
    // the second empty.
    if (field.empty() && Peek() == std::char_traits<char>::eof())
        return false;
    // Taken before any field is read, since line breaks inside quotes advance `line`.
    recordLine = line;
    for (;;) {
        int c = Get();
        if (c == '"' && field.empty()) {
            // A quoted field: up to the closing quote, "" for one quote.
            for (;;) {
                c = Get();
                if (c < 0) {
                    error = "a quoted field is not closed";
                    return false;
                }
                if (c == '"') {
                    // Looking ahead tells a doubled quote from the closing one: "a""b" gives a"b.
                    if (Peek() == '"') {
                        Get();
                        field += '"';
                        continue;
                    }
                    break;
                }
                field += static_cast<char>(c);
            }
            c = Get();
            if (c == '\r' && Peek() == '\n')
                c = Get();
            if (c >= 0 && c != ',' && c != '\n' && c != '\r') {
                error = "text after a closing quote";
                return false;
            }
            fields.push_back(field);
            field.clear();
            if (c != ',')
                return true;
            continue;
        }
        if (c == '"') {
            error = "a quote inside an unquoted field";
            return false;
        }
        // CRLF is taken as one record end.
        if (c == '\r' && Peek() == '\n')
            c = Get();
        if (c < 0 || c == '\n' || c == '\r') {
            fields.push_back(field);
            return true;
        }
        if (c == ',') {
            fields.push_back(field);
            field.clear();
            continue;
        }
        field += static_cast<char>(c);
    }
}

void WriteCsvRecord(std::ostream &out, const std::vector<std::string> &fields) {
    if (fields.size() == 1 && fields[0].empty()) {
        out << "\"\"\r\n";
        return;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out << ',';
        const std::string &f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            out << f;
            continue;
        }
        out << '"';
        for (char c : f) {
            if (c == '"')
                out << '"';
            out << c;
        }
        out << '"';
    }
    out << "\r\n";
}

} // namespace ktbltool
