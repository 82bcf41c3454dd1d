// qxr: the command-line tool, for scripts and whole fleets.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "cli/ConsoleScreen.h"
#include "comm/EventLoop.h"
#include "common/Fatal.h"
#include "common/Paths.h"
#include "overlay/GTex.h"

namespace qx::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"verify", "FILE",
         "check a clone data file as File Open does and show what it holds; the exit "
         "status is the file result code (0 = good)",
         runVerify},
        {"new", "--model NAME -o FILE",
         "start a new image from the factory data of a model variant and save it "
         "(NAME: Lmr, LmrLtr, LmrP25, Pmr, PmrZ, or one of these with _Mob)",
         runNew},
        {"info", "FILE",
         "what a clone data file holds at a glance: variant, data revision, comments, "
         "channels per bank, repeater groups, free memory",
         runInfo},
        {"dump", "FILE", "the memory channels as a table", runDump},
        {"identify", "--port PORT [--low-speed]",
         "read the radio's identity: model code, data revision, kind, used memory", runIdentify},
        {"read", "--port PORT -o FILE [--low-speed]",
         "read the radio's memory into a clone data file", runRead},
        {"write", "--port PORT [--yes] [--low-speed] FILE",
         "write a clone data file into the radio (asks first unless --yes)", runWrite},
        {"virtual-radio",
         "[--model NAME | --file FILE] [--link PATH] [--pace BAUD] [--fault NAME[@ADDR]] "
         "[--save FILE]",
         "a simulated radio on a pseudo-terminal: prints the device to use and serves until "
         "interrupted",
         runVirtualRadio},
        {"layout", "KEY [--model NAME] [--overlay FILE] [--item NAME]",
         "the built grid of an overlay sheet, the outline of a tree or menu, or (--item) the "
         "choices of a selection list",
         runLayout},
    };
    return table;
}

namespace {

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: qxr COMMAND [ARGS]\n"
                 "       qxr --help | --version\n\n"
                 "Programming tool for the QX-R4410 radio family.\n\n"
                 "commands:\n");
    for (const Command& c : commands()) {
        std::string head = std::string(c.name) + " " + c.synopsis;
        std::fprintf(out, "  %-22s %s\n", head.c_str(), c.summary);
    }
    std::fprintf(out,
                 "\nPORT is a device path (/dev/ttyUSB0, /dev/serial/by-id/...) or a port\n"
                 "number n, which names /dev/ttyUSB(n-1).\n"
                 "\nexit status: 0 success; the file commands 1-10 the file result code; the\n"
                 "radio commands 2-17 the clone error code, 1 when the user said no;\n"
                 "3 also for an internal fault; 64 a wrong command line; 71 no\n"
                 "pseudo-terminal for the virtual radio.\n");
}

}  // namespace
}  // namespace qx::cli

int main(int argc, char** argv) {
    using namespace qx;
    using namespace qx::cli;
    setProgramPath(argc > 0 ? argv[0] : "qxr");

    if (argc < 2) {
        printUsage(stderr);
        return kUsageError;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        printUsage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("qxr %s\n", programVersion());
        return 0;
    }
    for (const Command& c : commands()) {
        if (first != c.name) continue;
        cmcGTex texts;
        texts.setFileSource(dataFilePath("KT5513B.OVL"));
        ConsoleScreen screen;
        cmcEventLoop loop;
        cmcTimerHostScope host(loop);
        Context ctx{{argv + 2, argv + argc}, texts, screen, loop};
        return c.run(ctx);
    }
    std::fprintf(stderr, "qxr: unknown command '%s' (see qxr --help)\n", first.c_str());
    return kUsageError;
}
