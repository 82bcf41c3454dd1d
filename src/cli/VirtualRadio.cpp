/*
 * Implements the virtual-radio command. It validates the options, then loads an image from a clone
 * data file or from a model variant's factory data. It starts one or more simulated radios on
 * pseudo-terminals with successive serial numbers, and can point a symbolic link at the first one.
 * It prints what is served, then waits for SIGINT, SIGTERM or SIGHUP in 100 ms steps. Each step
 * prints every radio's notes and saves the first radio's memory whenever its kept-writes count
 * changes. Teardown stops all radios, removes the link only if it is still this run's, and
 * restores the signal mask.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CloneCommands.h"
#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "cli/Commands.h"
#include "cli/Text.h"
#include "comm/IdentityBlock.h"
#include "image/FileResult.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"

namespace qx::cli {
namespace {

// Settings taken from the command line. pace stays 0 without --pace, and then no pace line is
// printed. count defaults to one radio. faultAddress keeps its half-way default unless --fault
// carries @ADDR.
struct Options {
    std::string model, file, link, save;
    int pace = 0;
    int count = 1;
    std::string serial;  // as the clone information window shows it; empty: the radio's own
    sim::Fault fault = sim::Fault::None;
    std::int32_t faultAddress = sim::kFaultHalfWay;
};

// Accepts only a whole, non-negative number that fits a long. "12x" stops at 'x' and fails, an
// out-of-range value sets errno, and an empty text is refused before strtol runs.
bool parseNumber(const std::string& text, int base, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // errno must be cleared first, because strtol sets it only on failure and never resets it.
    errno = 0;
    value = std::strtol(text.c_str(), &end, base);
    return errno == 0 && *end == '\0' && value >= 0;
}

bool parseFault(const std::string& text, Options& o) {
    const std::size_t at = text.find('@');
    const auto fault = sim::faultFromName(text.substr(0, at));
    if (!fault) return false;
    o.fault = *fault;
    // Without '@', the address keeps the value already in the options.
    if (at == std::string::npos) return true;
    long address = 0;
    // The address is hexadecimal and capped at 0xFFFF. "name@1A0" gives 0x1A0, while "name@10000"
    // fails.
    if (!parseNumber(text.substr(at + 1), 16, address) || address > 0xFFFF) return false;
    o.faultAddress = std::int32_t(address);
    return true;
}

// The values the table cannot check; a usage error names the one at fault.
std::string checkOptions(const Args& args, Options& o) {
    o.model = args.value("model");
    o.file = args.value("file");
    o.link = args.value("link");
    o.save = args.value("save");
    // --model and --file are both image sources; with neither, the caller serves the Lmr factory
    // image.
    if (!o.model.empty() && !o.file.empty()) return "--model and --file exclude each other";
    if (args.has("pace")) {
        long n = 0;
        if (!parseNumber(args.value("pace"), 10, n) || n <= 0 || n > 10'000'000)
            return "--pace needs a speed in baud, 1 to 10000000, not '" + args.value("pace") + "'";
        o.pace = int(n);
    }
    if (args.has("count")) {
        long n = 0;
        if (!parseNumber(args.value("count"), 10, n) || n < 1 || n > 64)
            return "--count needs a number of radios from 1 to 64, not '" + args.value("count") +
                   "'";
        o.count = int(n);
    }
    // --link and --save act on the first radio only, so they are refused when several radios are
    // served.
    if (o.count > 1 && (!o.link.empty() || !o.save.empty()))
        return "--link and --save serve one radio; leave them out with --count";
    if (args.has("serial")) {
        o.serial = args.value("serial");
        // The serial is accepted only when successiveSerialNumbers yields exactly count entries. A
        // malformed serial, or one without room for the count, gives fewer.
        if (successiveSerialNumbers(o.serial, o.count).size() != std::size_t(o.count))
            return "--serial needs a serial number of 11 digits as qxr identify shows it" +
                   std::string(o.count > 1 ? ", leaving room for the count" : "") + ", not '" +
                   o.serial + "'";
    }
    if (args.has("fault") && !parseFault(args.value("fault"), o))
        return "unknown fault '" + args.value("fault") + "' (see qxr virtual-radio --help)";
    // An empty text means every option was accepted. The caller tests for emptiness, so every
    // refusal must return a non-empty message.
    return {};
}

// A stale link of an earlier run is replaced; anything else at the path stays.
bool makeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    // lstat inspects the link itself, not what it points to. A dangling link left by an earlier
    // run is still found and replaced, while a regular file or directory at the path is refused.
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "qxr virtual-radio: %s exists and is not a link; not replaced\n",
                         link.c_str());
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "qxr virtual-radio: cannot link %s: %s\n", link.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// Only our own link goes: another run may have taken the path meanwhile.
void removeLink(const std::string& link, const std::string& target) {
    char buffer[4096];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink does not add a terminating nul, so its length builds the string. The link is
    // unlinked only while it still points at this run's device.
    if (n > 0 && std::string(buffer, std::size_t(n)) == target) ::unlink(link.c_str());
}

void printNotes(sim::VirtualRadio& radio) {
    for (const std::string& note : radio.takeNotes())
        std::printf("%s\n", note.c_str());
    // The flush makes notes appear at once even when standard output is a pipe or a file.
    std::fflush(stdout);
}

}  // namespace

void printFaultNames(std::FILE* out) {
    printModelNames(out);
    std::string names = "faults:";
    for (sim::Fault f : sim::allFaults())
        names += " " + std::string(sim::faultName(f));
    // Indent 2 puts continuation lines under the list, beneath the model names that
    // printModelNames has just written.
    std::fprintf(out, "%s\n", wrapText(names, 2, 0).c_str());
}

int runVirtualRadio(Context& ctx) {
    Options o;
    if (const std::string error = checkOptions(ctx.args, o); !error.empty())
        return usageError(ctx.command, error);

    cmcEeprom memory;
    std::string source;
    int code = kFileOk;
    int systemError = 0;
    if (!o.file.empty()) {
        code = sim::loadRadioMemory(o.file, memory, &systemError);
        source = o.file;
    } else {
        const std::optional<ModelKind> kind =
            o.model.empty() ? ModelKind::Lmr : kindFromShortName(o.model);
        if (!kind) return unknownModel(ctx, o.model);
        code = sim::loadFactoryMemory(*kind, memory);
        source = std::string(kindShortName(*kind)) + " factory image";
        // When a factory load fails, the message names the factory file's path instead of the
        // descriptive source text.
        if (code != kFileOk) source = sim::factoryFilePath(*kind);
    }
    if (code != kFileOk) {
        showFileProblem(ctx.screen, ctx.texts, {code, source, systemError, 0});
        return code;
    }

    // Signals are taken by this thread alone, the radios' threads inherit the mask.
    sigset_t signals, previous;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // The previous mask is restored on every return path below, including the two early failures.
    pthread_sigmask(SIG_BLOCK, &signals, &previous);

    // Several radios serve side by side with successive serial numbers; one
    // alone keeps the radio's own unless one is given.
    const std::string first = o.serial.empty() ? sim::serialShown({}) : o.serial;
    std::string error;
    std::vector<std::unique_ptr<sim::VirtualRadio>> radios = sim::startRadios(
        memory, successiveSerialNumbers(first, o.count), error, [&o](sim::VirtualRadio& r) {
            r.setPace(o.pace);
            r.setFault(o.fault, o.faultAddress);
        });
    auto stopAll = [&radios] {
        for (auto& radio : radios)
            radio->stop();
    };
    // startRadios can deliver fewer radios than asked. The ones that did start are stopped before
    // returning, so no pseudo-terminal thread is left running.
    if (int(radios.size()) < o.count) {
        stopAll();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        std::fprintf(stderr, "qxr virtual-radio: no pseudo-terminal: %s\n", error.c_str());
        return kExitSystem;
    }
    // The first radio is the one that the link, the save and the printed fault address refer to.
    sim::VirtualRadio& radio = *radios.front();
    const std::string device = radio.devicePath();
    if (!o.link.empty() && !makeLink(o.link, device)) {
        stopAll();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return kExitCannotCreate;
    }

    const std::vector<std::uint8_t> id =
        radio.withProtocol([](const sim::RadioProtocol& p) { return p.identityBytes(); });
    const std::uint16_t usedEnd =
        radio.withProtocol([](const sim::RadioProtocol& p) { return p.usedEnd(); });
    // The variant it holds, as a read of it finds it: what the program's
    // reads, backups and write checks will see.
    std::printf(
        "virtual radio: %s, holding a %s image, %s, data revision %u, used memory to %04X\n",
        source.c_str(), kindShortName(variantOfRead(memory)),
        id[sim::identity::kKindBits] & sim::identity::kHandHeldBit ? "hand-held" : "mobile",
        id[sim::identity::kDataRevision], usedEnd);
    // A bare port line is printed only for one radio serving its own serial. Otherwise each device
    // is listed with its serial number.
    if (radios.size() == 1 && o.serial.empty()) {
        std::printf("port: %s\n", device.c_str());
    } else {
        for (auto& r : radios)
            std::printf("port: %s serial %s\n", r->devicePath().c_str(),
                        sim::serialShown(r->identity()).c_str());
    }
    if (!o.link.empty()) std::printf("link: %s -> %s\n", o.link.c_str(), device.c_str());
    if (o.pace) std::printf("pace: %d baud\n", o.pace);
    if (o.fault != sim::Fault::None) {
        const std::string_view name = sim::faultName(o.fault);
        std::printf("fault: %.*s", int(name.size()), name.data());
        if (sim::faultHasAddress(o.fault))
            std::printf(" at %04X", unsigned(radio.withProtocol([](const sim::RadioProtocol& p) {
                            return p.faultAddress();
                        })));
        std::printf("\n");
    }
    if (!o.save.empty()) std::printf("save: %s after every clone write\n", o.save.c_str());
    std::printf("Serving until interrupted.\n");
    std::fflush(stdout);

    int kept = 0;
    // With a 100 ms timeout, sigtimedwait returns -1 when no signal arrived. The loop therefore
    // wakes regularly to print notes and check for writes.
    const timespec poll = {0, 100'000'000};
    for (;;) {
        const int sig = sigtimedwait(&signals, nullptr, &poll);
        for (auto& r : radios)
            printNotes(*r);
        const int nowKept = radio.activity().writesKept;
        // Only a change of the count triggers a save, so several writes within one interval give
        // one save. Without --save the count is never updated.
        if (nowKept != kept && !o.save.empty()) {
            kept = nowKept;
            cmcEeprom written = radio.memory();
            int saveError = 0;
            // A failed save is reported, but serving goes on.
            if (int c = saveCloneFile(o.save, written, &saveError)) {
                showFileProblem(ctx.screen, ctx.texts, {c, o.save, saveError, 0});
            } else {
                std::printf("saved %s\n", o.save.c_str());
                std::fflush(stdout);
            }
        }
        // Notes are printed and any save is made once more on the round in which a signal arrived,
        // before the loop ends.
        if (sig > 0) break;
    }

    // Teardown runs in the reverse of startup: radios first, then the link, then the signal mask.
    stopAll();
    if (!o.link.empty()) removeLink(o.link, device);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    std::printf("stopped\n");
    return 0;
}

}  // namespace qx::cli
