// A fleet of four radios on paced lines, each backed up, written and verified
// and every step kept in an archive on a throwaway server: once with the
// server answering, once with it frozen (SIGSTOP, as behind a network gone)
// two seconds in until the fleet has ended. The fleet's wall time and the
// loop's longest gap between ticks of each.
// Goals: every radio written and verified with the server frozen, the gap
// under 200 ms, and the records waiting in the spool while it is.
//
//   bench_archive_frozen [BAUD]     default: 115200
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QuietShell.h"
#include "app/FileCommands.h"
#include "app/Fleet.h"
#include "app/Settings.h"
#include "archive/Recorder.h"
#include "comm/EventLoop.h"
#include "comm/IdentityBlock.h"
#include "common/Paths.h"
#include "overlay/GTex.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"
#include "support/LoopGap.h"
#include "support/OneChannelRadio.h"
#include "support/PostgresServer.h"

using namespace qx;
using Clock = std::chrono::steady_clock;

namespace {

struct Outcome {
    double seconds = 0;
    long longestGapMs = 0;
    int written = 0;
    int spooled = 0;  // records waiting in the spool as the fleet ended
};

Outcome runFleet(cmcGTex& texts, const std::string& folder, const std::string& templatePath,
                 const ArchiveLocation& archive, int baud, test::PostgresServer* freezing) {
    const std::vector<std::string> serials = {"12340100491", "12340100492", "12340100493",
                                              "12340100494"};
    std::string error;
    std::vector<std::string> stored;
    for (const std::string& s : serials)
        stored.push_back(serialNumberStoredForm(s).value_or(s));
    auto radios = sim::startRadios(test::oneChannelRadio("OLD"), stored, error);
    if (radios.size() != serials.size()) {
        std::fprintf(stderr, "radios: %s\n", error.c_str());
        std::exit(2);
    }
    std::vector<std::string> ports;
    for (auto& r : radios) {
        r->setPace(baud);
        ports.push_back(r->devicePath());
    }
    bench::QuietShell shell;
    Settings settings;
    Recorder recorder(archive, folder + "/spool-" + std::to_string(freezing != nullptr));
    FleetOptions options;
    options.verify = true;
    options.archive = &recorder;
    std::vector<FleetProblem> problems;
    FleetTable table = parseFleetTable("serial\n*\n", problems);
    EventLoop loop;
    TimerHostScope host(loop);
    test::LoopGap gap;
    FleetRun run(texts, shell, settings, templatePath, std::move(table), options);
    const Clock::time_point start = Clock::now();
    run.start(ports);
    if (freezing) {
        loop.runUntil([&] { return run.finished(); }, 2000);
        freezing->freeze();
    }
    loop.runUntil([&] { return run.finished(); }, 600000);
    Outcome out;
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    out.longestGapMs = long(gap.longest().count());
    for (const FleetRadio& r : run.radios())
        out.written += r.state == FleetState::Written && r.message == "written and verified";
    out.spooled = recorder.pending().value;
    if (freezing) freezing->thaw();
    recorder.finish();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int baud = argc > 1 ? std::atoi(argv[1]) : 115200;
    std::string why;
    test::PostgresServer* server = test::PostgresServer::shared(&why);
    if (!server) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", why.c_str());
        return 1;
    }
    const std::string folder =
        std::filesystem::temp_directory_path() / ("qx-bench-frozen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const std::string templatePath = folder + "/template.dat";
    cmcEeprom image = test::oneChannelRadio("DISPATCH");
    if (saveCloneFile(templatePath, image) != 0) return 3;
    cmcGTex texts;
    texts.setFileSource(dataFilePath("KT5513B.OVL"));

    std::printf("fleet of 4 radios at %d baud, backed up, written and verified, archived\n", baud);
    std::printf("%-32s %9s %12s %8s %8s\n", "server", "seconds", "longest gap", "written",
                "spooled");
    for (const bool frozen : {false, true}) {
        const ArchiveLocation archive = ArchiveLocation::parse(server->newDatabase());
        if (!openStore(archive, OpenFor::Setup)) return 4;
        const Outcome o =
            runFleet(texts, folder, templatePath, archive, baud, frozen ? server : nullptr);
        std::printf("%-32s %9.2f %9ld ms %8d %8d\n", frozen ? "frozen from 2 s in" : "answering",
                    o.seconds, o.longestGapMs, o.written, o.spooled);
    }
    test::PostgresServer::stopShared();
    std::filesystem::remove_all(folder);
    return 0;
}
