/*
 * Writes and reads the comma-separated text of a channel plan. The writers join fields with
 * commas, end every line with CRLF and quote a field only when it holds a comma, a quote or a line
 * end. splitRecords reads such text back byte by byte, keeping each record's line number and byte
 * span. The other helpers trim and upper-case fields, read fixed-point numbers and octal codes,
 * and map a header's names to column positions.
 */
#include "app/CsvText.h"

#include <algorithm>
#include <cctype>

#include "common/TextCase.h"
#include "formats/TextNumbers.h"

namespace qx::channelcsv {

namespace {

// Examples: a"b goes out as "a""b", x,y as "x,y"; any other field, including an empty one, goes
// out unchanged.
void appendField(std::string& line, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

// Always writes exactly cColumnCount fields, so an empty column still keeps its comma.
void appendRow(std::string& out, const Row& row) {
    for (int i = 0; i < cColumnCount; ++i) {
        if (i) out += ',';
        appendField(out, row[size_t(i)]);
    }
    out += "\r\n";
}

void appendFields(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        appendField(out, fields[i]);
    }
    out += "\r\n";
}

Row headerRow() {
    Row row;
    for (int i = 0; i < cColumnCount; ++i)
        row[std::size_t(i)] = kColumns[i];
    return row;
}

// Lines are counted from 1; skipLineEnd advances the count once per record or skipped line, and a
// line end inside quotes advances it as well, so a record's line is where it starts.
std::vector<Record> splitRecords(std::string_view text) {
    std::vector<Record> records;
    std::size_t i = 0;
    int line = 1;
    // A UTF-8 byte-order mark at the very start is stepped over.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    auto atLineEnd = [&](std::size_t k) {
        return k >= text.size() || text[k] == '\n' || text[k] == '\r';
    };
    auto skipLineEnd = [&] {
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
        ++line;
    };
    while (i < text.size()) {
        // Spreadsheets pad blank lines with spaces or tabs; they hold no row.
        std::size_t first = i;
        while (first < text.size() && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        // A line of only spaces and tabs, or one whose first byte is '#', is skipped whole; "  #x"
        // is not a comment, since only the line's first byte is tested.
        if (text[i] == '#' || atLineEnd(first)) {
            while (!atLineEnd(i))
                ++i;
            skipLineEnd();
            continue;
        }
        Record r;
        r.line = line;
        r.begin = i;
        std::string field;
        for (;;) {
            // Inside quotes a doubled quote gives one quote and commas or line ends are kept as
            // text. Anything after the closing quote, up to the next comma or line end, joins the
            // same field: "ab"cd reads as abcd.
            if (i < text.size() && text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
                // An unclosed quote swallows the rest of the text into this field.
                if (!closed) r.unterminated = true;
            }
            while (i < text.size() && text[i] != ',' && !atLineEnd(i))
                field += text[i++];
            r.fields.push_back(std::move(field));
            field.clear();
            // A comma always starts another field, so "a,b," gives three fields, the last empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            // end stops before the line end, so begin..end covers only the record's text.
            r.end = i;
            skipLineEnd();
            break;
        }
        records.push_back(std::move(r));
    }
    return records;
}

// Only spaces and tabs are trimmed; a field of nothing else gives an empty string.
std::string trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

std::string upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// With digits 12500 at scale 3 (12.500) and places 2, the loop drops one zero to 1250 at scale 2
// and returns 1250. With 12345 at scale 3 the dropped digit is 5, so the value is refused rather
// than rounded.
std::optional<std::int64_t> parseFixed(const std::string& s, int places) {
    const auto d = textnum::readNumber(s, {});
    if (!d || d->huge) return std::nullopt;
    std::int64_t digits = d->digits;
    int scale = d->scale;
    // Places beyond those kept may only be zeros: nothing is rounded away.
    for (; scale > places; --scale, digits /= 10)
        if (digits % 10 != 0) return std::nullopt;
    // A whole part of 1,000,000,000 or more is refused.
    if (digits / textnum::pow10(scale) >= 1'000'000'000) return std::nullopt;
    // The remaining places are filled by multiplying: 125 at scale 1 with places 3 gives 12500.
    return digits * textnum::pow10(places - scale);
}

// Exactly three digits 0 to 7: "023" gives 2*8+3 = 19; "23" and "089" are refused.
std::optional<int> parseOctal3(const std::string& s) {
    if (s.size() != 3) return std::nullopt;
    int code = 0;
    for (char c : s) {
        if (c < '0' || c > '7') return std::nullopt;
        code = code * 8 + (c - '0');
    }
    return code;
}

// Only the first field that matches a column counts; later duplicates and unknown names are
// ignored. A header "Name, LOCATION" gives cName 0 and cLocation 1.
std::vector<int> columnIndex(const Record& header) {
    std::vector<int> index(cColumnCount, -1);
    for (std::size_t f = 0; f < header.fields.size(); ++f) {
        const std::string name = trimmed(header.fields[f]);
        for (int c = 0; c < cColumnCount; ++c)
            if (index[std::size_t(c)] < 0 && equalsIgnoringCase(name, kColumns[c]))
                index[std::size_t(c)] = int(f);
    }
    return index;
}

// The first field with the older name wins, as in columnIndex.
int bankFromZeroColumn(const Record& header) {
    for (std::size_t f = 0; f < header.fields.size(); ++f)
        if (equalsIgnoringCase(trimmed(header.fields[f]), kBankFromZeroColumn)) return int(f);
    return -1;
}

}  // namespace qx::channelcsv
