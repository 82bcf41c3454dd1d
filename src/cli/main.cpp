// qxr: the command-line tool, for scripts and whole fleets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ConsoleScreen.h"
#include "cli/Recording.h"
#include "cli/Text.h"
#include "comm/EventLoop.h"
#include "common/Fatal.h"
#include "common/Paths.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"

namespace qx::cli {
namespace {

// Options shared by several commands in the table, so their help text reads the same everywhere.
// kPort has the letter p and an argument name. kLowSpeed, kQuiet and kJson are plain switches
// without an argument name, and only kQuiet has a letter.
const Option kPort = {"port", 'p', "PORT",
                      "the serial device: a path (/dev/ttyUSB0, /dev/serial/by-id/...) or a port "
                      "number n, which names /dev/ttyUSB(n-1)",
                      true};
const Option kLowSpeed = {"low-speed", 0, nullptr, "clone at 9600 baud instead of 38400"};
const Option kQuiet = {"quiet", 'q', nullptr, "no progress on standard error"};
const Option kJson = {"json", 0, nullptr,
                      "one JSON object on standard output instead of text (see the README)"};

}  // namespace

// A function-local static: the table is built once, on the first call, and the same vector is
// returned on every call after that. commandNamed, groupCommands and printUsage all walk it, so
// its order is the order in which usage lists the commands.
const std::vector<Command>& commands() {
    // Designated initializers must follow the declaration order of Command's members, and any
    // member left out keeps its default. Names made of two words, such as "archive get" or "jobs
    // add", form groups: commandNamed matches them before one-word names, and groupCommands lists
    // them under their first word. printUsage shows only a summary's first sentence, up to the
    // first ". ", so that sentence must stand on its own. Commands whose run functions live
    // elsewhere only appear here by name.
    static const std::vector<Command> table = {
        {.name = "verify",
         .synopsis = "FILE [--json]",
         .summary = "Check a clone data file as File Open does and show what it holds. The exit "
                    "status is the file result code (0 = good).",
         .options = {kJson},
         .operand = "FILE",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runVerify},
        {.name = "new",
         .synopsis = "--model NAME -o FILE",
         .summary = "Start a new image from the factory data of a model variant and save it.",
         .options = {{"model", 'm', "NAME", "the model variant, one of those below", true},
                     {"output", 'o', "FILE", "the clone data file to save", true}},
         .run = runNew,
         .moreHelp = printModelNames},
        {.name = "info",
         .synopsis = "FILE [--json]",
         .summary = "What a clone data file holds at a glance: variant, data revision, comments, "
                    "channels per bank, repeater groups, free memory.",
         .options = {kJson},
         .operand = "FILE",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runInfo},
        {.name = "dump",
         .synopsis = "FILE",
         .summary = "The memory channels of a clone data file as a table.",
         .operand = "FILE",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runDump},
        {.name = "ports",
         .synopsis = "[--json]",
         .summary = "The serial devices a radio can be reached on, USB adapters first, each with "
                    "its stable /dev/serial/by-id name and the adapter's maker and product; for a "
                    "device you may not open, what to do about it.",
         .options = {kJson},
         .run = runPorts},
        {.name = "identify",
         .synopsis = "--port PORT [--low-speed] [--json] [--archive LOCATION | --no-archive]",
         .summary =
             "Read the radio's identity: model code, data revision, kind, used memory, and what "
             "the clone information window shows (revision, comments, options, serial number).",
         .options = {kPort, kLowSpeed, kJson, kArchiveOption, kNoArchiveOption},
         .run = runIdentify},
        {.name = "read",
         .synopsis = "--port PORT -o FILE [--low-speed] [--quiet] [--archive LOCATION | "
                     "--no-archive]",
         .summary = "Read the radio's memory into a clone data file, byte for byte as the radio "
                    "sent it. FILE is checked before the radio is asked; it is written only "
                    "when the whole read succeeded.",
         .options = {kPort,
                     {"output", 'o', "FILE", "the clone data file to save the memory in", true},
                     kLowSpeed,
                     kQuiet,
                     kArchiveOption,
                     kNoArchiveOption},
         .run = runRead},
        {.name = "write",
         .synopsis = "--port PORT [--yes] [--other-radio] [--low-speed] [--quiet] [--archive "
                     "LOCATION | --no-archive] FILE",
         .summary = "Write a clone data file into the radio. Asks first on a terminal; without "
                    "one, --yes must confirm it. Another radio's programming (a read of it, or "
                    "an image the archive holds as its) needs --other-radio besides.",
         .options = {kPort,
                     {"yes", 0, nullptr, "overwrite the radio's memory without asking"},
                     {"other-radio", 0, nullptr,
                      "write it even where it is another radio's programming"},
                     kLowSpeed,
                     kQuiet,
                     kArchiveOption,
                     kNoArchiveOption},
         .operand = "FILE",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runWrite},
        {.name = "virtual-radio",
         .synopsis = "[--model NAME | --file FILE] [--link PATH] [--pace BAUD] "
                     "[--fault NAME[@ADDR]] [--save FILE] [--serial N] [--count N]",
         .summary = "A simulated radio on a pseudo-terminal: prints the device to use and serves "
                    "until interrupted.",
         .options = {{"model", 'm', "NAME", "a new radio of this model variant (default Lmr)"},
                     {"file", 0, "FILE", "a radio holding this clone data file"},
                     {"link", 0, "PATH", "a symbolic link to the device, removed at the end"},
                     {"pace", 0, "BAUD", "send no faster than a line of this speed"},
                     {"fault", 0, "NAME[@ADDR]",
                      "stage one failure of the protocol, at a hexadecimal address or half-way"},
                     {"save", 0, "FILE", "save the memory after every clone write"},
                     {"serial", 0, "N",
                      "the serial number, 11 digits as qxr identify shows it (the first of "
                      "--count)"},
                     {"count", 0, "N",
                      "serve N radios with successive serial numbers, one device each"}},
         .run = runVirtualRadio,
         .moreHelp = printFaultNames},
        {.name = "layout",
         .synopsis = "KEY [--model NAME] [--overlay FILE] [--item NAME]",
         .summary = "The built grid of an overlay sheet, the outline of a tree or menu, or "
                    "(--item) the choices of a selection list. KEY is a layout key (GI_Sheet_...) "
                    "or a sheet descriptor [kind]key,rest.",
         .options = {{"model", 'm', "NAME", "the model variant the directives test (default Lmr)"},
                     {"overlay", 0, "FILE",
                      "read this main overlay file instead of the shipped one"},
                     {"item", 0, "NAME",
                      "show the choices of this item in the selection list KEY"}},
         .operand = "KEY",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runLayout,
         .moreHelp = printModelNames},
        {.name = "show",
         .synopsis = "FILE (SHEET [--bank N] [--tsv] | --tree) [--json]",
         .summary = "A sheet of the image as the desktop grid shows it: captions and values "
                    "aligned, or tab-separated with --tsv. SHEET is a layout key "
                    "(GI_Sheet_Common, GI_Sheet_Mch_Lmr) or a sheet descriptor; --tree lists the "
                    "model tree with each node's sheet and its check marks.",
         .options = {{"bank", 0, "N",
                      "the bank (1-128) a channel sheet shows, or the repeater site (group) "
                      "GI_Sheet_RptSetWin shows (default 1)"},
                     {"tsv", 0, nullptr, "tab-separated values, one row a line"},
                     {"tree", 0, nullptr, "the model tree instead of a sheet"},
                     kJson},
         .operand = "FILE SHEET",
         .minOperands = 1,
         .maxOperands = 2,
         .run = runShow},
        {.name = "get",
         .synopsis = "FILE ITEM[@RECORD]... [--json]",
         .summary = "The text each named cell shows, one a line. ITEM is an item name with or "
                    "without its CL_ prefix, in any letter case; RECORD the record it shows "
                    "(a channel slot, a list entry; 0 when left out), or for a channel or "
                    "repeater BANK-PLACE as its sheet numbers it (2-5: bank 2, channel 5, "
                    "both from 1).",
         .options = {kJson},
         .operand = "FILE ITEM[@RECORD]",
         .minOperands = 2,
         .maxOperands = 100000,
         .run = runGet},
        {.name = "set",
         .synopsis = "FILE ITEM[@RECORD]=TEXT... [-o OUT]",
         .summary = "Type each TEXT into its cell exactly as the sheet's editor takes it, then "
                    "save (to OUT, or over FILE). BANK-new names a bank's new row: its first "
                    "value (the receive frequency) adds the channel, which BANK-PLACE then "
                    "names. ITEM@FROM..TO (1-1..1-10, 0..15) types TEXT into the cell of every "
                    "record from FROM to TO, all in one bank, as Edit > Set selected does, and "
                    "tells how many cells took it. A text beyond a cell's bounds is taken as "
                    "the nearest value and said so; a refused text names the item, the record "
                    "and why; when any is refused nothing is saved.",
         .options = {{"output", 'o', "OUT", "save here instead of over FILE"}},
         .operand = "FILE ITEM[@RECORD]=TEXT",
         .minOperands = 2,
         .maxOperands = 100000,
         .run = runSet},
        {.name = "find",
         .synopsis = "FILE TEXT [--json]",
         .summary = "Every cell of every sheet of the model tree whose text holds TEXT, as Find "
                    "in the desktop program finds them: letter case does not count, a number "
                    "finds the same value however it is written (151.625 finds 151.625000), and "
                    "a setting is found by its caption too. One line a cell: its sheet, the cell "
                    "as the sheet names it, its text and ITEM@RECORD as get and set take it.",
         .options = {kJson},
         .operand = "FILE TEXT",
         .minOperands = 2,
         .maxOperands = 2,
         .run = runFind},
        {.name = "check",
         .synopsis = "FILE [--json]",
         .summary = "The warning check list: every error and warning with the sheet it "
                    "concerns. Exit status 0 with none, 20 with warnings only, 21 with errors.",
         .options = {kJson},
         .operand = "FILE",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runCheck},
        {.name = "items",
         .synopsis = "[--sheet SHEET] [--model NAME] [--json]",
         .summary = "The item names that qxr get and set take, each with the sheet it appears "
                    "on.",
         .options = {{"sheet", 0, "SHEET", "only the items of this sheet"},
                     {"model", 'm', "NAME", "the model variant whose sheets count (default Lmr)"},
                     kJson},
         .run = runItems,
         .moreHelp = printModelNames},
        {.name = "coverage",
         .synopsis = "",
         .summary = "How much of each model variant the overlay and the item handler cover: "
                    "sheets a user can open (the tree's in maker mode and the windows'), cells "
                    "with an item, items placed, cells still answering "
                    "*Yet*, list values without a caption. Exit status 65 while any remain.",
         .run = runCoverage},
        {.name = "export",
         .synopsis = "FILE -o PLAN.csv [--bank N]",
         .summary = "The memory channels as a comma-separated channel plan in the common "
                    "exchange layout, with a Bank column of our own.",
         .options = {{"output", 'o', "PLAN.csv", "the plan to write", true},
                     {"bank", 0, "N", "only this bank (1-128)"}},
         .operand = "FILE",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runExport},
        {.name = "import",
         .synopsis = "FILE PLAN.csv -o OUT [--bank N] [--replace]",
         .summary = "Add the channels of a comma-separated plan to the end of their banks and "
                    "save. A row that cannot be read is named by line and column and skipped; "
                    "the exit status is 65 when any was, and the good rows are still saved.",
         .options = {{"output", 'o', "OUT", "the clone data file to save", true},
                     {"bank", 0, "N",
                      "all rows into this bank (1-128) instead of their BankNo "
                      "column"},
                     {"replace", 0, nullptr, "empty each bank the plan fills first"}},
         .operand = "FILE PLAN.csv",
         .minOperands = 2,
         .maxOperands = 2,
         .run = runImport},
        {.name = "compare",
         .synopsis = "FILE [--reference REF]",
         .summary = "Every byte of the image (EEPROM and working area, as File Open fills them) "
                    "that differs from a reference, one line ADDRESS : REFERENCE -> IMAGE in "
                    "hexadecimal, as the desktop's Debug > Compare with reference lists them.",
         .options = {{"reference", 0, "REF",
                      "compare with this clone data file instead of the factory data of FILE's "
                      "model variant"}},
         .operand = "FILE",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runCompare},
        {.name = "diff",
         .synopsis = "A.dat B.dat [--sheet KEY] [--tsv | --json]",
         .summary = "What B holds otherwise than A, setting by setting as the sheets name it: "
                    "sheet, row, column, A's text and B's; a channel or repeater only one holds "
                    "as an added or removed row; differing bytes no cell shows by address "
                    "range; memory above both images' used end, which no write sends, named "
                    "as unused and no difference. Exit status 0 when equal, 1 when they differ, 65 "
                    "for images of "
                    "two model families, 66 for a file that cannot be read.",
         .options = {{"sheet", 0, "KEY", "only the settings of this sheet (a layout key)"},
                     {"tsv", 0, nullptr, "tab-separated values, one difference a line"},
                     {"json", 0, nullptr, "a JSON object"}},
         .operand = "A.dat B.dat",
         .minOperands = 2,
         .maxOperands = 2,
         .run = runDiff},
        {.name = "fleet",
         .synopsis = "(plan | write) TEMPLATE --table FLEET.csv [--port PORT]... [--all-ports] "
                     "[--verify] [--no-backup] [--report OUT] [--only-failed REPORT] [--yes] "
                     "[--json] [--low-speed] [--archive LOCATION | --no-archive]",
         .summary = "Write one template into many radios at once, each with its own row of "
                    "FLEET.csv: a serial column (the serial number as identify shows it, or * for "
                    "any radio, {n} or {n:03} in a value its running count), then one column a "
                    "cell as set names it. plan shows what each row changes, without a radio; "
                    "write reads each radio's identity, finds its row (none: skipped), keeps a "
                    "backup, writes and with --verify reads back. Exit status 22 when any radio "
                    "was not written.",
         .options = {{"table", 0, "FLEET.csv", "the fleet table", true},
                     {"port", 'p', "PORT", "a serial device with a radio; give one per radio",
                      false, true},
                     {"all-ports", 0, nullptr, "every USB serial device qxr ports lists"},
                     {"verify", 0, nullptr, "read back and compare what was written"},
                     {"no-backup", 0, nullptr, "no backup read before the write"},
                     {"report", 0, "OUT", "the report: JSON when OUT ends in .json, else CSV"},
                     {"only-failed", 0, "REPORT", "write only the radios REPORT says failed"},
                     {"yes", 0, nullptr, "overwrite the radios without asking"},
                     {"json", 0, nullptr, "progress and result as JSON, one object a line"},
                     kLowSpeed,
                     kArchiveOption,
                     kNoArchiveOption},
         .operand = "plan|write TEMPLATE",
         .minOperands = 2,
         .maxOperands = 2,
         .run = runFleet},
        {.name = "bench",
         .synopsis = "[--table FLEET.csv TEMPLATE] [--watch DIR]... [--json] [--low-speed] "
                     "[--archive LOCATION | --no-archive]",
         .summary = "Program radio after radio on a bench: whenever a serial device appears in "
                    "a watched folder (by default /dev/serial/by-id), its radio is identified, "
                    "its job found by serial number (its row of FLEET.csv, written into "
                    "TEMPLATE, else a job queued in the archive with qxr jobs add, taken by "
                    "exactly one bench of those sharing the archive; a \"*\" row is no job "
                    "here), backed up, written, verified and shown \"done, unplug\"; a radio "
                    "without a job is never written, one done is not written twice. While the "
                    "archive cannot be reached no job of it is taken; the table's go on. Runs "
                    "until Ctrl+C, which finishes each radio being written (a second Ctrl+C "
                    "stops them at once, partly written). Exit status 22 when any radio failed.",
         .options = {{"table", 0, "FLEET.csv", "the fleet table the jobs come from"},
                     {"watch", 0, "DIR", "a folder whose devices are radios; give one per folder",
                      false, true},
                     {"json", 0, nullptr, "each radio's changes as JSON, one object a line"},
                     kLowSpeed,
                     kArchiveOption,
                     kNoArchiveOption},
         .operand = "TEMPLATE",
         .minOperands = 0,
         .maxOperands = 1,
         .run = runBench},
        {.name = "archive radios",
         .synopsis = "[--model VARIANT] [--since DATE] [--search TEXT] [--archive LOCATION] "
                     "[--json]",
         .summary = "The radios of the archive, newest first, each with its model, how many "
                    "versions it has and when it was last read and last written. A radio that "
                    "told no serial number shows as \"no serial\" with its port and the id "
                    "that history and get take.",
         .options = {{"model", 'm', "VARIANT", "only radios of this model variant"},
                     {"since", 0, "DATE",
                      "only radios with a version since DATE (2026-03-01 or "
                      "2026-03-01T14:05:09, UTC)"},
                     {"search", 0, "TEXT",
                      "only radios whose serial number, a channel name or a bench holds TEXT, "
                      "letter case aside"},
                     kArchiveOption,
                     kJson},
         .run = runArchiveRadios,
         .moreHelp = printModelNames},
        {.name = "archive history",
         .synopsis = "SERIAL [--archive LOCATION] [--json]",
         .summary = "Every version the archive keeps of one radio: its number, time (UTC), kind "
                    "(read, backup, written, verified), bench, user, port, result, how many "
                    "settings it changed against the version before, and its notes.",
         .options = {kArchiveOption, kJson},
         .operand = "SERIAL",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runArchiveHistory},
        {.name = "archive get",
         .synopsis = "SERIAL[@N|@DATE] -o OUT [--archive LOCATION] [--json]",
         .summary = "Save a version of a radio as a clone data file, byte for byte as it came "
                    "from or went into the radio: the newest, version N, or the newest at or "
                    "before DATE (2026-03-01 takes in that whole day, 2026-03-01T14:05:09 that "
                    "whole second; UTC). A stored image that "
                    "no longer matches its SHA-256 is reported and never handed out.",
         .options = {{"output", 'o', "OUT", "the clone data file to save", true},
                     kArchiveOption,
                     kJson},
         .operand = "SERIAL[@N|@DATE]",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runArchiveGet},
        {.name = "archive diff",
         .synopsis = "A B [--sheet KEY] [--tsv | --json] [--archive LOCATION]",
         .summary = "What B holds otherwise than A, setting by setting, as qxr diff tells it; "
                    "each of A and B is a version (SERIAL@N, SERIAL@DATE, SERIAL for the newest) "
                    "or a clone data file. Exit status 0 when equal, 1 when they differ.",
         .options = {{"sheet", 0, "KEY", "only the settings of this sheet (a layout key)"},
                     {"tsv", 0, nullptr, "tab-separated values, one difference a line"},
                     {"json", 0, nullptr, "a JSON object"},
                     kArchiveOption},
         .operand = "A B",
         .minOperands = 2,
         .maxOperands = 2,
         .run = runArchiveDiff},
        {.name = "archive import",
         .synopsis = "FOLDER|FILE... [--archive LOCATION] [--json]",
         .summary = "Put kept reads into the archive: the clone data files named "
                    "DATE_TIME_VARIANT_SERIAL.dat as the programs keep every read, each a read "
                    "of that radio at that date and local time, from bench \"imported\". A "
                    "file whose name carries no serial number a radio shows or that cannot be "
                    "read is refused by name and the others still go in (exit status 65); a "
                    "file imported before, on any bench, is not added again.",
         .options = {kArchiveOption, kJson},
         .operand = "FOLDER|FILE",
         .minOperands = 1,
         .maxOperands = 100000,
         .run = runArchiveImport},
        {.name = "archive sync",
         .synopsis = "[--archive LOCATION] [--json]",
         .summary = "Send the records this bench kept in its spool while the archive could not "
                    "be reached.",
         .options = {kArchiveOption, kJson},
         .run = runArchiveSync},
        {.name = "archive init",
         .synopsis = "[--print-sql] [--archive LOCATION] [--json]",
         .summary = "Open the archive, make it or bring its tables up to date, and tell which "
                    "schema version it holds. --print-sql prints the SQL an administrator runs "
                    "once on a PostgreSQL server instead, touching nothing.",
         .options = {{"print-sql", 0, nullptr, "print the server's SQL and touch nothing"},
                     kArchiveOption,
                     kJson},
         .run = runArchiveInit},
        {.name = "jobs add",
         .synopsis = "TEMPLATE --table FLEET.csv [--archive LOCATION] [--json]",
         .summary = "Queue in the archive one job a radio: TEMPLATE with the radio's row of "
                    "FLEET.csv (the fleet table of fleet write), for whichever bench sees the "
                    "radio first. The table is checked as fleet write checks it, and a * row is "
                    "refused (a job waits for a serial number), as is a serial number no radio "
                    "shows; a radio that has a job waiting "
                    "already is refused until that job is cancelled. Nothing is queued when "
                    "anything is refused.",
         .options = {{"table", 0, "FLEET.csv", "the fleet table", true}, kArchiveOption, kJson},
         .operand = "TEMPLATE",
         .minOperands = 1,
         .maxOperands = 1,
         .run = runJobsAdd},
        {.name = "jobs list",
         .synopsis = "[--state STATE] [--archive LOCATION] [--json]",
         .summary = "The jobs of the archive, newest first: serial number, state (waiting, "
                    "taken, done, failed, cancelled), template, line of the table, the bench "
                    "that took it, when it was queued and ended (UTC), and its result.",
         .options = {{"state", 0, "STATE",
                      "only jobs in this state: waiting, taken, done, failed or cancelled"},
                     kArchiveOption,
                     kJson},
         .run = runJobsList},
        {.name = "jobs cancel",
         .synopsis = "SERIAL... [--archive LOCATION] [--json]",
         .summary = "Cancel the waiting job of each radio; a job a bench has taken goes on (exit "
                    "status 75, naming the bench: release it first if that bench is gone). Exit "
                    "status 66 when a radio had no waiting job.",
         .options = {kArchiveOption, kJson},
         .operand = "SERIAL",
         .minOperands = 1,
         .maxOperands = 100000,
         .run = runJobsCancel},
        {.name = "jobs release",
         .synopsis = "SERIAL... [--why TEXT] [--archive LOCATION] [--json]",
         .summary = "Release the job of each radio that a bench took and did not end (that bench "
                    "is gone): it waits again at once, for any bench, and may be cancelled. The "
                    "archive records who released it, from which bench, and why. Whoever may "
                    "cancel a job may release it. Exit status 66 when a radio had no job a bench "
                    "holds.",
         .options = {{"why", 0, "TEXT", "why, kept with the release"}, kArchiveOption, kJson},
         .operand = "SERIAL",
         .minOperands = 1,
         .maxOperands = 100000,
         .run = runJobsRelease},
    };
    // A reference to the one static table, valid for the whole run.
    return table;
}

const Command* commandNamed(const std::vector<std::string>& args, int* words) {
    // Two-word names are tried before one-word names, so "archive get" is found as one command
    // instead of failing on "archive". With only one word, the two-word attempt is skipped by the
    // size test.
    for (int n : {2, 1}) {
        if (int(args.size()) < n) continue;
        // For qxr jobs add T.dat --table F.csv, the first pass builds "jobs add", matches it, and
        // sets *words to 2, so that argument parsing starts at T.dat.
        const std::string name = n == 2 ? args[0] + " " + args[1] : args[0];
        for (const Command& c : commands()) {
            if (name != c.name) continue;
            // words may be null when a caller needs only the match and not how many words it took.
            if (words) *words = n;
            return &c;
        }
    }
    // nullptr when neither the first two words nor the first word name a command. main then tries
    // the first word as a group name.
    return nullptr;
}

std::string groupCommands(const std::string& group) {
    std::string names;
    for (const Command& c : commands()) {
        const std::string name = c.name;
        // The blank after the group name keeps the match to whole words. "jobs" matches "jobs add"
        // but would not match a command named "jobsx".
        if (name.starts_with(group + " "))
            names += (names.empty() ? "" : " ") + name.substr(group.size() + 1);
    }
    return names;
}

void printModelNames(std::FILE* out) {
    std::string names = "models:";
    for (ModelKind k : allModelKinds())
        names += std::string(" ") + kindShortName(k);
    // The list starts at column 0 and continues on lines indented by two blanks. printFaultNames
    // relies on this when it prints its fault list after it.
    std::fprintf(out, "%s\n", wrapText(names, 2, 0).c_str());
}

int unknownModel(const Context& ctx, const std::string& name) {
    std::string names;
    // Unlike printModelNames, this list goes unwrapped into a single error line.
    for (ModelKind k : allModelKinds())
        names += std::string(" ") + kindShortName(k);
    // usageError's return value becomes this function's result, which callers return as the exit
    // status.
    return usageError(ctx.command, "unknown model '" + name + "'; models:" + names);
}

namespace {

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: qxr COMMAND [ARGS]\n"
                 "       qxr COMMAND --help\n"
                 "       qxr --help | --version | --manual-page | --bash-completion\n\n"
                 "Programming tool for the QX-R4410 radio family.\n\n"
                 "commands:\n");
    // The synopsis on its own line, the first sentence of the summary under
    // it; `qxr CMD --help` tells the rest.
    for (const Command& c : commands()) {
        // head is two blanks, the name and a blank. Wrapped synopsis lines are indented by its
        // length, so they line up under the first word of the synopsis.
        const std::string head = std::string("  ") + c.name + " ";
        std::fprintf(out, "%s%s\n", head.c_str(),
                     wrapText(c.synopsis, head.size(), head.size()).c_str());
        const std::string summary = c.summary;
        // The summary is cut at its first ". ", keeping the period. The verify summary therefore
        // stops after "show what it holds.", and a summary without ". " is shown whole.
        const std::size_t stop = summary.find(". ");
        // The summary line and its continuations are all indented six blanks, under the command
        // name.
        std::fprintf(
            out, "      %s\n",
            wrapText(summary.substr(0, stop == std::string::npos ? summary.size() : stop + 1), 6, 6)
                .c_str());
    }
    std::fprintf(out, "\nexit status:\n");
    for (const ExitStatusRow& row : kExitStatuses) {
        // A row that covers a range prints as first-last, for example "3-5". A single code prints
        // as one number.
        const std::string status = row.first == row.last
                                       ? std::to_string(row.first)
                                       : std::to_string(row.first) + "-" + std::to_string(row.last);
        // row.commands is dereferenced, so it must point to a string, empty when the meaning is
        // general. A non-empty value is put in front of the meaning, followed by a colon.
        const std::string text =
            *row.commands ? std::string(row.commands) + ": " + row.meaning : row.meaning;
        if (text.empty()) {
            // A row with neither commands nor meaning shows only its code and its name.
            std::fprintf(out, "  %-6s %s\n", status.c_str(), row.name);
            continue;
        }
        // The code is padded to 6 columns and the name to 14. snprintf cuts anything past 31
        // characters, and strlen of the result gives the indent for the wrapped meaning lines.
        char head[32];
        std::snprintf(head, sizeof head, "  %-6s %-14s ", status.c_str(), row.name);
        std::fprintf(out, "%s%s\n", head,
                     wrapText(text, std::strlen(head), std::strlen(head)).c_str());
    }
}

// Installed by main as the fatal handler. fflush(nullptr) flushes every open output stream so that
// output already printed is not lost. std::_Exit then ends the process at once with kExitInternal,
// without running destructors or atexit handlers.
[[noreturn]] void internalFault(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(nullptr);
    std::_Exit(kExitInternal);
}

}  // namespace
}  // namespace qx::cli

int main(int argc, char** argv) {
    using namespace qx;
    using namespace qx::cli;
    // argv[0] can be missing when argc is 0, so "qxr" takes its place.
    setProgramPath(argc > 0 ? argv[0] : "qxr");
    // Set before any command runs, so a fatal error anywhere below ends with a message and
    // kExitInternal.
    setFatalHandler(internalFault);

    // With no command at all, usage goes to standard error with the usage status, as for any other
    // bad command line.
    if (argc < 2) {
        printUsage(stderr);
        return kExitUsage;
    }
    const std::string first = argv[1];
    // These options are recognized only as the first word. Help for a single command comes later,
    // from parseArgs, as kHelpAsked.
    if (first == "--help" || first == "-h" || first == "help") {
        printUsage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("qxr %s\n", programVersion());
        return 0;
    }
    // The conditional picks one of the two printers, and that printer is then called on standard
    // output.
    if (first == "--manual-page" || first == "--bash-completion") {
        (first == "--manual-page" ? printManualPage : printBashCompletion)(stdout);
        return 0;
    }
    // The words exclude the program name. They are what commandNamed and parseArgs work on.
    const std::vector<std::string> words(argv + 1, argv + argc);
    int named = 0;
    if (const Command* found = commandNamed(words, &named)) {
        const Command& c = *found;
        Args args;
        std::string error;
        // parseArgs gets only the words after the command's name, skipping one or two words as
        // commandNamed reported.
        switch (parseArgs(c, {words.begin() + named, words.end()}, args, error)) {
            case kHelpAsked:
                printCommandHelp(stdout, c);
                return 0;
            case kBadCommandLine:
                return usageError(c, error);
            case kParsed:
                break;
        }
        // The overlay texts, the console screen, the event loop and the timer host scope are set
        // up only for a parsed command. Help and command-line errors return before the data file
        // path is set.
        cmcGTex texts;
        texts.setFileSource(dataFilePath("KT5513B.OVL"));
        ConsoleScreen screen;
        EventLoop loop;
        // The scope lives until main returns, so it covers the whole run of the command.
        TimerHostScope host(loop);
        Context ctx{c, std::move(args), texts, screen, loop};
        // The command's return value becomes the process exit status.
        return c.run(ctx);
    }
    // The first word named no command on its own or with the next word, but it starts some
    // two-word commands. The group's second words are listed, so "qxr archive" or a wrong second
    // word shows the choices.
    if (const std::string group = groupCommands(first); !group.empty()) {
        // --help right after a group name is a proper request: usage goes to standard output with
        // status 0. Anything else is a usage error on standard error.
        const bool help = words.size() > 1 && (words[1] == "--help" || words[1] == "-h");
        std::fprintf(help ? stdout : stderr,
                     "%sqxr %s COMMAND: COMMAND is one of %s (qxr %s COMMAND --help tells "
                     "more)\n",
                     help ? "usage: " : "", first.c_str(), group.c_str(), first.c_str());
        return help ? 0 : kExitUsage;
    }
    // Reached when the first word is neither a command nor a group.
    std::fprintf(stderr, "qxr: unknown command '%s' (see qxr --help)\n", first.c_str());
    return kExitUsage;
}
