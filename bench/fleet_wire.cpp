// A fleet write of a near-full image into N = 1, 2, 4, 8 virtual radios paced
// at a real line rate: the fleet's wall time over the wire time of one radio,
// and the CPU the fleet's one thread spends per radio.
// Targets: 8 radios within 1.10 x one radio's wire time, under 5 % of a core
// per radio. The wire time counts the bytes alone; the protocol's own pauses
// (speed change, ready waits) come on top for one radio as for eight, so the
// fleet's wall time over one radio's fleet wall time is shown beside it.
//
//   bench_fleet_wire [BAUD] [MAX_RADIOS]     defaults: 38400, 8
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QuietShell.h"
#include "app/FileCommands.h"
#include "app/Fleet.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "comm/EventLoop.h"
#include "comm/IdentityBlock.h"
#include "common/Paths.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"

using namespace qx;

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The factory data with every channel slot of the first banks in use, as
// many as fit: a near-full memory.
cmcEeprom nearFullImage() {
    cmcEeprom memory;
    if (sim::loadFactoryMemory(ModelKind::Lmr, memory) != 0) std::exit(1);
    unpackImage(memory, ModelKind::Lmr);
    FieldAccess ch(memory.bytes());
    int slot = 0;
    for (int bank = 0; bank < 4; ++bank) {
        for (int i = 0; i < 128; ++i, ++slot) {
            ch.load(RecordKind::LmrChannel, slot);
            ch.setValue(FieldId::Mch_FreqR, 151000000 + slot * 12500);
            ch.setValue(FieldId::Mch_FreqT, 151000000 + slot * 12500);
            ch.setText(FieldId::Mch_Text, "CH" + std::to_string(slot));
            ch.store();
        }
        setBankCount(memory.bytes(), bank, 128);
    }
    if (packImage(memory, ModelKind::Lmr, PackMode::File)) std::exit(2);
    return memory;
}

}  // namespace

int main(int argc, char** argv) {
    const int baud = argc > 1 ? std::atoi(argv[1]) : 38400;
    const int most = argc > 2 ? std::atoi(argv[2]) : 8;

    const std::string folder = "/tmp/bench_fleet_wire";
    std::system(("mkdir -p " + folder).c_str());
    const std::string templatePath = folder + "/template.dat";
    cmcEeprom image = nearFullImage();
    if (saveCloneFile(templatePath, image) != 0) return 3;

    cmcGTex texts;
    texts.setFileSource(dataFilePath("KT5513B.OVL"));
    qx::bench::QuietShell shell;
    Settings settings;
    std::vector<FleetProblem> problems;
    const FleetTable table = parseFleetTable("serial,mch_text@0\n*,UNIT {n:02}\n", problems);

    std::printf("fleet write of a near-full image (used to 0x%04X) at %d baud, 10 bits a byte\n",
                packedEnd(image), baud);
    double oneWire = 0, oneWall = 0;
    int status = 0;
    for (int n = 1; n <= most; n *= 2) {
        std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
        std::vector<std::string> ports;
        for (int k = 0; k < n; ++k) {
            radios.push_back(std::make_unique<sim::VirtualRadio>(image));
            sim::RadioIdentity id;
            id.serial = *serialNumberStoredForm("123401" + std::to_string(10000 + k));
            radios.back()->setIdentity(id);
            radios.back()->setPace(baud);
            std::string error;
            if (!radios.back()->start(&error)) {
                std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
                return 71;
            }
            ports.push_back(radios.back()->devicePath());
        }
        EventLoop loop;
        TimerHostScope host(loop);
        FleetOptions options;
        options.backup = false;
        FleetRun run(texts, shell, settings, templatePath, table, options);
        const double cpu0 = threadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        run.start(ports);
        loop.runUntil([&] { return run.finished(); });
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = threadCpuSeconds() - cpu0;
        int written = 0;
        std::int64_t bytes = 0;
        for (const FleetRadio& r : run.radios()) {
            written += r.state == FleetState::Written;
            bytes = std::max(bytes, r.wireBytes);
        }
        if (n == 1) {
            oneWire = double(bytes) * 10.0 / baud;
            oneWall = wall;
        }
        const double ratio = wall / oneWire;
        const double cpuShare = cpu / wall / n * 100;
        const bool ok = written == n && (n < 8 || ratio <= 1.10) && cpuShare < 5;
        std::printf(
            "N=%d  written %d  bytes %lld  wall %6.2f s  one radio's wire %6.2f s  ratio "
            "%.3f  over one radio's fleet %.3f  CPU %.2f %% of a core per radio  %s\n",
            n, written, static_cast<long long>(bytes), wall, oneWire, ratio, wall / oneWall,
            cpuShare, ok ? "ok" : "MISSED");
        if (!ok) status = 1;
    }
    std::system(("rm -rf " + folder).c_str());
    return status;
}
