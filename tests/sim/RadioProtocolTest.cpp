/*
 * Checks a simulated radio against the program's side of the clone protocol, and also tests the
 * radio's file loading and a line-timing helper. Most tests wrap a RadioProtocol in ProtocolLine,
 * whose send hands bytes straight to the radio and whose receive returns all queued output, so
 * identityRead, cloneRead and cloneWrite run synchronously. Faults are armed with setFault,
 * optionally at an address. Each case then compares the program's error code, frame and ready-byte
 * counts, and the radio's memory and activity counters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ProgramSide.h"
#include "app/FileCommands.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "sim/LinePacer.h"
#include "sim/RadioMemory.h"
#include "sim/RadioProtocol.h"
#include "support/Images.h"
#include "support/TempDir.h"

namespace qx::sim {
namespace {

using namespace test;

// The radio answers at once: all it has to say is there after each send.
class ProtocolLine : public Line {
public:
    explicit ProtocolLine(RadioProtocol& radio) : radio_(radio) {}
    void send(std::span<const std::uint8_t> bytes) override { radio_.receive(bytes); }
    // Ignores the stop condition, since the radio has already queued its whole answer to what was
    // sent.
    Bytes receive(const std::function<bool(const Bytes&)>&) override {
        return radio_.transmitAll();
    }

private:
    RadioProtocol& radio_;
};

TEST(RadioProtocol, IdentityReplyDescribesTheRadio) {
    for (ModelKind kind : {ModelKind::Lmr, ModelKind::Lmr_Mob}) {
        const cmcEeprom memory = factoryMemory(kind);
        RadioProtocol radio(memory);
        ProtocolLine line(radio);
        // A 12-byte preamble of extra FE bytes must not disturb the reply.
        const IdentityOutcome r = identityRead(line, 12);
        ASSERT_EQ(r.code, 0) << kindShortName(kind);
        ASSERT_EQ(r.identity.size(), std::size_t(sim::identity::kLength));
        EXPECT_EQ(r.identity[0], sim::identity::kLength);
        EXPECT_EQ(r.identity[34], 0);
        EXPECT_EQ(r.identity[35], memory.GetByte(place::kDataRevision));
        EXPECT_EQ(r.identity[51], isHandHeld(kind) ? 0x04 : 0x00);
        char end[5];
        // Bytes 56 to 59 hold the end mark as four upper-case hex digits.
        std::snprintf(end, sizeof end, "%04X", endMark(memory));
        EXPECT_EQ(std::string(r.identity.begin() + 56, r.identity.begin() + 60), end);
        EXPECT_EQ(radio.activity().identityReads, 1);
    }

    RadioProtocol radio(factoryMemory(ModelKind::Lmr));
    RadioIdentity id;
    id.bandEdge = 2;
    id.dataRevision = 3;
    id.handHeld = false;
    id.usedEnd = 0xAB12;
    // setIdentity overrides what the memory says: band edge shows at byte 34, revision at 35,
    // hand-held at 51 and used end at 56 to 59.
    radio.setIdentity(id);
    ProtocolLine line(radio);
    const IdentityOutcome r = identityRead(line);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.identity[34], 2);
    EXPECT_EQ(r.identity[35], 3);
    EXPECT_EQ(r.identity[51], 0);
    EXPECT_EQ(std::string(r.identity.begin() + 56, r.identity.begin() + 60), "AB12");
}

TEST(RadioProtocol, CloneReadSendsTheUsedMemoryInAlignedFrames) {
    const cmcEeprom memory = qx::test::validImage();  // used to 0x1234
    for (std::optional<std::uint16_t> used :
         {std::optional<std::uint16_t>(), std::optional<std::uint16_t>(0x0123),
          std::optional<std::uint16_t>(0xFFFF)}) {
        RadioProtocol radio(memory);
        RadioIdentity id;
        id.usedEnd = used;
        radio.setIdentity(id);
        // With no override the image's 0x1234 gives 0x123F, and 0x0123 gives 0x012F, each rounded
        // up to the end of a 16-byte line. 0xFFFF gives 0xFF7F instead.
        const std::int32_t end = used == 0xFFFF ? 0xFF7F : (used.value_or(0x1234) | 0x0F);
        ASSERT_EQ(radio.readEnd(), end);

        // A 48-byte preamble still starts the read, and the reply is judged straight from
        // transmitAll.
        radio.receive(commandFrame(0xE2, kModel, 48));
        const Bytes wire = radio.transmitAll();
        const ReadOutcome r = checkRead(wire, end);
        ASSERT_EQ(r.code, 0) << std::hex << end;
        // An end of 0x123F gives 0x1240/16 = 292 frames. The wire also holds the E5 frame: 5
        // header bytes, the 9 characters of kMaker, 2 count digits and FD.
        EXPECT_EQ(r.frames, (end + 1) / 16);
        EXPECT_TRUE(sameBytes(r.image, memory, 0, end));
        // 16 data bytes in every frame: FE FE EF EE E4, 40 digits, FD.
        EXPECT_EQ(wire.size(), std::size_t(r.frames) * 46 + 5 + 11 + 1);
        EXPECT_FALSE(radio.hasOutput());
        EXPECT_EQ(radio.activity().readsFinished, 1);
    }
}

TEST(RadioProtocol, ReadFaultsGiveTheProgramsErrors) {
    const cmcEeprom memory = qx::test::validImage();
    const std::int32_t end = 0x1234 | 0x0F;
    struct Case {
        Fault fault;
        int code;
        int framesBefore;  // accepted before the failure; -1: not checked
    } cases[] = {
        {Fault::None, 0, -1},
        {Fault::BadChecksum, 6, 0x20},
        {Fault::LowerCaseDigits, 6, -1},
        {Fault::OddByteCount, 6, 0x20},
        {Fault::WrongEndCount, 7, -1},
        {Fault::MisspeltEndText, 6, -1},
        {Fault::MissingData, 8, -1},
        {Fault::AddressOutside, 9, -1},
        {Fault::LineDropped, 5, 0x20},
        {Fault::Silence, 5, 0},
        // Faults of other operations leave the read alone.
        {Fault::OtherModel, 0, -1},
        {Fault::Refusal, 0, -1},
        {Fault::NotConfirmed, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(faultName(c.fault)));
        RadioProtocol radio(memory);
        // Each fault is placed at 0x0200, so where the table checks the count, 0x20 frames of 16
        // bytes come before it.
        radio.setFault(c.fault, 0x0200);
        ProtocolLine line(radio);
        const ReadOutcome r = cloneRead(line, end);
        EXPECT_EQ(r.code, c.code);
        if (c.framesBefore >= 0) {
            EXPECT_EQ(r.frames, c.framesBefore);
        }
        // Lower-case digits still pass the first 0x20 frames, but this count is only bounded from
        // below.
        if (c.fault == Fault::LowerCaseDigits) {
            EXPECT_GE(r.frames, 0x20);
        }
        // The skipped frame covers 0x0200-0x020F, the gap between the two compared ranges.
        if (c.fault == Fault::MissingData) {
            // Only the one frame is missing.
            EXPECT_TRUE(sameBytes(r.image, memory, 0, 0x01FF));
            EXPECT_TRUE(sameBytes(r.image, memory, 0x0210, end));
        }
        // Nothing is left over to confuse the next operation.
        EXPECT_FALSE(radio.hasOutput());
    }
}

TEST(RadioProtocol, ReadFaultsStrikeHalfWayByDefault) {
    RadioProtocol radio(qx::test::validImage());
    radio.setFault(Fault::BadChecksum);
    EXPECT_EQ(radio.faultAddress(), 0x0900);  // half of 0x1240, in whole blocks
    ProtocolLine line(radio);
    const ReadOutcome r = cloneRead(line, 0x123F);
    EXPECT_EQ(r.code, 6);
    // 0x0900/16 = 0x90 frames come before the bad one.
    EXPECT_EQ(r.frames, 0x90);
    // Once per operation: the next read meets it again.
    EXPECT_EQ(cloneRead(line, 0x123F).frames, 0x90);
}

TEST(RadioProtocol, IdentityFaults) {
    // A bad checksum is a read fault and leaves the identity reply intact, hence code 0.
    struct Case {
        Fault fault;
        int code;
    } cases[] = {{Fault::None, 0},
                 {Fault::OtherModel, 11},
                 {Fault::NewerRevision, 14},
                 {Fault::Silence, 5},
                 {Fault::BadChecksum, 0}};
    for (const Case& c : cases) {
        RadioProtocol radio(qx::test::validImage());
        radio.setFault(c.fault);
        ProtocolLine line(radio);
        EXPECT_EQ(identityRead(line).code, c.code) << faultName(c.fault);
    }
}

TEST(RadioProtocol, CloneWriteIsPacedByReadyBytesAndKept) {
    const cmcEeprom before = factoryMemory(ModelKind::Lmr);
    RadioProtocol radio(before);
    cmcEeprom image = qx::test::validImage();
    image.SetByte(place::kPackedEndMark, 0x20);  // the program's data reach 0x20FF
    image.SetByte(place::kPackedEndMark + 1, 0x80);
    // The end mark bytes 0x20 0x80 give a used end of 0x2080. Or-ing in 0x7F rounds it to the end
    // of its 128-byte block.
    const std::int32_t end = 0x2080 | 0x7F;
    ProtocolLine line(radio);
    // The speed script arrives before the write, and activity later counts its three frames.
    radio.receive(speedScript(true));
    const WriteOutcome w = cloneWrite(line, image, 0x0100, end);
    ASSERT_EQ(w.code, 0);
    // 0x2000 bytes from 0x0100 give 64 ready points; with the one after E3 that makes 65 ready
    // bytes, and 0x2000/16 = 512 frames.
    EXPECT_EQ(w.readyBytes, 1 + (end + 1 - 0x0100) / 128);
    EXPECT_EQ(w.frames, (end + 1 - 0x0100) / 16);

    // Bytes outside 0x0100..end must keep their factory values.
    const cmcEeprom after = radio.memory();
    EXPECT_TRUE(sameBytes(after, before, 0, 0x00FF));
    EXPECT_TRUE(sameBytes(after, image, 0x0100, end));
    EXPECT_TRUE(sameBytes(after, before, end + 1, place::kEepromSize - 1));
    EXPECT_EQ(radio.activity().writesKept, 1);
    EXPECT_EQ(radio.activity().speedFrames, 3);

    // The radio now reports and reads back what it holds.
    EXPECT_EQ(radio.usedEnd(), 0x2080);
    // The read end follows the 16-byte rounding: 0x2080|0x0F = 0x208F.
    const ReadOutcome r = cloneRead(line, 0x208F);
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(sameBytes(r.image, image, 0x0100, 0x208F));
}

TEST(RadioProtocol, WriteFaultsGiveTheProgramsErrorsAndKeepNothing) {
    const cmcEeprom before = factoryMemory(ModelKind::Lmr);
    const cmcEeprom image = qx::test::validImage();
    struct Case {
        Fault fault;
        std::int32_t at;
        int code;
        int readyBytes;
    } cases[] = {
        // Ready points: after E3 (0), then 0x0180, 0x0200, ... 0x0480.
        {Fault::Refusal, 0x0200, 6, 2},       {Fault::Refusal, 0, 6, 0},
        {Fault::NoReady, 0x0200, 5, 2},       {Fault::LineDropped, 0x01F0, 5, 2},
        {Fault::NotConfirmed, 0x0200, 10, 8}, {Fault::Silence, 0, 5, 0},
    };
    // At 0x0200 the radio has already sent ready bytes after E3 and at 0x0180, so 2. A drop at
    // 0x01F0 also comes after those two. NotConfirmed lets all eight through and fails only at the
    // E6 answer, with code 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(faultName(c.fault)) + " at " + std::to_string(c.at));
        RadioProtocol radio(before);
        radio.setFault(c.fault, c.at);
        ProtocolLine line(radio);
        const WriteOutcome w = cloneWrite(line, image, 0x0100, 0x047F);
        EXPECT_EQ(w.code, c.code);
        EXPECT_EQ(w.readyBytes, c.readyBytes);
        // Whatever went wrong, the radio keeps none of the write.
        EXPECT_TRUE(radio.memory().equals(before));
        EXPECT_EQ(radio.activity().writesKept, 0);
    }
}

// The radio checks what the program sends as strictly as the program checks
// the radio: a fault of the program's side must not pass unseen.
TEST(RadioProtocol, RefusesWhatNoSoundProgramSends) {
    const cmcEeprom before = qx::test::validImage();
    const std::uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Builds a good frame for address a and lets change corrupt its bytes.
    auto withDigits = [&](std::int32_t a, auto change) {
        Bytes f = dataFrame(a, data);
        change(f);
        return f;
    };
    const Bytes good = dataFrame(0x0100, data);
    Bytes twoBlocks;  // 0x0100-0x018F at once, past the ready point at 0x0180
    // Nine frames, 0x0100 to 0x018F, built from the image's own bytes.
    for (std::int32_t a = 0x0100; a < 0x0190; a += 16) {
        const Bytes f = dataFrame(a, {before.bytes() + a, 16});
        twoBlocks.insert(twoBlocks.end(), f.begin(), f.end());
    }
    Bytes goodThenEnd = good;
    // endFrame(2) after a single data frame carries the wrong count. The other end text differs
    // from kMaker in one character.
    const Bytes wrongCount = endFrame(2),
                misspelt = programFrame(
                    0xE5, Bytes{'T', 'a', 'r', 'n', ' ', 'I', 'n', 'c', ',', '0', '1'});
    goodThenEnd.insert(goodThenEnd.end(), wrongCount.begin(), wrongCount.end());
    Bytes goodThenMisspelt = good;
    goodThenMisspelt.insert(goodThenMisspelt.end(), misspelt.begin(), misspelt.end());

    // In a data frame, index 5 is the first digit. Index 7 is the third digit, the 'A' of 0x01A0,
    // and size-2 is the last checksum digit. 0x0108 with 16 bytes crosses 0x0110. twoBlocks earns
    // FB at 0x0180 and then FA, because the 0x0180 frame came before the ready byte. Both end
    // cases are answered E6 01, not E6 00.
    struct Case {
        const char* what;
        Bytes sent;
        Bytes answer;
    } cases[] = {
        {"bad checksum", withDigits(0x0100, [](Bytes& f) { f[f.size() - 2] ^= 1; }), {0xFA}},
        {"lower case", withDigits(0x01A0, [](Bytes& f) { f[5 + 2] = 'a'; }), {0xFA}},
        {"outside the EEPROM area", dataFrame(0xFF80, data), {0xFA}},
        {"across a 16-byte line", dataFrame(0x0108, data), {0xFA}},
        {"before the ready byte", twoBlocks, {0xFB, 0xFA}},
        {"wrong end count", goodThenEnd, {0xFE, 0xFE, 0xEF, 0xEE, 0xE6, 0x01, 0xFD}},
        {"misspelt end", goodThenMisspelt, {0xFE, 0xFE, 0xEF, 0xEE, 0xE6, 0x01, 0xFD}},
    };
    for (const Case& c : cases) {
        RadioProtocol radio(before);
        radio.receive(commandFrame(0xE3));
        // E3 is answered with exactly one ready byte.
        ASSERT_EQ(radio.transmitAll(), Bytes{0xFB});
        radio.receive(c.sent);
        EXPECT_EQ(radio.transmitAll(), c.answer) << c.what;
        // Refused: the rest of the write falls on deaf ears.
        radio.receive(endFrame(1));
        EXPECT_TRUE(radio.transmitAll().empty()) << c.what;
        EXPECT_TRUE(radio.memory().equals(before)) << c.what;
        // Each case counts exactly one refusal.
        EXPECT_EQ(radio.activity().refusals, 1) << c.what;
    }
}

TEST(RadioProtocol, ANewCommandCutsTheOperationShort) {
    RadioProtocol radio(qx::test::validImage());
    radio.receive(commandFrame(0xE2));
    Bytes some;
    // Takes 100 bytes of the read reply and leaves the rest queued; the E0 that follows must
    // discard that rest.
    radio.transmit(some, 100);
    radio.receive(commandFrame(0xE0));
    const Bytes rest = radio.transmitAll();
    EXPECT_EQ(checkIdentity(rest).code, 0);
    // That is FE FE EF EE E1, four model and zero bytes, kLength identity bytes, and FD.
    EXPECT_EQ(rest.size(), 5 + 4 + std::size_t(sim::identity::kLength) +
                               1);  // the identity reply and nothing else

    // Half a write is forgotten.
    const cmcEeprom before = radio.memory();
    radio.receive(commandFrame(0xE3));
    radio.transmitAll();
    const std::uint8_t data[16] = {};
    radio.receive(dataFrame(0x0100, data));
    // The speed script is a new command, so the pending write is dropped and the end frame finds
    // nothing to finish.
    radio.receive(speedScript(false));
    radio.receive(endFrame(1));
    EXPECT_TRUE(radio.transmitAll().empty());
    EXPECT_TRUE(radio.memory().equals(before));
}

TEST(RadioProtocol, HearsSpeedFramesAndIgnoresOtherModels) {
    RadioProtocol radio(qx::test::validImage());
    radio.receive(speedScript(true));
    // 0x5512 is not this radio's model, so the read and write requests get no answer and start
    // nothing.
    radio.receive(commandFrame(0xE2, 0x5512));
    radio.receive(commandFrame(0xE3, 0x5512));
    EXPECT_TRUE(radio.transmitAll().empty());
    const RadioActivity& a = radio.activity();
    EXPECT_EQ(a.speedFrames, 3);
    EXPECT_EQ(a.readsStarted + a.writesStarted, 0);
    // Five commands: the three speed frames and the two foreign requests. Entries start at EE and
    // omit the FD.
    ASSERT_EQ(a.commands.size(), 5u);
    EXPECT_EQ(a.commands[1], (Bytes{0xEE, 0xEF, 0xE8, 0x55, 0x13, 0, 0, 0x55, 0x30, 0x31}));
    // An identity request names no radio: every model answers it.
    radio.receive(commandFrame(0xE0, 0x4410));
    EXPECT_EQ(checkIdentity(radio.transmitAll()).code, 0);
}

TEST(RadioProtocol, AnEmptyRadioStillAnswers) {
    // A default-constructed radio still answers: its identity reports an end of 0000, and a
    // one-line read to 0x000F completes.
    RadioProtocol radio;
    ProtocolLine line(radio);
    const IdentityOutcome id = identityRead(line);
    ASSERT_EQ(id.code, 0);
    EXPECT_EQ(std::string(id.identity.begin() + 56, id.identity.begin() + 60), "0000");
    EXPECT_EQ(cloneRead(line, 0x000F).code, 0);
}

TEST(RadioProtocol, FaultNamesRoundTrip) {
    // The set catches two faults sharing a name. allFaults lists 15.
    std::set<std::string_view> names;
    for (Fault f : allFaults()) {
        names.insert(faultName(f));
        EXPECT_EQ(faultFromName(faultName(f)), f);
    }
    EXPECT_EQ(names.size(), allFaults().size());
    EXPECT_EQ(allFaults().size(), 15u);
    EXPECT_FALSE(faultFromName("Silence"));
    EXPECT_FALSE(faultFromName(""));
}

TEST(RadioMemory, FactoryMemoryIsANewRadiosEeprom) {
    for (ModelKind kind : allModelKinds()) {
        cmcEeprom memory;
        ASSERT_EQ(loadFactoryMemory(kind, memory), kFileOk) << kindShortName(kind);
        // Every model's factory memory fills the whole image, starts with 0x55 and has an end mark
        // past 0x0200.
        EXPECT_EQ(memory.size(), place::kImageSize);
        EXPECT_EQ(memory.GetByte(0), 0x55);
        EXPECT_GT(endMark(memory), 0x0200);
        RadioProtocol radio(memory);
        EXPECT_EQ(radio.identityBytes()[51], isHandHeld(kind) ? 0x04 : 0x00);
    }
    cmcEeprom memory;
    // A missing file is an open error, not a format error.
    EXPECT_EQ(loadRadioMemory("/nonexistent/radio.dat", memory), kFileErrOpen);
}

// The radio reads files on its own terms; on every shipped file it must agree
// with the program's File Open byte for byte.
TEST(RadioMemory, PlainReadingAgreesWithFileOpenOnShippedFiles) {
    // The sample file plus each model's factory file.
    std::vector<std::string> files = {QX_TEST_BIN_DIR "/sample.dat"};
    for (ModelKind kind : allModelKinds())
        files.push_back(factoryFilePath(kind));
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        cmcEeprom radio, program;
        ASSERT_EQ(loadRadioMemory(path, radio), kFileOk);
        ASSERT_EQ(openCloneFile(path, program, false), kFileOk);
        // Only the first kEepromSize bytes are compared.
        EXPECT_EQ(std::memcmp(radio.bytes(), program.bytes(), place::kEepromSize), 0);
    }
}

TEST(RadioMemory, DamagedFilesAreRefusedAndLeaveTheMemory) {
    const std::string good = qx::test::readFile(QX_TEST_BIN_DIR "/sample.dat");
    // Index of the line feed before the address-0000 line. Offsets +1 to +4 are the address, +5
    // and +6 the count, and data digits start at +7; the 39 characters from the line feed make one
    // whole line.
    const std::size_t firstData = good.find("\n0000");
    auto replaced = [&](std::size_t at, std::size_t n, const std::string& with) {
        return std::string(good).replace(at, n, with);
    };
    struct Case {
        const char* what;
        std::string text;
        int code;
    } cases[] = {
        {"another model", replaced(0, 4, "5512"), kFileErrModel},
        {"short header", replaced(0, 8, "5513"), kFileErrFormat},
        {"not hexadecimal", replaced(firstData + 7, 2, "G0"), kFileErrFormat},
        {"count and length disagree", replaced(firstData + 5, 2, "11"), kFileErrFormat},
        {"a line left out", replaced(firstData, 39, ""), kFileErrCoverage},
        {"a line twice", replaced(firstData, 0, good.substr(firstData, 39)), kFileErrData},
        {"beyond the EEPROM", good + "FF8001AA\n", kFileErrData},
        {"empty", "", kFileErrFormat},
    };
    qx::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qx::test::writeFile(dir.file("radio.dat"), c.text);
        // A 16-byte memory filled with 0x5A shows that a refused file leaves both size and
        // contents as they were.
        cmcEeprom memory(16);
        memory.fill(0x5A);
        EXPECT_EQ(loadRadioMemory(dir.file("radio.dat"), memory), c.code);
        EXPECT_EQ(memory.size(), 16);
        EXPECT_EQ(memory.GetByte(15), 0x5A);
    }
    // Bare line feeds as well as the CR LF the program writes, and no line
    // end after the last line.
    std::string lf;
    // Strips every CR, then the final character, so the last line has no line end.
    for (char ch : good)
        if (ch != '\r') lf += ch;
    qx::test::writeFile(dir.file("radio.dat"), lf.substr(0, lf.size() - 1));
    cmcEeprom memory;
    EXPECT_EQ(loadRadioMemory(dir.file("radio.dat"), memory), kFileOk);
}

TEST(LinePacer, TenBitsAByteOneDirectionAtATime) {
    using namespace std::chrono;
    LinePacer line(38400);
    // At 38400 baud and 10 bits a byte the line carries 3840 bytes a second. So 3840 bytes take 1
    // s, 384 take 100 ms and 96 take 25 ms, and chunk(4096) yields 38, a hundredth of that rate.
    EXPECT_EQ(line.wireTime(3840), seconds(1));
    EXPECT_EQ(line.chunk(4096), 38u);
    const LinePacer::Clock::time_point t0{seconds(100)};
    EXPECT_EQ(line.occupy(t0, 384), t0 + milliseconds(100));
    // Bytes handed over while the line is busy queue behind.
    EXPECT_EQ(line.occupy(t0 + milliseconds(50), 384), t0 + milliseconds(200));
    // Waiting bytes handed over a few ms after the line fell free still
    // follow back to back: a sender that wakes late must not stretch the
    // line. Bytes that were not there yet come after the pause.
    EXPECT_EQ(line.occupy(t0 + milliseconds(203), 384, true), t0 + milliseconds(300));
    EXPECT_EQ(line.occupy(t0 + milliseconds(305), 384), t0 + milliseconds(405));
    // An idle line starts at once.
    EXPECT_EQ(line.occupy(t0 + seconds(1), 96), t0 + seconds(1) + milliseconds(25));

    // A default pacer is inactive: occupy takes no time and chunk passes the whole request.
    LinePacer off;
    EXPECT_FALSE(off.active());
    EXPECT_EQ(off.occupy(t0, 1000), t0);
    EXPECT_EQ(off.chunk(4096), 4096u);
}

}  // namespace
}  // namespace qx::sim
