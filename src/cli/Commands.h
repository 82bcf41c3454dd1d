#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/ConsoleScreen.h"
#include "cli/ExitStatus.h"

namespace qx {
class cmcGTex;
class EventLoop;
}  // namespace qx

namespace qx::cli {

// One row of a command's option table. Every option has a long form; a short
// form only where the usage text shows it.
struct Option {
    const char* name;   // the long form without its dashes: "port" for --port
    char letter;        // the short form, 0 for none: 'o' for -o
    const char* value;  // what its value is called (PORT); nullptr for a switch
    const char* help;
    bool required = false;
    // Given more than once, each value counts (Args::options holds them all).
    bool repeatable = false;
};

// The options and operands a command line gave, after the table's checks.
struct Args {
    bool has(const std::string& name) const;
    // The value of an option; empty when it was not given.
    std::string value(const std::string& name) const;

    std::vector<std::pair<std::string, std::string>> options;  // long name, value
    std::vector<std::string> operands;
};

struct Context;

struct Command {
    // One word, or a group and its command ("archive radios").
    const char* name;
    const char* synopsis;  // arguments, as in the usage text
    const char* summary;   // what it does, in a sentence or two
    std::vector<Option> options = {};
    const char* operand = nullptr;  // what an operand is called (FILE, KEY)
    int minOperands = 0, maxOperands = 0;
    int (*run)(Context& ctx) = nullptr;
    // Lists the names its values may take (models, faults), after the options.
    void (*moreHelp)(std::FILE* out) = nullptr;
};

const std::vector<Command>& commands();

// The command a command line names: its first word, or its first two for a
// command of a group; nullptr for none. `words` receives how many it took.
const Command* commandNamed(const std::vector<std::string>& args, int* words);
// The commands of a group ("radios history ..." of "archive"); empty when
// `name` is no group.
std::string groupCommands(const std::string& group);

enum ParseResult { kParsed, kHelpAsked, kBadCommandLine };

// Reads a command line against the command's table: --name value,
// --name=value, -x value, -xvalue, switches, operands, "--" before operands
// that start with a dash. --help (-h) anywhere before "--" asks for help. On
// kBadCommandLine `error` says which argument is at fault.
ParseResult parseArgs(const Command& command, const std::vector<std::string>& words, Args& args,
                      std::string& error);

// `qxr CMD --help`: the usage line, the summary, the options.
void printCommandHelp(std::FILE* out, const Command& command);

// What every command gets: its parsed arguments, the main text table, the
// screen and the loop that drives timer tasks.
struct Context {
    const Command& command;
    Args args;
    cmcGTex& texts;
    ConsoleScreen& screen;
    EventLoop& loop;
};

// Reports a command line that makes no sense with the command's usage line;
// returns kExitUsage.
int usageError(const Command& command, const std::string& error);

// `qxr --manual-page` and `qxr --bash-completion`: both from the table.
void printManualPage(std::FILE* out);
void printBashCompletion(std::FILE* out);

void printModelNames(std::FILE* out);
// A model name that names no variant: a usage error that lists the names.
int unknownModel(const Context& ctx, const std::string& name);

int runVerify(Context& ctx);
int runNew(Context& ctx);
int runInfo(Context& ctx);
int runDump(Context& ctx);
int runIdentify(Context& ctx);
int runRead(Context& ctx);
int runWrite(Context& ctx);
int runVirtualRadio(Context& ctx);
int runLayout(Context& ctx);
int runShow(Context& ctx);
int runGet(Context& ctx);
int runSet(Context& ctx);
int runFind(Context& ctx);
int runCheck(Context& ctx);
int runItems(Context& ctx);
int runCoverage(Context& ctx);
int runPorts(Context& ctx);
int runExport(Context& ctx);
int runImport(Context& ctx);
int runCompare(Context& ctx);
int runDiff(Context& ctx);
int runFleet(Context& ctx);
int runBench(Context& ctx);
int runArchiveRadios(Context& ctx);
int runArchiveHistory(Context& ctx);
int runArchiveGet(Context& ctx);
int runArchiveDiff(Context& ctx);
int runArchiveImport(Context& ctx);
int runArchiveSync(Context& ctx);
int runArchiveInit(Context& ctx);
int runJobsAdd(Context& ctx);
int runJobsList(Context& ctx);
int runJobsCancel(Context& ctx);
int runJobsRelease(Context& ctx);
void printFaultNames(std::FILE* out);

}  // namespace qx::cli
