/*
 * Turns raw bytes and texts into forms a terminal can show, and lays text out for it. escapedText
 * is the base step: escapedTrimmed, oneLine, bankOption and itemNamed all pass file or user text
 * through it before it is printed or put into an error. columns measures UTF-8 text so that
 * printTable can align cells. wrapText fills help and name lists into 79-column lines. The item
 * and cell helpers turn a failed name lookup into an error text that ends with the shared
 * kItemsHint.
 */
#include "cli/Text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/ItemAddress.h"
#include "sheets/HeadlessSheet.h"

namespace qx::cli {

std::string escapedText(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        // Doubling the backslash keeps the output unambiguous. A literal backslash followed by x41
        // in the input comes out as two backslashes and x41, so it can never be read as the \x41
        // escape of a single byte.
        if (c == '\\') {
            s += "\\\\";
        } else if (c >= 32 && c <= 126) {
            s += char(c);
        } else {
            // Room for the four characters of \xHH and the terminating nul.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    return s;
}

std::string escapedTrimmed(std::string_view bytes) {
    // The result is npos when the view is empty or all blanks, and then the text is empty. "AB  "
    // keeps only its first two bytes.
    const std::size_t last = bytes.find_last_not_of(' ');
    return escapedText(bytes.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

std::string oneLine(std::string_view text) {
    // Trailing line breaks and blanks go before the scan, so "a\tb \n" becomes "a b" and does not
    // end in a blank.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes 0x80 and above pass unchanged here, unlike in escapedText, so UTF-8 letters stay
        // readable. Only C0 control bytes and DEL are escaped, each through escapedText one byte
        // at a time.
        if (c == '\n' || c == '\t')
            out += ' ';
        else if (c < 0x20 || c == 0x7F)
            out += escapedText(std::string_view(&ch, 1));
        else
            out += ch;
    }
    return out;
}

namespace {

// Columns a UTF-8 text takes on a terminal.
std::size_t columns(std::string_view s) {
    std::size_t n = 0;
    // Every byte counts except UTF-8 continuation bytes (10xxxxxx), so a two-byte letter takes one
    // column.
    for (char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

void printTable(const std::vector<std::vector<std::string>>& rows, bool tabs) {
    std::vector<std::size_t> width;
    for (const auto& row : rows) {
        // Rows may differ in length. The width vector grows to the longest row, and each column
        // takes the widest cell that any row has in it.
        if (row.size() > width.size()) width.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], columns(row[c]));
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (tabs) {
                if (c) line += '\t';
                line += row[c];
            } else {
                if (c) line += "  ";
                line += row[c];
                // The last cell of a row is not padded. With column widths 3 and 2, the row
                // {"a","bb"} prints "a", two padding blanks, the two-blank gap and then "bb".
                if (c + 1 < row.size()) line.append(width[c] - columns(row[c]), ' ');
            }
        }
        // Padding before an empty last cell can still leave blanks at the end of the line. They
        // are cut only in aligned mode; tab output keeps the cells as they are.
        while (!tabs && !line.empty() && line.back() == ' ')
            line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

std::string wrapText(std::string_view text, std::size_t indent, std::size_t firstColumn) {
    constexpr std::size_t kWidth = 79;
    std::vector<std::string_view> words;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // A blank placed past the end flushes the last word, so no separate step is needed after
        // the loop.
        const char c = i < text.size() ? text[i] : ' ';
        if (c == '[') ++depth;
        if (c == ']' && depth > 0) --depth;
        // Blanks inside brackets do not split words. A ']' at depth 0 is ignored, and a '[' that
        // is never closed keeps the rest of the text as one word.
        if (c != ' ' || depth > 0) continue;
        if (i > start) words.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    std::string out;
    std::size_t column = firstColumn;
    bool lineEmpty = true;
    for (std::string_view word : words) {
        // A line breaks only when it already holds a word. At column 75, a 4-letter word needs
        // 75+1+4 = 80 > 79 and moves to the next line. A single word longer than the width still
        // goes on a line of its own.
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out;
}

std::optional<int> bankOption(const Context& ctx) {
    // An absent option gives a present -1, so nullopt only ever means a bad value that usageError
    // has already reported.
    if (!ctx.args.has("bank")) return -1;
    std::string error;
    const std::optional<int> bank = bankNamed(ctx.args.value("bank"), error);
    if (!bank) usageError(ctx.command, "--bank " + escapedText(error));
    return bank;
}

std::optional<int> itemNamed(const std::string& name, std::string& error) {
    const std::optional<int> item = findItemByName(name);
    if (!item) error = unknownItemMessage(escapedText(name)) + kItemsHint;
    return item;
}

std::string cellError(const std::string& spec, const std::string& error) {
    // Without '@', find gives npos and substr takes the whole spec. The hint is added only when
    // the item part itself names no item.
    return findItemByName(spec.substr(0, spec.find('@'))) ? error : error + kItemsHint;
}

std::string hex(unsigned value, int digits) {
    char text[16];
    // The digit count is a minimum: hex(255, 4) gives "00FF", and 0x12345 keeps all five of its
    // digits.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

}  // namespace qx::cli
