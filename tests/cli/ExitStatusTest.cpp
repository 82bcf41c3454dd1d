// The README tells the exit statuses by hand; they must say what qxr's own
// table says, which `qxr --help` prints.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ExitStatus.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using cli::ExitStatusRow;
using cli::kExitStatuses;

std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string withoutBackticks(std::string s) {
    std::erase(s, '`');
    return s;
}

// The cells of a Markdown table row.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');)
        out.push_back(trimmed(cell));
    return out;
}

// "3", "1-10", "11, 14–16" (with an en dash as the README writes ranges).
std::set<int> statusesIn(std::string text) {
    for (std::size_t at; (at = text.find("\u2013")) != std::string::npos;)
        text.replace(at, 3, "-");
    std::set<int> out;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');) {
        const std::size_t dash = piece.find('-');
        const int first = std::stoi(piece.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(piece.substr(dash + 1));
        for (int s = first; s <= last; ++s)
            out.insert(s);
    }
    return out;
}

// The names in backticks of a column heading: "file commands (`verify`, ...)".
std::set<std::string> commandsIn(const std::string& heading) {
    std::set<std::string> out;
    for (std::size_t open = heading.find('`'); open != std::string::npos;) {
        const std::size_t close = heading.find('`', open + 1);
        out.insert(heading.substr(open + 1, close - open - 1));
        open = heading.find('`', close + 1);
    }
    return out;
}

std::set<std::string> commandsOf(const ExitStatusRow& row) {
    std::set<std::string> out;
    std::istringstream in(row.commands);
    for (std::string name; std::getline(in, name, ',');)
        out.insert(trimmed(name));
    return out;
}

// The rows of the table whose heading starts with `heading`.
std::vector<std::vector<std::string>> table(const std::string& readme, const std::string& heading) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(readme);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!inside) {
            inside = line.rfind(heading, 0) == 0;
            if (inside) rows.push_back(cells(line));
        } else if (line.rfind("|", 0) != 0) {
            break;
        } else if (line.rfind("|---", 0) != 0) {
            rows.push_back(cells(line));
        }
    }
    return rows;
}

TEST(ExitStatus, TheReadmeSaysWhatTheTableSays) {
    const std::string readme = test::readFile(QX_SOURCE_DIR "/README.md");

    // The statuses every command has: each row of one is a row of the other,
    // and the README's text begins with the table's.
    std::map<int, std::string> told;
    for (const auto& row : table(readme, "| status | every command |"))
        if (row[0] != "status") told[std::stoi(row[0])] = withoutBackticks(row[1]);
    std::set<int> own;
    for (const ExitStatusRow& row : kExitStatuses) {
        if (row.first != row.last || row.first == 0) continue;
        own.insert(row.first);
        SCOPED_TRACE(row.first);
        ASSERT_TRUE(told.count(row.first)) << "missing in the README";
        const std::string meaning =
            *row.commands ? std::string(row.commands) + ": " + row.meaning : row.meaning;
        EXPECT_EQ(told[row.first].substr(0, meaning.size()), meaning);
    }
    for (const auto& [status, text] : told)
        EXPECT_TRUE(own.count(status)) << status << " is not in qxr's table: " << text;

    // The result codes: a column of the README for each range of the table,
    // naming the same commands and reaching from its first code to its last.
    const auto results = table(readme, "| status | file commands");
    ASSERT_FALSE(results.empty());
    int ranges = 0;
    for (const ExitStatusRow& row : kExitStatuses) {
        if (row.first == row.last) continue;
        ++ranges;
        SCOPED_TRACE(row.name);
        std::size_t column = 1;
        while (column < results[0].size() && commandsIn(results[0][column]) != commandsOf(row))
            ++column;
        ASSERT_LT(column, results[0].size()) << "no README column names " << row.commands;
        std::set<int> codes;
        for (std::size_t r = 1; r < results.size(); ++r) {
            const std::string& cell = results[r][column];
            if (!cell.empty() && cell != "\u2014" && results[r][0] != "0")
                codes.merge(statusesIn(results[r][0]));
        }
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(*codes.begin(), row.first);
        EXPECT_EQ(*codes.rbegin(), row.last);
    }
    EXPECT_EQ(ranges, int(results[0].size()) - 1) << "a README column that qxr's table lacks";
}

TEST(ExitStatus, HelpPrintsEveryRowOfTheTable) {
    const auto help = test::runProgram("qxr", {"--help"});
    const std::string list = help.out.substr(help.out.find("\nexit status:\n"));
    for (const ExitStatusRow& row : kExitStatuses) {
        const std::string status = row.first == row.last
                                       ? std::to_string(row.first)
                                       : std::to_string(row.first) + "-" + std::to_string(row.last);
        EXPECT_NE(list.find("\n  " + status + " "), std::string::npos) << status << "\n" << list;
    }
}

}  // namespace
}  // namespace qx
