// Full clone read and full clone write against the virtual radio paced at a
// real line rate: wall time against the time the bytes need on the wire.
// Targets: read within 1.05 x wire time, write within 1.15 x.
//
//   bench_clone_wire [BAUD] [LAST_ADDRESS]     defaults: 38400, 0xFF7F
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "QuietShell.h"
#include "app/CloneMan.h"
#include "comm/EventLoop.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"

using namespace qx;

namespace {

// A code of -1 with zero time and bytes is what measure returns when the operation would not
// start.
struct Figures {
    int code = -1;
    double wallSeconds = 0;
    std::int64_t bytes = 0;
};

template <typename Start>
Figures measure(EventLoop& loop, indCloneMan& man, Start start) {
    std::optional<int> code;
    const auto t0 = std::chrono::steady_clock::now();
    // The callback only stores the clone's error code. Nothing runs until the loop is driven
    // below.
    if (!start([&code](CloneResult& r) { code = r.error; })) return {};
    // Runs the event loop until the completion callback has set a code.
    loop.runUntil([&] { return code.has_value(); });
    const auto t1 = std::chrono::steady_clock::now();
    return {*code, std::chrono::duration<double>(t1 - t0).count(), man.driver().byteCount()};
}

void report(const char* what, const Figures& f, int baud, double target) {
    // Each byte is taken as 10 bits on the line. For example, 76 800 bytes at 38 400 baud need 20
    // s.
    const double wire = double(f.bytes) * 10.0 / baud;
    std::printf(
        "%-6s code %d  bytes %7lld  wall %7.2f s  wire %7.2f s  ratio %.3f  (target %.2f) %s\n",
        what, f.code, static_cast<long long>(f.bytes), f.wallSeconds, wire, f.wallSeconds / wire,
        target, f.wallSeconds / wire <= target ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const int baud = argc > 1 ? std::atoi(argv[1]) : 38400;
    // The second argument is read as hex; without it the range ends at the last EEPROM address.
    const std::int32_t last =
        argc > 2 ? std::int32_t(std::strtol(argv[2], nullptr, 16)) : place::kEepromSize - 1;

    cmcEeprom memory;
    if (sim::loadFactoryMemory(ModelKind::Lmr, memory) != 0) return 1;
    // Every byte from 0x4000 up to last gets the low byte of a * 7. For example, 0x4001 x 7 =
    // 0x1C007 gives 0x07.
    for (std::int32_t a = 0x4000; a <= last; ++a)
        memory.SetByte(a, std::uint8_t(a * 7));
    sim::VirtualRadio radio(memory);
    sim::RadioIdentity identity;
    // The identity's used end is last rounded down to a multiple of 16: 0xFF7F gives 0xFF70.
    identity.usedEnd = std::uint16_t(last & 0xFFF0);
    radio.setIdentity(identity);
    // Paces the virtual radio at the chosen line rate, so wall time can be set against wire time.
    radio.setPace(baud);
    std::string error;
    if (!radio.start(&error)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
        return 71;
    }

    EventLoop loop;
    TimerHostScope host(loop);
    cmcGTex texts;
    texts.setFileSource(dataFilePath("KT5513B.OVL"));
    qx::bench::QuietShell screen;
    indCloneMan man(texts, screen);
    man.setPort(radio.devicePath());
    man.setHighSpeed(true);
    man.setImageSize(place::kImageSize);

    std::printf("clone over a virtual radio at %d baud, 10 bits a byte, up to 0x%04X\n", baud,
                last);
    const Figures read = measure(loop, man, [&](auto done) {
        // The whole range from address 0 is read. The second callback is given an empty body.
        return man.cloneRead(
            {{0, last}}, [](CloneResult&) {}, done);
    });
    report("read", read, baud, 1.05);

    const Figures write = measure(loop, man, [&](auto done) {
        // The write starts at 0x0100, so addresses below it are not sent.
        return man.cloneWrite(memory, {{0x0100, last}}, done);
    });
    report("write", write, baud, 1.15);
    // Exits 0 only when both clone operations ended with code 0. The ratio targets do not affect
    // the exit code.
    return read.code == 0 && write.code == 0 ? 0 : 1;
}
