// The commands that talk to a radio: identify, read and write.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>

#include "app/CloneCommands.h"
#include "app/CloneMan.h"
#include "app/FileCommands.h"
#include "checks/WarningCheckList.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Recording.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "comm/EventLoop.h"
#include "comm/PortName.h"
#include "image/CloneFile.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "items/CloneInfo.h"
#include "overlay/ItemIds.h"

namespace qx::cli {
namespace {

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
    explicit Radio(Context& ctx)
        : port(portPathFromArgument(ctx.args.value("port"))),
          session(ctx),
          clone(ctx.texts, ctx.screen),
          commands(session.doc, clone, ctx.texts, ctx.screen),
          checks(
              ctx.texts, session.doc.parser(), session.doc.checker(),
              [this] { return session.doc.kind(); }, nullptr) {
        clone.setPort(port);
        clone.setHighSpeed(!ctx.args.has("low-speed"));
        clone.setImageSize(place::kImageSize);
        ctx.screen.quiet = ctx.args.has("quiet");
        // A write is refused on an error of the warning check list, as it
        // is in the desktop program, and tells what it changes.
        commands.dataCheck = &checks;
        commands.countChanges = [this](const WriteBaseline& from,
                                       std::span<const std::uint8_t> written) {
            return changesAgainst(session.doc, from, written);
        };
    }
    std::string port;
    Session session;
    indCloneMan clone;
    CloneCommands commands;
    WarningCheckList checks;
};

std::string identityText(const CloneCommands& c, int from, int count) {
    std::string s;
    for (int i = from; i < from + count; ++i)
        s.push_back(char(c.identityByte(i)));
    return escapedText(s);
}

// The folder of FILE went away or filled up during the read: the read is not
// thrown away but saved in the temporary folder. Returns where, or nothing.
std::string keepElsewhere(cmcEeprom& backup) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qxr-read-XXXXXX.dat";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return {};
    ::close(fd);
    if (saveCloneFile(path, backup) == kFileOk) return path;
    ::unlink(path.c_str());
    return {};
}

// What the command did to the radio, as the desktop's messages keep it,
// with the archive's version.
void printRadioLines(const CloneCommands& commands) {
    for (const std::string& line : commands.linesTold())
        std::printf("%s\n", line.c_str());
}

}  // namespace

int runIdentify(Context& ctx) {
    CommandArchive archive = commandArchive(ctx.args, ctx.screen);
    if (!archive.error.empty()) return usageError(ctx.command, archive.error);
    Radio radio(ctx);
    radio.commands.archive = archive.recorder.get();
    const int code = runToCompletion(
        ctx, [&](CloneCommands::Done done) { return radio.commands.cloneInformation(done); },
        kCloneErrPort);
    if (code != kCloneOk) return code;
    // The variant as a write would be told it: the archive's newest version.
    bool learnt = false;
    radio.commands.learnFromArchive([&learnt] { learnt = true; });
    ctx.loop.runUntil([&learnt] { return learnt; });
    const CloneCommands& c = radio.commands;
    const auto& block = c.identityBlock();
    FieldReport r(ctx.args.has("json"));
    r.add("port", "port", radio.port);
    r.add("model code", "model_code", hex(block[0], 2) + hex(block[1], 2));
    r.add("data revision", "data_revision", std::to_string(c.identityByte(35)),
          Json(c.identityByte(35)));
    const bool handHeld = (c.identityByte(51) & 0x04) != 0;
    r.add("kind", "kind", handHeld ? "hand-held" : "mobile");
    r.add("used memory end", "used_memory_end", "0x" + identityText(c, 56, 4));
    r.add("identity bytes", "identity_bytes", std::to_string(c.identityByte(0)),
          Json(c.identityByte(0)));
    // The identity tells hand-held or mobile only; the variant is known from
    // a read of the radio.
    if (const auto variant = c.radioVariant())
        r.add(
            "variant", "variant",
            std::string(kindShortName(*variant)) +
                (c.radioVariantSource().empty() ? ""
                                                : " (" + escapedText(c.radioVariantSource()) + ")"),
            Json(kindShortName(*variant)));
    else
        r.add("variant", "variant", "- (no read of this radio is kept or archived)", Json());
    // What the clone information window shows, as it shows it.
    const std::tuple<int, const char*, const char*> shown[] = {
        {item::CL_CloneInfo_Model, "model", "model"},
        {item::CL_CloneInfo_Revision, "revision", "revision"},
        {item::CL_CloneInfo_Comment1, "comment 1", "comment_1"},
        {item::CL_CloneInfo_Comment2, "comment 2", "comment_2"},
        {item::CL_CloneInfo_Option, "options", "options"},
        {item::CL_CloneInfo_OverVolt, "over-voltage", "over_voltage"},
        {item::CL_CloneInfo_Esn, "serial number", "serial_number"},
        {item::CL_CloneInfo_CheckSum, "checksum", "checksum"},
    };
    std::string text;
    for (const auto& [item, label, key] : shown) {
        cloneInfoText(item, block, c.radioKind(), ctx.texts, text);
        // An empty text would read like a missing line.
        const std::size_t start = text.find_first_not_of(' ');
        r.add(label, key, start == std::string::npos ? "-" : text.substr(start),
              start == std::string::npos ? Json() : Json(text.substr(start)));
    }
    r.print();
    return kCloneOk;
}

// The memory read saved as the user asked; the exit status.
int saveRead(Radio& radio, const std::string& output) {
    // A read is a backup: the memory as the radio sent it, not as prepared for
    // editing. The file stores the memory only; the working area unpacked
    // from it gives the comment line.
    cmcEeprom backup = radio.session.doc.image();
    backup.writeBlock(0, radio.commands.receivedImage().bytes(), place::kEepromSize);
    int systemError = 0;
    if (saveCloneFile(output, backup, &systemError) != kFileOk) {
        std::fprintf(stderr, "qxr read: the radio was read, but %s could not be written: %s\n",
                     output.c_str(), std::strerror(systemError ? systemError : EIO));
        const std::string kept = keepElsewhere(backup);
        if (!kept.empty())
            std::fprintf(stderr, "qxr read: the memory read is kept in %s\n", kept.c_str());
        return kExitCannotCreate;
    }
    std::printf("%s: %s radio read\n", output.c_str(), kindShortName(radio.session.doc.kind()));
    return kCloneOk;
}

int runRead(Context& ctx) {
    const std::string output = ctx.args.value("output");
    // A read takes the better part of a minute: a file it could not be saved
    // in stops it before the radio is asked, and leaves nothing behind.
    FileImage probe;
    if (probe.probeWrite(output) != kFileOk) {
        std::fprintf(stderr, "qxr read: cannot write %s: %s; the radio was not read\n",
                     output.c_str(),
                     std::strerror(probe.systemError() ? probe.systemError() : EIO));
        return kExitCannotCreate;
    }
    CommandArchive archive = commandArchive(ctx.args, ctx.screen);
    if (!archive.error.empty()) return usageError(ctx.command, archive.error);
    Radio radio(ctx);
    radio.commands.archive = archive.recorder.get();
    const int code = runToCompletion(
        ctx, [&](CloneCommands::Done done) { return radio.commands.cloneRead(done); },
        kCloneErrPort);
    ArchiveEnd ending(archive.recorder.get(), "read");
    // The file first: the archive never holds up what the user asked for.
    const int saved = code == kCloneOk ? saveRead(radio, output) : code;
    ending.finish();
    if (code == kCloneOk) printRadioLines(radio.commands);
    return saved;
}

int runWrite(Context& ctx) {
    const std::string& file = ctx.args.operands[0];
    const bool yes = ctx.args.has("yes");
    ctx.screen.assumeYes = yes;
    CommandArchive archive = commandArchive(ctx.args, ctx.screen);
    if (!archive.error.empty()) return usageError(ctx.command, archive.error);
    Radio radio(ctx);
    radio.commands.archive = archive.recorder.get();
    radio.commands.otherRadioAgreed = ctx.args.has("other-radio");
    if (int code = radio.session.open(file))
        return code == kFileErrOpen ? kExitNoInput : kExitRefused;
    if (!yes && !::isatty(STDIN_FILENO)) {
        std::fprintf(stderr,
                     "qxr write: writing a radio overwrites its memory; confirm with --yes when "
                     "there is no terminal to ask on\n");
        return kExitNotConfirmed;
    }
    const int code = runToCompletion(
        ctx, [&](CloneCommands::Done done) { return radio.commands.cloneWrite(done); },
        kExitRefused);
    ArchiveEnd(archive.recorder.get(), "write").finish();
    if (code < 0) {
        const auto held = radio.commands.radioVariant();
        const ImageOrigin& origin = radio.session.doc.origin();
        const std::string serial = radio.commands.radioSerial();
        if (radio.commands.declined() == CloneCommands::Declined::OtherRadio && yes)
            std::fprintf(stderr,
                         "qxr write: %s is radio %s's programming (%s); the radio on the port "
                         "is %s. --yes does not write one radio's programming into another: "
                         "give --other-radio besides (or answer on a terminal); the radio was "
                         "not written\n",
                         file.c_str(), origin.serial.c_str(), origin.how.c_str(), serial.c_str());
        else if (radio.commands.declined() == CloneCommands::Declined::OtherVariant && yes && held)
            std::fprintf(stderr,
                         "qxr write: the radio holds a %s image, %s a %s one; --yes does not "
                         "write another variant into a radio (asked on a terminal, you may); "
                         "the radio was not written\n",
                         kindShortName(*held), file.c_str(),
                         kindShortName(radio.session.doc.kind()));
        else
            std::fprintf(stderr, "qxr write: not confirmed; the radio was not written\n");
        return kExitNotConfirmed;
    }
    if (code == kCloneOk)
        std::printf("%s: written into the %s radio\n", file.c_str(),
                    kindShortName(radio.session.doc.kind()));
    printRadioLines(radio.commands);
    return code;
}

}  // namespace qx::cli
