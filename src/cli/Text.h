#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"

namespace qx::cli {

// Bytes as they may go to a terminal: printable ASCII as it is, a backslash
// doubled, every other byte as \xHH. Text from a file or a radio passes here,
// so that crafted data cannot send control sequences to the terminal.
std::string escapedText(std::string_view bytes);

// The same with trailing blanks dropped, for the fixed-width texts of an image.
std::string escapedTrimmed(std::string_view bytes);

// A cell's text on one line for a terminal: line breaks and tabs as blanks,
// other control bytes escaped.
std::string oneLine(std::string_view text);

// A number in upper-case hexadecimal, zero-padded to `digits`.
std::string hex(unsigned value, int digits);

// Rows of cell texts on standard output: in columns aligned to the widest
// text of each, or separated by tabs.
void printTable(const std::vector<std::vector<std::string>>& rows, bool tabs);

// Text filled into lines of at most 79 columns, the first starting at
// `firstColumn`, the others indented by `indent` blanks. A bracketed group of
// a synopsis ([--pace BAUD]) stays on one line.
std::string wrapText(std::string_view text, std::size_t indent, std::size_t firstColumn);

// The bank --bank names; -1 when it is not given. Nothing, the usage error
// told, when it names none.
std::optional<int> bankOption(const Context& ctx);

// The item a user names, with or without its CL_ prefix, in any letter case.
// None when no item has that name; `error` then says so and where the names
// are listed.
std::optional<int> itemNamed(const std::string& name, std::string& error);
// Where a user of qxr finds the names of the items.
inline constexpr const char* kItemsHint = " (qxr items lists them)";
// `error` of a cell `spec` (ITEM or ITEM@RECORD) that names none, with the
// hint when it is the item that is unknown.
std::string cellError(const std::string& spec, const std::string& error);

}  // namespace qx::cli
