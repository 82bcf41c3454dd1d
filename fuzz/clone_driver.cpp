// The clone driver against a radio that answers anything: the fake line
// hands it the input's bytes in timed chunks, on the manual clock. Every
// operation ends exactly once, with one of the driver's result codes, and no
// later than the longest wait of the protocol after the radio last said
// something.
#include <set>
#include <vector>

#include "FuzzSupport.h"
#include "comm/CloneDrv.h"
#include "comm/ManualClock.h"
#include "support/FakePort.h"

namespace {

using namespace qx;

constexpr std::int32_t kImageSize = 0x400;
constexpr int kTickMs = 10;

// After the radio's last byte: the rest of the speed script with the flush of
// each reopened port, the longest reply wait, and the drain after a time-out,
// with room for sending a whole image.
constexpr std::uint32_t kLimitMs = cmcCloneDrv::kDefaultScript + 4 * cmcCloneDrv::kFlushMs +
                                   cmcCloneDrv::kDefaultEndReply + cmcCloneDrv::kDefaultGeneral +
                                   500;

const std::set<int> kCodes = {kCloneOk,          kCloneErrPort,       kCloneErrTimeout,
                              kCloneErrFrame,    kCloneErrCount,      kCloneErrIncomplete,
                              kCloneErrAddress,  kCloneErrNotWritten, kCloneErrModel,
                              kCloneErrRevision, kCloneErrCheck,      kCloneErrLocked,
                              kCloneErrLine};

struct Chunk {
    std::uint32_t delayMs;  // after the previous chunk
    bool lineFails;         // the adapter is pulled out instead
    std::vector<std::uint8_t> bytes;
};

}  // namespace

// Input: the operation and options, then chunks of (delay in 10 ms, length,
// bytes); a delay of 255 pulls the adapter out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fatalIsFinding();
    fuzz::Bytes in(data, size);
    const std::uint8_t options = in.byte();
    std::vector<Chunk> chunks;
    while (!in.empty()) {
        Chunk c;
        const std::uint8_t delay = in.byte();
        c.lineFails = delay == 255;
        c.delayMs = std::uint32_t(c.lineFails ? 0 : delay) * kTickMs;
        const std::string_view b = in.take(in.byte());
        c.bytes.assign(b.begin(), b.end());
        chunks.push_back(std::move(c));
    }

    ManualClock clock;
    TimerHostScope host(clock);
    test::FakeLine line;
    if ((options & 0xC0) == 0xC0) line.openResult = PortError::Busy;
    cmcCloneDrv drv;
    drv.setIdentityValues(0x5513, 0);
    drv.setPort("/dev/fuzz", "9600,N,8,1");
    drv.setImageSize(kImageSize);
    drv.setReadyPeriod(128, 0);
    drv.setOptions(options & 4, options & 8);
    drv.setCommandPreamble(options & 16 ? 12 : 0);
    if (options & 32) drv.setSpeedScript(cloneSpeedScript(0x5513, options & 64, false));

    int completions = 0;
    CloneResult result;
    auto done = [&](CloneResult& r) {
        ++completions;
        result = r;
    };
    const CloneRangeList ranges = options & 128 ? CloneRangeList{{0x0000, 0x00FF}, {0x0200, 0x03FF}}
                                                : CloneRangeList{{0x0000, kImageSize - 1}};
    const int operation = options % 3 + 1;
    cmcEeprom image(kImageSize);
    for (std::int32_t a = 0; a < kImageSize; ++a)
        image.SetByte(a, std::uint8_t(a));
    bool started = false;
    if (operation == kOpIdentity) started = drv.startIdentityRead(done);
    if (operation == kOpRead) started = drv.startCloneRead(ranges, done);
    if (operation == kOpWrite) started = drv.startCloneWrite(image, ranges, done);
    FUZZ_CHECK(started);
    FUZZ_CHECK(!drv.startIdentityRead(done));  // one operation at a time

    std::uint32_t lastSaid = clock.tickCount();
    std::size_t next = 0;
    while (completions == 0) {
        if (next < chunks.size() && clock.tickCount() - lastSaid >= chunks[next].delayMs) {
            if (chunks[next].lineFails) line.failed = true;
            line.feed(chunks[next].bytes);
            lastSaid = clock.tickCount();
            ++next;
            continue;
        }
        const std::uint32_t quiet = clock.tickCount() - lastSaid;
        if (next >= chunks.size() && quiet > kLimitMs) {
            std::fprintf(stderr, "still busy %u ms after the radio's last byte, state %d\n",
                         unsigned(quiet), drv.state());
            FUZZ_CHECK(completions == 1);
        }
        clock.advance(kTickMs);
    }

    // Once, and nothing more happens.
    clock.advance(10 * kLimitMs);
    FUZZ_CHECK(completions == 1);
    FUZZ_CHECK(!drv.busy());
    FUZZ_CHECK(kCodes.count(result.error) == 1);
    FUZZ_CHECK(result.operation == operation);
    if (operation == kOpRead && result.error == kCloneOk) {
        // A successful read received exactly the ranges.
        for (std::int32_t a = 0; a < kImageSize; ++a) {
            const bool wanted = (options & 128) ? a <= 0x00FF || a >= 0x0200 : true;
            const bool got = std::size_t(a / 8) < result.bitmap.size() &&
                             (result.bitmap[std::size_t(a / 8)] >> (a % 8) & 1);
            FUZZ_CHECK(got == wanted);
        }
    }
    return 0;
}
