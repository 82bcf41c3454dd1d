/*
 * Tests cmcCloneDrv over a fake serial line and a manual clock. Each test starts one operation
 * with a completion callback, and the line's onWrite hook answers what the driver writes. Frames
 * from the radio open FE FE EF EE, the driver's own carry EE EF before the command, and both end
 * with FD. run() advances the clock in 10 ms steps until the completion fires. The tests then
 * check the result's error code, image, timing and the bytes sent, with data travelling as ASCII
 * hex records.
 */
#include "comm/CloneDrv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>

#include "comm/HexText.h"
#include "comm/ManualClock.h"
#include "support/FakePort.h"

namespace qx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ascii(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A radio frame: FE FE EF EE, the command, the body, FD.
Bytes radioFrame(std::uint8_t command, const Bytes& body) {
    Bytes f = {0xFE, 0xFE, 0xEF, 0xEE, command};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(0xFD);
    return f;
}

// Builds one record: four hex digits of address, two of count, the data, then a checksum that
// brings the sum of address high byte, address low byte, count and data to zero modulo 256. For
// 0x0100 with 12 34, the sum is 0x01+0x00+0x02+0x12+0x34 = 0x49, and 0x100 - 0x49 = 0xB7, giving
// "0100021234B7". checksumDelta makes a bad record.
std::string record(int address, const Bytes& data, int checksumDelta = 0) {
    char s[8];
    std::snprintf(s, sizeof s, "%04X%02X", address, unsigned(data.size()));
    std::string text = s;
    unsigned sum = unsigned(address & 0xFF) + unsigned(address >> 8) + unsigned(data.size());
    for (std::uint8_t b : data) {
        std::snprintf(s, sizeof s, "%02X", b);
        text += s;
        sum += b;
    }
    // When the sum is a multiple of 256, 256 - 0 = 256, and the & 0xFF turns that into 00.
    std::snprintf(s, sizeof s, "%02X", (256 - sum % 256 + checksumDelta) & 0xFF);
    return text + s;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The E5 end frame carries the maker text followed by a frame count in two upper-case hex digits.
// For example, 32 frames become "20".
Bytes endFrame(int count, const std::string& maker = "Tarn Inc.") {
    char s[3];
    std::snprintf(s, sizeof s, "%02X", count & 0xFF);
    return radioFrame(0xE5, ascii(maker + s));
}

// True when the bytes written so far end with a frame of `command` from the
// program (EE EF command ... FD).
bool sentCommand(const Bytes& sent, std::uint8_t command) {
    // Matches an EE EF command triple at any position in the bytes passed in.
    for (size_t i = 0; i + 2 < sent.size(); ++i)
        if (sent[i] == 0xEE && sent[i + 1] == 0xEF && sent[i + 2] == command) return true;
    return false;
}

class CloneDrvTest : public ::testing::Test {
protected:
    CloneDrvTest() {
        // 0x5513 appears right after the command in the driver's requests, as in E0 5513 0000
        // below.
        drv.setIdentityValues(0x5513, 0);
        drv.setPort("/dev/ttyUSB0", "9600,N,8,1");
        drv.setImageSize(0x1000);
        // Matches WritingRadio, which sends a ready byte each time a record ends on a multiple of
        // 128.
        drv.setReadyPeriod(128, 0);
    }

    // Runs the clock until the operation completes; the result, if it did.
    std::optional<CloneResult> run(int maxMs = 60000) {
        // Returns as soon as done is set. The bound turns a completion that never comes into
        // nullopt instead of an endless loop.
        for (int t = 0; t < maxMs && !done; t += 10)
            clock.advance(10);
        return done ? std::optional<CloneResult>(*result) : std::nullopt;
    }
    cmcCloneDrv::Completion completion() {
        return [this](CloneResult& r) {
            ++completions;
            // The result is copied out because the callback only receives a reference to it.
            result = std::make_unique<CloneResult>(r);
            done = true;
            doneAt = clock.tickCount();
        };
    }

    ManualClock clock;
    TimerHostScope host{clock};
    test::FakeLine line;
    cmcCloneDrv drv;
    std::unique_ptr<CloneResult> result;
    bool done = false;
    int completions = 0;
    std::uint32_t doneAt = 0;
};

TEST(SpeedScript, WireBytesOfEachVariant) {
    const std::string fe20 = "FEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFE";
    // Parenthesised parts set the line settings, and the hex between them is written at those
    // settings.
    const std::string high = "(38400,N,8,1)" + fe20 + " EEEF E8 55130000 01 3237 FD";
    EXPECT_EQ(cloneSpeedScript(0x5513, true, false),
              high + "(9600,N,8,1)FEFE EEEF E8 55130000 55 3030 FD(9600,N,8,1)" + fe20 +
                  " EEEF E8 55130000 01 3039 FD");
    EXPECT_EQ(cloneSpeedScript(0x5513, false, true),
              high + "(9600,N,8,1)FEFE EEEF E8 55130000 55 3031 FD" + high);
}

TEST_F(CloneDrvTest, IdentityReadPlaysTheScriptThenAsks) {
    drv.setSpeedScript(cloneSpeedScript(0x5513, false, false));
    drv.setCommandPreamble(12);
    Bytes identity = {60};
    // The identity is 60 bytes: the first is 60 and the rest are 0x30.
    identity.resize(60, 0x30);
    line.onWrite = [&](test::FakeLine& l, const Bytes& bytes) {
        // A request ends E0 55 13 00 00 FD, so its command byte sits six bytes from the end.
        if (bytes.size() > 3 && bytes[bytes.size() - 6] == 0xE0) {
            Bytes body = {0x55, 0x13, 0x00, 0x00};
            body.insert(body.end(), identity.begin(), identity.end());
            l.feed(Bytes{0x00, 0x11});  // noise before the frame is ignored
            l.feed(radioFrame(0xE1, body));
        }
    };
    ASSERT_TRUE(drv.startIdentityRead(completion()));
    // The second start is refused, and the running operation still completes once.
    EXPECT_FALSE(drv.startIdentityRead(completion())) << "one operation at a time";
    auto r = run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kCloneOk);
    EXPECT_EQ(r->firstValue, 0x5513);
    EXPECT_EQ(r->identity, identity);
    std::vector<int> bauds;
    for (auto& o : line.opens)
        bauds.push_back(o.settings.baud);
    // Each open records its settings, so this lists the speed changes in the order they happened.
    EXPECT_EQ(bauds, (std::vector<int>{38400, 9600, 38400, 9600}));
    // 12 extra preamble bytes, then the request itself.
    const Bytes request = hexTextToBytes("FEFEFEFEFEFEFEFEFEFEFEFEFEFEEEEFE0 5513 0000 FD");
    EXPECT_TRUE(std::search(line.sent.begin(), line.sent.end(), request.begin(), request.end()) !=
                line.sent.end());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(drv.busy());
}

TEST_F(CloneDrvTest, IdentityReplyChecks) {
    struct Case {
        const char* what;
        Bytes reply;
        int code;
    } cases[] = {
        {"first value not decimal digits", radioFrame(0xE1, {0x5A, 0x13, 0, 0, 1}), 6},
        {"too short", radioFrame(0xE1, {0x55, 0x13}), 6},
        {"another command", radioFrame(0xE4, {0x55, 0x13, 0, 0, 1}), 6},
        {"another model", radioFrame(0xE1, {0x55, 0x14, 0, 0, 1}), 0},
    };
    // A malformed reply ends with 6: a first value that is not decimal digits, a body too short,
    // or another command. A different first value still ends with 0.
    for (const Case& c : cases) {
        line.onWrite = [&](test::FakeLine& l, const Bytes& bytes) {
            if (sentCommand(bytes, 0xE0)) l.feed(c.reply);
        };
        done = false;
        ASSERT_TRUE(drv.startIdentityRead(completion()));
        auto r = run();
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->error, c.code) << c.what;
    }
}

TEST_F(CloneDrvTest, SilenceEndsWithCode5AfterTheStatesTimeOut) {
    // No onWrite hook is set, so nothing ever answers.
    ASSERT_TRUE(drv.startIdentityRead(completion()));
    auto r = run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kCloneErrTimeout);
    EXPECT_EQ(completions, 1);
    // Open and flush (100 ms), send, then 1000 ms for the reply.
    EXPECT_GE(doneAt, 1100u);
    EXPECT_LE(doneAt, 1300u);
    EXPECT_GE(line.closes, 1);
}

TEST_F(CloneDrvTest, ReadChecksEveryFrame) {
    // Address 0100, two bytes 12 34, checksum B7.
    const Bytes example = radioFrame(0xE4, ascii("0100021234B7"));
    auto frames = [](std::initializer_list<Bytes> list) {
        Bytes all;
        for (const Bytes& b : list)
            all.insert(all.end(), b.begin(), b.end());
        return all;
    };
    struct Case {
        const char* what;
        Bytes data;
        CloneRangeList ranges;
        int code;
    } cases[] = {
        {"the example record", frames({example, endFrame(1)}), {{0x100, 0x101}}, 0},
        {"checksum B8",
         frames({radioFrame(0xE4, ascii("0100021234B8")), endFrame(1)}),
         {{0x100, 0x101}},
         6},
        {"lower-case digits",
         frames({radioFrame(0xE4, ascii(lower(record(0x100, {0x12, 0xAB})))), endFrame(1)}),
         {{0x100, 0x101}},
         6},
        {"three data bytes",
         frames({radioFrame(0xE4, ascii(record(0x100, {1, 2, 3}))), endFrame(1)}),
         {{0x100, 0x102}},
         6},
        {"end count one too high", frames({example, endFrame(2)}), {{0x100, 0x101}}, 7},
        {"maker text misspelt", frames({example, endFrame(1, "Tarn Inc,")}), {{0x100, 0x101}}, 6},
        {"addresses missing",
         frames({radioFrame(0xE4, ascii(record(0, Bytes(16, 1)))), endFrame(1)}),
         {{0x0000, 0x002F}},
         8},
        {"outside the ranges", frames({example, endFrame(1)}), {{0x100, 0x100}}, 9},
        {"outside the image",
         frames({radioFrame(0xE4, ascii(record(0x0FFF, {1, 2}))), endFrame(1)}),
         {{0x0000, 0x0FFF}},
         9},
    };
    // Code 6 marks a bad record or end frame. Code 7 means the end count differs from the data
    // frames received. Code 8 means the ranges ask for addresses no record filled, as with 16
    // bytes from 0 against 0x00 to 0x2F. Code 9 means a record lies outside the inclusive ranges
    // or the image: 0x0FFF plus two bytes reaches 0x1000, the image size.
    for (const Case& c : cases) {
        line.onWrite = [&](test::FakeLine& l, const Bytes& bytes) {
            if (sentCommand(bytes, 0xE2)) l.feed(c.data);
        };
        done = false;
        ASSERT_TRUE(drv.startCloneRead(c.ranges, completion()));
        auto r = run();
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->error, c.code) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(r->image.GetByte(0x100), 0x12);
            EXPECT_EQ(r->image.GetByte(0x101), 0x34);
            // 0x102 lies beyond the record and keeps its zero.
            EXPECT_EQ(r->image.GetByte(0x102), 0x00);
            // The count of data bytes received, here the record's two.
            EXPECT_EQ(drv.dataCount(), 2);
        }
    }
}

// A radio taking a clone write: ready after E3 and after every 128 bytes,
// the result frame after E5.
struct WritingRadio {
    std::vector<std::pair<int, int>> frames;  // address, bytes
    std::vector<int> readyAt;                 // data bytes received when a ready byte went out
    int received = 0;
    std::uint8_t answerToE3 = 0xFB;
    bool ready = true;
    Bytes result = radioFrame(0xE6, {0x00});

    // Answers E3 with answerToE3 and E5 with the result frame. For every E4 record among the
    // bytes, it logs the address and count and, if the record ends on a multiple of 128 and ready
    // is set, feeds FB.
    void operator()(test::FakeLine& l, const Bytes& bytes) {
        if (sentCommand(bytes, 0xE3)) {
            l.feed(Bytes{answerToE3});
            return;
        }
        if (sentCommand(bytes, 0xE5)) {
            l.feed(result);
            return;
        }
        // Each E4 frame: FE FE EE EF E4, ASCII record, FD.
        for (size_t i = 0; i + 4 < bytes.size(); ++i) {
            if (bytes[i] != 0xEE || bytes[i + 1] != 0xEF || bytes[i + 2] != 0xE4) continue;
            // The six ASCII characters after the command are the address and the count; "010810"
            // means 0x0108 with 16 bytes.
            std::string text(bytes.begin() + long(i) + 3, bytes.begin() + long(i) + 9);
            const int address = std::stoi(text.substr(0, 4), nullptr, 16);
            const int n = std::stoi(text.substr(4, 2), nullptr, 16);
            frames.push_back({address, n});
            received += n;
            if ((address + n) % 128 == 0 && ready) {
                readyAt.push_back(address + n);
                l.feed(Bytes{0xFB});
            }
        }
    }
};

TEST_F(CloneDrvTest, WriteWaitsForReadyEvery128Bytes) {
    cmcEeprom image(0x1000);
    for (int a = 0; a < 0x1000; ++a)
        image.SetByte(a, std::uint8_t(a));
    WritingRadio radio;
    // std::ref keeps the recording in this radio; a copy held by the line would collect it
    // instead, out of the test's reach.
    line.onWrite = std::ref(radio);
    // 0x100 to 0x2FF inclusive is 0x200 bytes, sent as 32 frames of 16. Ready comes at the
    // 128-byte ends 0x180, 0x200, 0x280 and 0x300.
    ASSERT_TRUE(drv.startCloneWrite(image, {{0x0100, 0x02FF}}, completion()));
    auto r = run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kCloneOk);
    EXPECT_EQ(radio.received, 0x200);
    EXPECT_EQ(radio.readyAt, (std::vector<int>{0x180, 0x200, 0x280, 0x300}));
    EXPECT_EQ(drv.frameCount(), 32);
    // The end frame carries the count of data frames.
    const Bytes end = hexTextToBytes("FEFEEEEFE5");
    auto at = std::search(line.sent.begin(), line.sent.end(), end.begin(), end.end());
    ASSERT_NE(at, line.sent.end());
    // 32 frames in hex is "20", written after the maker text.
    EXPECT_EQ(std::string(at + 5, at + 16), "Tarn Inc.20");
}

TEST_F(CloneDrvTest, WriteFramesNeverCrossSixteenByteBoundaries) {
    cmcEeprom image(0x1000);
    WritingRadio radio;
    line.onWrite = std::ref(radio);
    // The range splits at 0x110 and 0x120 into 8, 16 and 8 bytes.
    ASSERT_TRUE(drv.startCloneWrite(image, {{0x0108, 0x0127}}, completion()));
    auto r = run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kCloneOk);
    EXPECT_EQ(radio.frames,
              (std::vector<std::pair<int, int>>{{0x108, 8}, {0x110, 16}, {0x120, 8}}));
}

TEST_F(CloneDrvTest, WriteFailures) {
    struct Case {
        const char* what;
        std::uint8_t answerToE3;
        bool ready;
        Bytes result;
        int code;
        std::uint32_t atLeastMs;
    } cases[] = {
        {"refused", 0xFA, true, radioFrame(0xE6, {0}), 6, 0},
        {"no ready byte", 0x00, true, radioFrame(0xE6, {0}), 5, 20000},
        {"no ready byte at 0x0180", 0xFB, false, radioFrame(0xE6, {0}), 5, 2000},
        {"write not confirmed", 0xFB, true, radioFrame(0xE6, {1}), 10, 0},
    };
    // Distinct timeouts let the timing tell the cases apart. No ready answer after E3 waits the
    // 20000 ms ready timeout, while a missing ready at 0x180, the first boundary in 0x100 to
    // 0x1FF, ends after the 2000 ms general one. A refusal byte gives 6, and a result frame
    // carrying 1 gives 10.
    drv.setGeneralTimeout(2000);
    drv.setReadyTimeout(20000);
    for (const Case& c : cases) {
        cmcEeprom image(0x1000);
        WritingRadio radio;
        radio.answerToE3 = c.answerToE3;
        radio.ready = c.ready;
        radio.result = c.result;
        line.onWrite = std::ref(radio);
        done = false;
        const std::uint32_t started = clock.tickCount();
        ASSERT_TRUE(drv.startCloneWrite(image, {{0x0100, 0x01FF}}, completion()));
        // 120000 ms leaves room for the 20000 ms ready wait.
        auto r = run(120000);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->error, c.code) << c.what;
        EXPECT_GE(doneAt - started, c.atLeastMs) << c.what;
    }
}

TEST_F(CloneDrvTest, PortTroubleEndsWithCodes2And17) {
    // The open fails, and the result names both the port error and the port.
    line.openResult = PortError::Busy;
    ASSERT_TRUE(drv.startIdentityRead(completion()));
    auto r = run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kCloneErrPort);
    EXPECT_EQ(r->portError, PortError::Busy);
    EXPECT_EQ(r->port, "/dev/ttyUSB0");

    line.openResult = PortError::None;
    line.onWrite = [](test::FakeLine& l, const Bytes& bytes) {
        if (sentCommand(bytes, 0xE2)) {
            l.feed(radioFrame(0xE4, ascii(record(0, Bytes(16, 1)))));
            l.failed = true;  // the adapter is pulled out
        }
    };
    done = false;
    // The line fails after the first record has arrived, which ends with kCloneErrLine and
    // PortError::Lost.
    ASSERT_TRUE(drv.startCloneRead({{0, 0xFF}}, completion()));
    r = run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kCloneErrLine);
    EXPECT_EQ(r->portError, PortError::Lost);
    // Each of the two operations completed exactly once.
    EXPECT_EQ(completions, 2);
}

}  // namespace
}  // namespace qx
