#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "cli/Commands.h"
#include "image/FileResult.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"

namespace qx::cli {
namespace {

// No pseudo-terminal to be had, or the link cannot be made.
constexpr int kSystemError = 71;

struct Options {
    std::string model, file, link, save;
    int pace = 0;
    sim::Fault fault = sim::Fault::None;
    std::int32_t faultAddress = sim::kFaultHalfWay;
};

int usage() {
    std::fprintf(stderr,
                 "usage: qxr virtual-radio [--model NAME | --file FILE] [--link PATH]\n"
                 "                         [--pace BAUD] [--fault NAME[@ADDRESS]] [--save FILE]\n"
                 "models:");
    for (int k = 0; k < kModelKindCount; ++k)
        std::fprintf(stderr, " %s", kindShortName(k));
    std::fprintf(stderr, "\nfaults:");
    for (sim::Fault f : sim::allFaults())
        std::fprintf(stderr, " %.*s", int(sim::faultName(f).size()), sim::faultName(f).data());
    std::fprintf(stderr, "\n(ADDRESS in hexadecimal; without it a fault strikes half-way)\n");
    return kUsageError;
}

bool parseNumber(const std::string& text, int base, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, base);
    return errno == 0 && *end == '\0' && value >= 0;
}

bool parseFault(const std::string& text, Options& o) {
    const std::size_t at = text.find('@');
    const auto fault = sim::faultFromName(text.substr(0, at));
    if (!fault) return false;
    o.fault = *fault;
    if (at == std::string::npos) return true;
    long address = 0;
    if (!parseNumber(text.substr(at + 1), 16, address) || address > 0xFFFF) return false;
    o.faultAddress = std::int32_t(address);
    return true;
}

bool parseOptions(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return false;
        const std::string& v = args[++i];
        long n = 0;
        if (a == "--model" || a == "-m")
            o.model = v;
        else if (a == "--file")
            o.file = v;
        else if (a == "--link")
            o.link = v;
        else if (a == "--save")
            o.save = v;
        else if (a == "--pace" && parseNumber(v, 10, n) && n > 0 && n <= 10'000'000)
            o.pace = int(n);
        else if (a == "--fault" && parseFault(v, o))
            continue;
        else
            return false;
    }
    return o.model.empty() || o.file.empty();
}

// A stale link of an earlier run is replaced; anything else at the path stays.
bool makeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "qxr: %s exists and is not a link; not replaced\n", link.c_str());
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "qxr: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Only our own link goes: another run may have taken the path meanwhile.
void removeLink(const std::string& link, const std::string& target) {
    char buffer[4096];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n > 0 && std::string(buffer, std::size_t(n)) == target) ::unlink(link.c_str());
}

void printNotes(sim::VirtualRadio& radio) {
    for (const std::string& note : radio.takeNotes())
        std::printf("%s\n", note.c_str());
    std::fflush(stdout);
}

}  // namespace

int runVirtualRadio(Context& ctx) {
    Options o;
    if (!parseOptions(ctx.args, o)) return usage();

    cmcEeprom memory;
    std::string source;
    int code = kFileOk;
    if (!o.file.empty()) {
        code = sim::loadRadioMemory(o.file, memory);
        source = o.file;
    } else {
        const int kind = o.model.empty() ? kKindLmr : kindFromShortName(o.model);
        if (kind < 0) return usage();
        code = sim::loadFactoryMemory(kind, memory);
        source = std::string(kindShortName(kind)) + " factory image";
        if (code != kFileOk) source = sim::factoryFilePath(kind);
    }
    if (code != kFileOk) {
        std::fprintf(stderr, "%s:\n", source.c_str());
        showFileResult(ctx.screen, ctx.texts, code);
        return code;
    }

    sim::VirtualRadio radio(memory);
    radio.setPace(o.pace);
    radio.setFault(o.fault, o.faultAddress);

    // Signals are taken by this thread alone, the radio's thread inherits the mask.
    sigset_t signals, previous;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, &previous);

    std::string error;
    if (!radio.start(&error)) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        std::fprintf(stderr, "qxr: no pseudo-terminal: %s\n", error.c_str());
        return kSystemError;
    }
    const std::string device = radio.devicePath();
    if (!o.link.empty() && !makeLink(o.link, device)) {
        radio.stop();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return kSystemError;
    }

    const std::vector<std::uint8_t> id =
        radio.withProtocol([](const sim::RadioProtocol& p) { return p.identityBytes(); });
    const std::uint16_t usedEnd =
        radio.withProtocol([](const sim::RadioProtocol& p) { return p.usedEnd(); });
    std::printf("virtual radio: %s, %s, data revision %u, used memory to %04X\n", source.c_str(),
                id[sim::identity::kKindBits] & sim::identity::kHandHeldBit ? "hand-held" : "mobile",
                id[sim::identity::kDataRevision], usedEnd);
    std::printf("port: %s\n", device.c_str());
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
    const timespec poll = {0, 100'000'000};
    for (;;) {
        const int sig = sigtimedwait(&signals, nullptr, &poll);
        printNotes(radio);
        const int nowKept = radio.activity().writesKept;
        if (nowKept != kept && !o.save.empty()) {
            kept = nowKept;
            cmcEeprom written = radio.memory();
            if (int c = saveCloneFile(o.save, written)) {
                std::fprintf(stderr, "%s:\n", o.save.c_str());
                showFileResult(ctx.screen, ctx.texts, c);
            } else {
                std::printf("saved %s\n", o.save.c_str());
                std::fflush(stdout);
            }
        }
        if (sig > 0) break;
    }

    radio.stop();
    if (!o.link.empty()) removeLink(o.link, device);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    std::printf("stopped\n");
    return 0;
}

}  // namespace qx::cli
