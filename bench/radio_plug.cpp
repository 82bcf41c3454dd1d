// A bench waiting for radios: the CPU it spends idle, watching for ~10 s,
// and, for radios plugged in one after another, the time from a device
// appearing to its identity read starting (the bench noticing it) and to its
// write starting (after the identity and the backup read).
// Targets: idle under 1 % of a core; a radio's write starting within 1 s of
// its device appearing on an unpaced line. The identity and the backup read
// come first whatever the bench does, at the clone driver's pace; the time
// the bench itself takes is the noticing.
//
//   bench_radio_plug [IDLE_SECONDS] [RADIOS] [BAUD]     defaults: 10, 5, 0 (unpaced)
// With BENCH_PHASES set, each radio's phases are shown with their times.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QuietShell.h"
#include "app/Bench.h"
#include "app/FileCommands.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "comm/DeviceWatcher.h"
#include "comm/EventLoop.h"
#include "comm/IdentityBlock.h"
#include "common/Paths.h"
#include "image/CloneFile.h"
#include "image/FieldAccess.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"

using namespace qx;
using Clock = std::chrono::steady_clock;

namespace {

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

cmcEeprom oneChannelImage() {
    cmcEeprom memory;
    if (sim::loadFactoryMemory(ModelKind::Lmr, memory) != 0) std::exit(1);
    unpackImage(memory, ModelKind::Lmr);
    memory.SetByte(0x16D6C + 1, 1);  // bank 0 holds one channel
    FieldAccess ch(memory.bytes());
    ch.load(RecordKind::LmrChannel, 0);
    ch.setValue(FieldId::Mch_FreqR, 151625000);
    ch.setValue(FieldId::Mch_FreqT, 151625000);
    ch.setText(FieldId::Mch_Text, "OLD");
    ch.store();
    if (packImage(memory, ModelKind::Lmr, PackMode::File)) std::exit(2);
    return memory;
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int count = argc > 2 ? std::atoi(argv[2]) : 5;
    const int baud = argc > 3 ? std::atoi(argv[3]) : 0;

    const std::string root = "/tmp/bench_radio_plug";
    std::filesystem::remove_all(root);
    const std::string folder = root + "/by-id";
    std::filesystem::create_directories(folder);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string templatePath = root + "/template.dat";
    cmcEeprom image = oneChannelImage();
    if (saveCloneFile(templatePath, image) != 0) return 3;
    std::string csv = "serial,mch_text@0\n";
    for (int k = 0; k < count; ++k)
        csv += "123401" + std::to_string(10000 + k) + ",UNIT " + std::to_string(k) + "\n";
    std::vector<FleetProblem> problems;
    FleetTable table = parseFleetTable(csv, problems);

    cmcGTex texts;
    texts.setFileSource(dataFilePath("KT5513B.OVL"));
    qx::bench::QuietShell shell;
    Settings settings;
    EventLoop loop;
    TimerHostScope host(loop);
    TableBenchJobs jobs(templatePath, std::move(table));
    // The system's folder as well, as a bench watches it.
    Bench bench(texts, shell, settings, jobs, FleetOptions{}, {folder, kSerialByIdFolder});
    std::vector<Clock::time_point> plugged;
    std::vector<double> noticed;
    bench.onChange = [&](int i) {
        if (std::getenv("BENCH_PHASES") && size_t(i) < plugged.size())
            std::printf("  %.3f s %s\n", since(plugged[size_t(i)]),
                        fleetPhaseName(bench.radios()[size_t(i)].radio.phase));
        if (size_t(i) < plugged.size() && noticed.size() <= size_t(i)) {
            noticed.resize(size_t(i) + 1, -1);
            noticed[size_t(i)] = since(plugged[size_t(i)]);
        }
    };
    std::string error;
    if (!bench.start(&error)) {
        std::fprintf(stderr, "cannot watch: %s\n", error.c_str());
        return 71;
    }

    const double cpu0 = processCpuSeconds();
    const auto t0 = Clock::now();
    loop.runUntil(nullptr, idleSeconds * 1000);
    const double idleShare = (processCpuSeconds() - cpu0) / since(t0) * 100;
    const bool idleOk = idleShare < 1.0;
    std::printf("idle bench, %d s: CPU %.3f %% of a core  %s\n", idleSeconds, idleShare,
                idleOk ? "ok" : "MISSED");

    int status = idleOk ? 0 : 1;
    std::printf("radios plugged in one after another, line %s\n",
                baud ? (std::to_string(baud) + " baud").c_str() : "unpaced");
    for (int k = 0; k < count; ++k) {
        sim::VirtualRadio radio(image);
        sim::RadioIdentity id;
        id.serial = *serialNumberStoredForm("123401" + std::to_string(10000 + k));
        radio.setIdentity(id);
        radio.setPace(baud);
        if (!radio.start(&error)) {
            std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
            return 71;
        }
        const std::string link = folder + "/usb-radio-" + std::to_string(k);
        plugged.push_back(Clock::now());
        if (::symlink(radio.devicePath().c_str(), link.c_str()) != 0) return 4;
        loop.runUntil([&] {
            const auto& all = bench.radios();
            return all.size() > size_t(k) && all[size_t(k)].outcome != BenchOutcome::Working;
        });
        const BenchRadio& b = bench.radios()[size_t(k)];
        const bool ok = b.outcome == BenchOutcome::Done && (baud || b.secondsToWrite < 1.0);
        std::printf("radio %d  noticed %.3f s  write started %.3f s  %s  %s\n", k + 1,
                    noticed[size_t(k)], b.secondsToWrite, benchOutcomeName(b.outcome),
                    ok ? "ok" : "MISSED");
        if (!ok) status = 1;
        std::filesystem::remove(link);
        loop.runUntil([&] { return !bench.radios()[size_t(k)].plugged; }, 2000);
    }
    bench.stop();
    std::filesystem::remove_all(root);
    return status;
}
