// The manual page and the bash completion are written from the option table;
// every command and option that `qxr --help` and `qxr CMD --help` tell must
// be in both, and the completion must work in bash.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ExitStatus.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::runProgram;

using test::has;

// The command names `qxr --help` lists: "  NAME SYNOPSIS" lines under
// "commands:", a command of a group by both its words ("archive get").
std::vector<std::string> commandNames() {
    const auto help = runProgram("qxr", {"--help"});
    std::vector<std::string> names;
    std::istringstream lines(help.out);
    bool inCommands = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "commands:") inCommands = true;
        if (line.empty()) inCommands = false;
        if (!inCommands || line.size() <= 2 || line[2] == ' ' || line.rfind("  ", 0) != 0) continue;
        std::string name = line.substr(2, line.find(' ', 2) - 2);
        // A lower-case second word is the command of a group; a synopsis
        // starts otherwise (FILE, [--json], (plan | write)).
        const std::size_t second = 3 + name.size();
        const std::size_t end = line.find(' ', second);
        const std::string word = line.substr(second, end - second);
        if (!word.empty() &&
            std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            name += " " + word;
        names.push_back(name);
    }
    return names;
}

// The long options `qxr CMD --help` lists, without their dashes.
std::vector<std::string> optionNames(const std::string& command) {
    std::vector<std::string> args;
    std::istringstream words(command);
    for (std::string word; words >> word;)
        args.push_back(word);
    args.push_back("--help");
    const auto help = runProgram("qxr", args);
    std::vector<std::string> names;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t dashes = line.find("--");
        if (dashes == std::string::npos || dashes > 8) continue;
        const std::size_t end = line.find_first_of(" =", dashes);
        names.push_back(line.substr(dashes + 2, end - dashes - 2));
    }
    return names;
}

// Roff writes a dash as \-.
std::string roffed(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(QxrManual, EveryCommandOptionAndExitStatusIsInThePageAndTheCompletion) {
    const auto page = runProgram("qxr", {"--manual-page"});
    const auto completion = runProgram("qxr", {"--bash-completion"});
    ASSERT_EQ(page.status, 0) << page.err;
    ASSERT_EQ(completion.status, 0) << completion.err;
    EXPECT_TRUE(has(page.out, ".TH QXR 1")) << page.out;

    const std::vector<std::string> commands = commandNames();
    ASSERT_GE(commands.size(), 19u);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(has(page.out, ".SS \"" + roffed(command) + " ")) << page.out;
        // Listed among the commands (a group's after its first word), and
        // given its own options.
        const std::size_t blank = command.find(' ');
        const std::string last = command.substr(blank == std::string::npos ? 0 : blank + 1);
        EXPECT_TRUE(has(completion.out, " " + last + " ") ||
                    has(completion.out, "'" + last + " ") || has(completion.out, " " + last + "'"));
        const std::string pattern = blank == std::string::npos ? command : "\"" + command + "\"";
        const std::size_t entry = completion.out.find("\n    " + pattern + ") options='");
        ASSERT_NE(entry, std::string::npos) << completion.out;
        const std::string ownLine =
            completion.out.substr(entry + 1, completion.out.find('\n', entry + 1) - entry - 1);
        const std::vector<std::string> options = optionNames(command);
        ASSERT_FALSE(options.empty());
        for (const std::string& option : options) {
            EXPECT_TRUE(has(page.out, "\\fB\\-\\-" + roffed(option) + "\\fR")) << option;
            EXPECT_TRUE(has(ownLine, "--" + option + " ") || has(ownLine, "--" + option + "'"))
                << option << " in " << ownLine;
        }
    }
    for (const cli::ExitStatusRow& row : cli::kExitStatuses)
        EXPECT_TRUE(has(page.out, ".B " + std::to_string(row.first) + "\n") ||
                    has(page.out, ".B " + std::to_string(row.first) + "\\-"))
            << row.name;
}

// The completion in a real bash: commands, options, model names, sheet keys
// of the file's model and item names, the last two asked of qxr itself; a
// port only from the devices qxr ports lists.
TEST(QxrManual, BashCompletesFromTheProgram) {
    test::TempDir dir;
    const std::string script = dir.path() + "/qxr.bash";
    std::ofstream(script) << runProgram("qxr", {"--bash-completion"}).out;
    const std::string image = dir.path() + "/radio.dat";
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "Lmr", "-o", image}).status, 0);

    struct {
        std::string words;  // the words typed, the last one being completed
        std::string expected;
    } cases[] = {
        {"qxr ver", "verify"},
        {"qxr identify --low", "--low-speed"},
        {"qxr new --model Pmr", "Pmr PmrZ Pmr_Mob PmrZ_Mob"},
        {"qxr show " + image + " GI_Sheet_Comm", "GI_Sheet_Common"},
        {"qxr get " + image + " CL_Mch_T", "CL_Mch_TxInh CL_Mch_Text CL_Mch_Tot"},
        {"qxr set " + image + " CL_Mch_Te", "CL_Mch_Text="},
        {"qxr identify --port /dev/null", ""},
        {"qxr arch", "archive"},
        {"qxr archive hi", "history"},
        {"qxr archive get 12340100482 --arch", "--archive"},
        {"qxr archive diff --sheet GI_Sheet_Common " + image.substr(0, image.size() - 3), image},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const std::string command =
            ". '" + script + "'; COMP_WORDS=(" + c.words +
            "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _qxr; echo \"${COMPREPLY[*]}\"";
        const auto r =
            runProgram("/bin/bash", {"-c", "PATH=\"" QX_TEST_BIN_DIR ":$PATH\"; " + command});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected + "\n");
    }
}

}  // namespace
}  // namespace qx
