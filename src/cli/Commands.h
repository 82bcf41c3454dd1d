#pragma once

#include <string>
#include <vector>

#include "cli/ConsoleScreen.h"

namespace qx {
class cmcGTex;
class cmcEventLoop;
}  // namespace qx

namespace qx::cli {

// What every command gets: its own arguments (without the command name), the
// main text table, the screen and the loop that drives timer tasks.
struct Context {
    std::vector<std::string> args;
    cmcGTex& texts;
    ConsoleScreen& screen;
    cmcEventLoop& loop;
};

// Exit status for a command line that does not make sense.
inline constexpr int kUsageError = 64;

struct Command {
    const char* name;
    const char* synopsis;  // arguments, as in the usage text
    const char* summary;   // one line
    int (*run)(Context& ctx);
};

const std::vector<Command>& commands();

int runVerify(Context& ctx);
int runNew(Context& ctx);
int runInfo(Context& ctx);
int runDump(Context& ctx);
int runIdentify(Context& ctx);
int runRead(Context& ctx);
int runWrite(Context& ctx);
int runVirtualRadio(Context& ctx);
int runLayout(Context& ctx);

}  // namespace qx::cli
