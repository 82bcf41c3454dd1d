// The commands that talk to a radio: identify, read and write.
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "app/CloneCommands.h"
#include "app/CloneMan.h"
#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "cli/Commands.h"
#include "cli/OpenImage.h"
#include "comm/EventLoop.h"
#include "comm/PortName.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx::cli {
namespace {

constexpr int kUserSaidNo = 1;

struct CloneArgs {
    std::string port;
    std::string output;
    std::string file;
    bool lowSpeed = false;
    bool yes = false;
};

// Parses the options the radio commands share; false on anything else.
bool parseArgs(const std::vector<std::string>& args, CloneArgs& out, bool wantOutput,
               bool wantFile) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--port" || a == "-p") && i + 1 < args.size())
            out.port = portPathFromArgument(args[++i]);
        else if (a == "-o" && wantOutput && i + 1 < args.size())
            out.output = args[++i];
        else if (a == "--low-speed")
            out.lowSpeed = true;
        else if (a == "--yes" && wantFile)
            out.yes = true;
        else if (wantFile && out.file.empty() && !a.empty() && a[0] != '-')
            out.file = a;
        else
            return false;
    }
    return !out.port.empty() && (!wantOutput || !out.output.empty()) &&
           (!wantFile || !out.file.empty());
}

// Runs the loop until the command's completion reports its code.
int runToCompletion(Context& ctx, const std::function<bool(CloneCommands::Done)>& start,
                    int notStarted) {
    std::optional<int> code;
    if (!start([&code](int c) { code = c; })) return notStarted;
    ctx.loop.runUntil([&code] { return code.has_value(); });
    return code.value_or(kCloneErrTimeout);
}

// The pieces every radio command needs, wired as the desktop program wires
// them.
struct Radio {
    explicit Radio(Context& ctx, const CloneArgs& args)
        : opened(ctx),
          clone(ctx.texts, ctx.screen),
          commands(opened.images, opened.models, clone, ctx.texts, ctx.screen) {
        clone.setPort(args.port);
        clone.setHighSpeed(!args.lowSpeed);
        clone.setImageSize(place::kImageSize);
    }
    OpenedImage opened;
    indCloneMan clone;
    CloneCommands commands;
};

std::string identityText(const CloneCommands& c, int from, int count) {
    std::string s;
    for (int i = from; i < from + count; ++i) {
        const int ch = c.identityByte(i);
        s.push_back(ch >= 32 && ch < 127 ? char(ch) : '?');
    }
    return s;
}

}  // namespace

int runIdentify(Context& ctx) {
    CloneArgs args;
    if (!parseArgs(ctx.args, args, false, false)) {
        std::fprintf(stderr, "usage: qxr identify --port PORT [--low-speed]\n");
        return kUsageError;
    }
    Radio radio(ctx, args);
    const int code = runToCompletion(
        ctx, [&](CloneCommands::Done done) { return radio.commands.cloneInformation(done); },
        kCloneErrPort);
    if (code != kCloneOk) return code;
    const CloneCommands& c = radio.commands;
    const auto& block = c.identityBlock();
    std::printf("port              %s\n", args.port.c_str());
    std::printf("model code        %02X%02X\n", block[0], block[1]);
    std::printf("data revision     %d\n", c.identityByte(35));
    std::printf("kind              %s\n", (c.identityByte(51) & 0x04) ? "hand-held" : "mobile");
    std::printf("used memory end   0x%s\n", identityText(c, 56, 4).c_str());
    std::printf("identity bytes    %d\n", c.identityByte(0));
    return kCloneOk;
}

int runRead(Context& ctx) {
    CloneArgs args;
    if (!parseArgs(ctx.args, args, true, false)) {
        std::fprintf(stderr, "usage: qxr read --port PORT -o FILE [--low-speed]\n");
        return kUsageError;
    }
    Radio radio(ctx, args);
    const int code = runToCompletion(
        ctx, [&](CloneCommands::Done done) { return radio.commands.cloneRead(done); },
        kCloneErrPort);
    if (code != kCloneOk) return code;
    ImageSet& images = radio.opened.images;
    const int saved =
        saveMainImage(args.output, images.main(), images.initial(), radio.opened.models.kind());
    if (saved != kFileOk) {
        std::fprintf(stderr, "%s:\n", args.output.c_str());
        showFileResult(ctx.screen, ctx.texts, saved);
        return saved;
    }
    std::printf("%s: %s radio read\n", args.output.c_str(),
                kindShortName(radio.opened.models.kind()));
    return kCloneOk;
}

int runWrite(Context& ctx) {
    CloneArgs args;
    if (!parseArgs(ctx.args, args, false, true)) {
        std::fprintf(stderr, "usage: qxr write --port PORT [--yes] [--low-speed] FILE\n");
        return kUsageError;
    }
    if (!args.yes && !::isatty(STDIN_FILENO)) {
        std::fprintf(stderr,
                     "qxr: writing a radio overwrites its memory; confirm with --yes when "
                     "there is no terminal to ask on\n");
        return kUserSaidNo;
    }
    ctx.screen.assumeYes = args.yes;
    Radio radio(ctx, args);
    if (int code = radio.opened.open(args.file)) return code;
    const int code = runToCompletion(
        ctx, [&](CloneCommands::Done done) { return radio.commands.cloneWrite(done); },
        kUserSaidNo);
    if (code < 0) return kUserSaidNo;
    return code;
}

}  // namespace qx::cli
