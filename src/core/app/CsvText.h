#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of a channel plan: comma-separated records, quoted where a field
// must be, under a header that names the columns. What the values mean is
// the channel mapping's business, not this file's.
namespace qx::channelcsv {

// The exchange columns in the order every reader expects, then ours.
inline constexpr const char* kColumns[] = {
    "Location",  "Name",      "Frequency", "Duplex",       "Offset",     "Tone",
    "rToneFreq", "cToneFreq", "DtcsCode",  "DtcsPolarity", "RxDtcsCode", "CrossMode",
    "Mode",      "TStep",     "Skip",      "Power",        "Comment",    "URCALL",
    "RPT1CALL",  "RPT2CALL",  "DVCODE",    "BankNo",
};
// The bank as plans written before counted it, from 0 (BankNo counts from 1,
// as the sheets and the tree number the banks); still read.
inline constexpr const char* kBankFromZeroColumn = "Bank";

enum Column : int {
    cLocation,
    cName,
    cFrequency,
    cDuplex,
    cOffset,
    cTone,
    cRToneFreq,
    cCToneFreq,
    cDtcsCode,
    cDtcsPolarity,
    cRxDtcsCode,
    cCrossMode,
    cMode,
    cTStep,
    cSkip,
    cPower,
    cComment,
    cUrcall,
    cRpt1call,
    cRpt2call,
    cDvcode,
    cBank,
    cColumnCount,
};
static_assert(std::size(kColumns) == cColumnCount);

// One line of the plan in column order.
using Row = std::array<std::string, cColumnCount>;
// The header line: every column's name.
Row headerRow();
// Appends the row with CRLF; a field is quoted only when it must be.
void appendRow(std::string& out, const Row& row);
// The same for a line of any other comma-separated table.
void appendFields(std::string& out, const std::vector<std::string>& fields);

struct Record {
    int line = 0;
    std::vector<std::string> fields;
    bool unterminated = false;  // a quote opened in the last field never closed
    // Where the record stands in the text, its line end left out.
    std::size_t begin = 0, end = 0;
};

// Comma-separated records: quoted fields may hold commas, quotes ("") and
// line ends; a record that starts with '#' is a comment; blank lines are
// skipped. CRLF and LF both end a line; a leading byte-order mark is skipped.
std::vector<Record> splitRecords(std::string_view text);

// Where each column stands in a header's fields (-1 when it has none),
// names compared without regard to case or surrounding blanks.
std::vector<int> columnIndex(const Record& header);
// The field of the older bank column counted from 0; -1 when none.
int bankFromZeroColumn(const Record& header);

std::string trimmed(std::string_view s);
std::string upper(std::string s);

// A decimal number, read as a typed number is (textnum::readNumber, without
// a sign or unit), as a whole count of 10^-places units; extra places are
// accepted only while they are zeros, so nothing is rounded away.
std::optional<std::int64_t> parseFixed(const std::string& s, int places);
// Three octal digits.
std::optional<int> parseOctal3(const std::string& s);

}  // namespace qx::channelcsv
