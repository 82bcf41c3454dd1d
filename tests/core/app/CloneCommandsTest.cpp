// The clone commands against the radio's side of the protocol, over a fake
// line and the manual clock: every exchange is deterministic.
#include "app/CloneCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "app/FileCommands.h"
#include "checks/WarningCheckList.h"
#include "comm/IdentityBlock.h"
#include "comm/ManualClock.h"
#include "common/Paths.h"
#include "core/overlay/OverlayFixture.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "items/CloneInfo.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "sim/RadioProtocol.h"
#include "support/CloneRun.h"
#include "support/FakeChecker.h"
#include "support/FakePort.h"
#include "support/FakeScreen.h"
#include "support/Images.h"
#include "support/TempDir.h"

namespace qx {
namespace {

// A new radio of `kind` with a channel in bank 0.
cmcEeprom radioMemory(ModelKind kind) {
    cmcEeprom image = test::factoryImage(kind);
    image.SetByte(0x16D6C + 1, 1);  // bank 0 holds one channel
    FieldAccess ch(image.bytes());
    ch.load(channelRecordKind(familyOf(kind)), 0);
    ch.setValue(FieldId::Mch_FreqR, 146520000);
    ch.setText(FieldId::Mch_Text, "CALLING");
    ch.store();
    EXPECT_FALSE(packImage(image, kind, PackMode::File));
    return image;
}

// How every failed operation ends: one error message, shown while the main
// window is still disabled, then only the progress window closing and the
// main window coming back. (A write asks its question before it starts.)
void expectEndedOnceWithOneMessage(const test::FakeScreen& screen) {
    EXPECT_EQ(std::count_if(screen.boxes.begin(), screen.boxes.end(),
                            [](const auto& b) { return b.icon == MsgIcon::Error; }),
              1);
    const auto box = std::find(screen.calls.rbegin(), screen.calls.rend(), "box");
    ASSERT_NE(box, screen.calls.rend());
    const auto lastSwitch = std::find_if(
        box, screen.calls.rend(), [](const std::string& c) { return c.rfind("main", 0) == 0; });
    ASSERT_NE(lastSwitch, screen.calls.rend());
    EXPECT_EQ(*lastSwitch, "main off") << "the message comes before the window is enabled";
    for (auto c = box.base(); c != screen.calls.end(); ++c)
        EXPECT_TRUE(*c == "progress" || *c == "progress end" || *c == "main on") << *c;
    EXPECT_EQ(screen.calls.back(), "main on");
    EXPECT_TRUE(screen.mainEnabled);
    EXPECT_FALSE(screen.progressShown);
}

class CloneCommandsTest : public ::testing::Test {
protected:
    CloneCommandsTest() {
        texts.setFileSource(QX_TEST_BIN_DIR "/KT5513B.OVL");
        clone.setPort("/dev/ttyUSB0");
        clone.setImageSize(place::kImageSize);
        line.onWrite = [this](test::FakeLine& l, const std::vector<std::uint8_t>& bytes) {
            radio.receive(bytes);
            l.feed(radio.transmitAll());
        };
    }

    int run(const std::function<bool(CloneCommands::Done)>& start) {
        return test::runClone(clock, clone, commands, start);
    }

    ManualClock clock;
    TimerHostScope host{clock};
    test::FakeLine line;
    test::FakeScreen screen;
    cmcGTex texts;
    ImageSet images{place::kImageSize};
    ModelController models{images, texts, screen};
    indCloneMan clone{texts, screen};
    CloneCommands commands{images, models, clone, texts, screen};
    sim::RadioProtocol radio{radioMemory(ModelKind::Lmr)};

    // The check list of the write gate: one overlay check and the bank checks,
    // answered by a stand-in for the item handler.
    static constexpr const char* kBank0 = "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0";
    test::MemoryOverlay checkOverlay{
        {"#GI_WarningCheckList", "{(%CL_Check_User_Tone_Encode:GI_Sheet_UserTone)}", "#"}};
    test::FakeChecker checker;
    WarningCheckList checks{checkOverlay.texts, checkOverlay.parser, checker,
                            [this] { return models.kind(); }, nullptr};
};

TEST_F(CloneCommandsTest, InformationKeepsTheIdentityBlock) {
    EXPECT_EQ(run([&](auto done) { return commands.cloneInformation(done); }), 0);
    ASSERT_EQ(commands.identityBlock().size(), 131u);
    EXPECT_EQ(commands.identityBlock()[0], 0x55);
    EXPECT_EQ(commands.identityBlock()[1], 0x13);
    EXPECT_EQ(commands.identityByte(0), 76);
    EXPECT_EQ(commands.identityByte(35), 5);
    EXPECT_TRUE(screen.boxes.empty());

    // The virtual radio and the program agree on where each part of the
    // identity lives: the window's texts come out as the radio meant them.
    struct Case {
        int item;
        const char* shown;
    };
    const Case cases[] = {
        {item::CL_CloneInfo_Model, "QX-R4410 LMR hand-held (export), keypad"},
        {item::CL_CloneInfo_Revision, "1.2"},
        {item::CL_CloneInfo_Comment1, "VIRTUAL RADIO"},
        {item::CL_CloneInfo_Comment2, "NO HARDWARE"},
        {item::CL_CloneInfo_Option, "Option unit 1(Rev:1.0:$1001)"},
        {item::CL_CloneInfo_OverVolt, ""},
        {item::CL_CloneInfo_Esn, "12340100482"},
        {item::CL_CloneInfo_CheckSum, "$5A3C"},
    };
    std::string shown;
    for (const Case& c : cases) {
        cloneInfoText(c.item, commands.identityBlock(), ModelKind::Lmr, texts, shown);
        EXPECT_EQ(shown, c.shown) << c.item;
    }
    EXPECT_EQ(serialNumberStored(commands.identityBlock()), "04D2010001E2");
}

TEST(CloneInformationTexts, OddIdentitiesShowWhatTheyHold) {
    cmcGTex texts;
    texts.setFileSource(QX_TEST_BIN_DIR "/KT5513B.OVL");
    std::string shown;
    // Before any identity read every cell is empty.
    cloneInfoText(item::CL_CloneInfo_CheckSum, {}, ModelKind::Lmr, texts, shown);
    EXPECT_EQ(shown, "");

    std::vector<std::uint8_t> block(identity::kBlockSize, 0);
    const auto at = [&](int identityByte) -> std::uint8_t& {
        return block[std::size_t(identity::kBlockHeader + identityByte)];
    };
    // A serial number that is not hexadecimal is shown as stored; control
    // codes in a comment never reach the cell.
    const std::string serial = "ABCDXY123456";
    std::copy(serial.begin(), serial.end(), &at(identity::kSerialNumber));
    at(identity::kComment1) = 'A';
    at(identity::kComment1 + 1) = 0x07;
    at(identity::kComment1 + 2) = 'B';
    at(identity::kBuild) = identity::kOverVoltageBit | 0x0F;
    at(identity::kOptionUnits) = 0x0A;  // units 2 and 4
    cloneInfoText(item::CL_CloneInfo_Esn, block, ModelKind::Lmr, texts, shown);
    EXPECT_EQ(shown, "ABCDXY123456");
    cloneInfoText(item::CL_CloneInfo_Comment1, block, ModelKind::Lmr, texts, shown);
    EXPECT_EQ(shown, "A B");
    cloneInfoText(item::CL_CloneInfo_OverVolt, block, ModelKind::Lmr, texts, shown);
    EXPECT_EQ(shown, "Over-voltage detected");
    cloneInfoText(item::CL_CloneInfo_Model, block, ModelKind::PmrZ_Mob, texts, shown);
    EXPECT_EQ(shown, "QX-R4410 PMR/Zeph mobile (special 2), full keypad");
    cloneInfoText(item::CL_CloneInfo_Option, block, ModelKind::Lmr, texts, shown);
    EXPECT_EQ(shown, "Option unit 2(Rev:?.?:$0000), Option unit 4(Rev:?.?:$0000)");
}

// The memory read is the radio's, no file's: the image is untitled, so that
// Save asks for a name instead of writing over the file open before.
TEST_F(CloneCommandsTest, ReadBringsTheRadiosMemory) {
    images.markLoaded("/fleet/edited.dat");
    images.main().SetByte(0x200, 0x77);
    EXPECT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    EXPECT_TRUE(images.untitled());
    // Named by its radio until saved, and known as that radio's programming.
    EXPECT_EQ(images.title().rfind("Radio 12340100482 (read ", 0), 0u) << images.title();
    EXPECT_EQ(images.origin().serial, "12340100482");
    const cmcEeprom& mem = radio.memory();
    EXPECT_EQ(0, std::memcmp(images.main().bytes(), mem.bytes(), size_t(radio.readEnd() + 1)));
    // The bytes as received stay apart from the image prepared for editing.
    EXPECT_EQ(
        0, std::memcmp(commands.receivedImage().bytes(), mem.bytes(), size_t(radio.readEnd() + 1)));
    EXPECT_EQ(models.kind(), ModelKind::Lmr);
    EXPECT_FALSE(images.isModified());
    FieldAccess ch(images.main().bytes());
    ch.load(RecordKind::LmrChannel, 0);
    EXPECT_EQ(ch.text(FieldId::Mch_Text), "CALLING     ");
}

TEST_F(CloneCommandsTest, FailedReadsLeaveTheImageAndSayWhy) {
    struct Case {
        sim::Fault fault;
        int code;
    } cases[] = {
        {sim::Fault::Silence, 5},        {sim::Fault::OtherModel, 11},
        {sim::Fault::NewerRevision, 14}, {sim::Fault::BadChecksum, 6},
        {sim::Fault::WrongEndCount, 7},  {sim::Fault::MissingData, 8},
        {sim::Fault::AddressOutside, 9}, {sim::Fault::LowerCaseDigits, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::faultName(c.fault)));
        radio.setFault(c.fault);
        images.markLoaded("/fleet/kept.dat");
        images.main().fill(0x5A);
        screen.boxes.clear();
        screen.calls.clear();
        EXPECT_EQ(run([&](auto done) { return commands.cloneRead(done); }), c.code);
        expectEndedOnceWithOneMessage(screen);
        EXPECT_EQ(images.main().GetByte(0x100), 0x5A);
        EXPECT_EQ(images.main().GetByte(0x1FF00), 0x5A);
        EXPECT_EQ(images.path(), "/fleet/kept.dat") << "a failed read leaves the file's name";
        ASSERT_EQ(screen.boxes.size(), 1u);
        EXPECT_EQ(screen.boxes[0].icon, MsgIcon::Error);
        EXPECT_EQ(screen.boxes[0].text.rfind(texts.text("GI_Mess_CloneErr_Head", c.code), 0), 0u);
    }
}

TEST_F(CloneCommandsTest, WriteAsksThenStoresThePreparedImage) {
    ASSERT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    FieldAccess ch(images.main().bytes());
    ch.load(RecordKind::LmrChannel, 0);
    ch.setText(FieldId::Mch_Text, "WRITTEN");
    ch.store();
    const cmcEeprom before = radio.memory();

    screen.answer(MsgAnswer::Cancel);
    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), -1);
    EXPECT_TRUE(radio.memory().equals(before)) << "nothing written after Cancel";

    screen.boxes.clear();
    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), 0);
    ASSERT_EQ(screen.boxes.size(), 2u);
    EXPECT_EQ(screen.boxes[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(screen.boxes[1].icon, MsgIcon::Information);
    cmcEeprom stored = radio.memory();
    unpackImage(stored, ModelKind::Lmr);
    ch.rebind(stored.bytes());
    ch.load(RecordKind::LmrChannel, 0);
    EXPECT_EQ(ch.text(FieldId::Mch_Text), "WRITTEN     ");
    EXPECT_EQ(std::memcmp(stored.bytes(), before.bytes(), 0x100), 0) << "the header stays";
}

// Cancel in the "Cloning" window stops at a safe point: a read leaves the
// image as it was; a write stops between frames and says how much of the new
// memory the radio holds.
TEST_F(CloneCommandsTest, CancelStopsAtASafePointAndSaysWhatTheRadioHolds) {
    auto runCancelled = [&](const std::function<bool(CloneCommands::Done)>& start) {
        std::optional<int> code;
        screen.boxes.clear();
        if (!start([&code](int c) { code = c; })) return -100;
        for (int t = 0; t < 600000 && !code && clone.driver().dataCount() < 4096; t += 10)
            clock.advance(10);
        EXPECT_FALSE(code) << "still under way";
        EXPECT_EQ(screen.progressTexts.at(0), "Cloning");
        screen.cancelButton();
        for (int t = 0; t < 600000 && !code; t += 10)
            clock.advance(10);
        return code.value_or(-200);
    };
    const cmcEeprom opened = images.main();
    EXPECT_EQ(runCancelled([&](auto done) { return commands.cloneRead(done); }),
              kCloneErrCancelled);
    EXPECT_TRUE(images.main().equals(opened));
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(screen.boxes[0].text, texts.text("GI_Mess_Clone_Cancelled", 0));
    EXPECT_TRUE(screen.mainEnabled);

    ASSERT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    screen.answer(MsgAnswer::Ok);
    EXPECT_EQ(runCancelled([&](auto done) { return commands.cloneWrite(done); }),
              kCloneErrCancelled);
    ASSERT_EQ(screen.boxes.size(), 2u) << "the question, then what the radio holds";
    const std::string& told = screen.boxes[1].text;
    EXPECT_NE(told.find("The write was cancelled after "), std::string::npos) << told;
    EXPECT_NE(told.find("Write it again"), std::string::npos) << told;
    EXPECT_NE(told.find(texts.text("GI_Mess_Clone_PartlyWritten", 1)), std::string::npos) << told;
    EXPECT_FALSE(screen.progressShown);
}

TEST_F(CloneCommandsTest, WriteRefusesWhatMustNotReachTheRadio) {
    ASSERT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    const cmcEeprom before = radio.memory();

    // A mobile radio on the line, a hand-held image in the program.
    sim::RadioIdentity mobile;
    mobile.handHeld = false;
    radio.setIdentity(mobile);
    screen.boxes.clear();
    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), kCloneErrModel);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].text, texts.message("GI_Mess_CloneErr2781_Head"));
    radio.setIdentity({});

    // An error in the check list, beside a warning.
    checker.answers[kBank0] = kCheckError;
    checker.answers["GI_Sheet_UserTone"] = kCheckWarning;
    commands.dataCheck = &checks;
    screen.boxes.clear();
    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), -100);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].text, texts.message("GI_Mess_DataError"));
    EXPECT_EQ(screen.boxes[0].caption, texts.text("GI_Sys_AppTitle"));
    EXPECT_EQ(screen.boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(checker.calls.size(), 1u + 128u);

    // No channel in use: said before any check runs.
    FieldAccess ch(images.main().bytes());
    ch.load(RecordKind::LmrChannel, 0);
    ch.setValue(FieldId::Mch_FreqR, 0);
    ch.store();
    checker.calls.clear();
    screen.boxes.clear();
    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), -100);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].text, texts.message("GI_AppMess_CloneErr_NoActualCh"));
    EXPECT_EQ(screen.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(checker.calls.empty());
    EXPECT_TRUE(radio.memory().equals(before));
}

TEST_F(CloneCommandsTest, WarningsAloneDoNotStopTheWrite) {
    ASSERT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    FieldAccess ch(images.main().bytes());
    ch.load(RecordKind::LmrChannel, 0);
    ch.setText(FieldId::Mch_Text, "WARNED");
    ch.store();
    checker.answers[kBank0] = kCheckWarning;
    checker.answers["GI_Sheet_UserTone"] = kCheckWarning;
    commands.dataCheck = &checks;

    screen.boxes.clear();
    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), 0);
    EXPECT_EQ(checker.calls.size(), 1u + 128u);
    ASSERT_EQ(screen.boxes.size(), 2u) << "the question and the success, nothing about warnings";
    EXPECT_EQ(screen.boxes[0].text, texts.message("GI_Mess_Confirm_CloneWrite"));
    cmcEeprom stored = radio.memory();
    unpackImage(stored, ModelKind::Lmr);
    ch.rebind(stored.bytes());
    ch.load(RecordKind::LmrChannel, 0);
    EXPECT_EQ(ch.text(FieldId::Mch_Text), "WARNED      ");
}

TEST_F(CloneCommandsTest, WriteFailuresEndWithTheirCodes) {
    ASSERT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    struct Case {
        sim::Fault fault;
        int code;
    } cases[] = {
        {sim::Fault::Refusal, 6}, {sim::Fault::NoReady, 5}, {sim::Fault::NotConfirmed, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::faultName(c.fault)));
        radio.setFault(c.fault);
        screen.calls.clear();
        screen.boxes.clear();
        EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), c.code);
        expectEndedOnceWithOneMessage(screen);
    }
}

// A write that stops once data have reached the radio, whatever stopped it,
// says the radio is partly written and what to do, as a cancelled one does;
// one refused before any data went says nothing of the kind.
TEST_F(CloneCommandsTest, AWriteThatStopsHalfWaySaysTheRadioIsPartlyWritten) {
    ASSERT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    const std::string advice = texts.text("GI_Mess_Clone_PartlyWritten", 1);
    ASSERT_NE(advice.find("Write it again, in full"), std::string::npos) << advice;
    struct Case {
        sim::Fault fault;
        std::int32_t address;
        int code;
        bool partly;
    } cases[] = {
        {sim::Fault::LineDropped, sim::kFaultHalfWay, kCloneErrTimeout, true},
        {sim::Fault::Refusal, sim::kFaultHalfWay, kCloneErrFrame, true},
        {sim::Fault::Refusal, 0, kCloneErrFrame, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::faultName(c.fault)) + "@" + std::to_string(c.address));
        radio.setFault(c.fault, c.address);
        screen.calls.clear();
        screen.boxes.clear();
        EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), c.code);
        expectEndedOnceWithOneMessage(screen);
        const std::string& told = screen.boxes.back().text;
        EXPECT_EQ(told.rfind(texts.text("GI_Mess_CloneErr_Head", c.code), 0), 0u) << told;
        EXPECT_EQ(told.find("The write stopped after ") != std::string::npos, c.partly) << told;
        EXPECT_EQ(told.find(advice) != std::string::npos, c.partly) << told;
    }
}

// Kept reads are named by the serial number as the clone information shows
// it; those named by its stored form before are still found, the newest of
// either form first.
TEST(KeptReads, AreFoundByEitherFormOfTheSerialNumber) {
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    readBackupPath(ModelKind::Lmr);  // makes the folder
    const std::string reads = userDataFolder() + "reads/";
    const std::string shown = reads + "2024-05-02_090000_Lmr_12340100482.dat";
    const std::string stored = reads + "2024-05-01_090000_Lmr_04D2010001E2.dat";
    test::writeFile(stored, "");
    test::writeFile(reads + "2024-06-01_090000_Lmr_12340100483.dat", "");
    EXPECT_EQ(CloneCommands::keptReadOf("12340100482"), stored) << "an older read still counts";
    test::writeFile(shown, "");
    EXPECT_EQ(CloneCommands::keptReadOf("12340100482"), shown);
    test::writeFile(reads + "2024-05-03_090000_PmrZ_04D2010001E2.dat", "");
    EXPECT_EQ(CloneCommands::keptReadOf("12340100482"),
              reads + "2024-05-03_090000_PmrZ_04D2010001E2.dat");
    EXPECT_EQ(CloneCommands::keptReadOf("1234010048"), "");
    ::unsetenv("XDG_DATA_HOME");
}

// A radio whose kept read holds another variant than the image: the write
// asks first, Cancel being the answer given beforehand, and writes only on
// "Write anyway". Once the program has written the radio, it knows what it
// holds and asks no more.
TEST_F(CloneCommandsTest, AWriteIntoAnotherVariantIsAskedAbout) {
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    ASSERT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    ASSERT_EQ(models.kind(), ModelKind::Lmr);

    // Another radio on the line, read before as the one-time backup names
    // it: by the stored form of its serial number.
    cmcEeprom pmrZ = radioMemory(ModelKind::PmrZ);
    const std::string kept = readBackupPath(ModelKind::PmrZ, "04D2010001E3");
    ASSERT_EQ(saveCloneFile(kept, pmrZ), kFileOk);
    radio.setMemory(pmrZ);
    sim::RadioIdentity other;
    other.serial = "04D2010001E3";
    radio.setIdentity(other);

    ASSERT_EQ(run([&](auto done) { return commands.cloneInformation(done); }), 0);
    EXPECT_EQ(commands.radioVariant(), ModelKind::PmrZ);
    EXPECT_EQ(commands.radioVariantSource(), "its read kept in " + fileNameOf(kept));
    std::string model;
    cloneInfoText(item::CL_CloneInfo_Model, commands.identityBlock(), commands.radioKind(), texts,
                  model);
    EXPECT_EQ(model.rfind("QX-R4410 PMR/Zeph hand-held", 0), 0u) << model;

    // The open image is of no radio's: only the variant is asked about.
    images.setOrigin({});
    screen.boxes.clear();
    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), -1);
    ASSERT_EQ(screen.questions.size(), 1u);
    const test::FakeScreen::Question& q = screen.questions.back();
    EXPECT_EQ(q.text, "This radio holds a PmrZ image (its read kept in " + fileNameOf(kept) +
                          "); write the Lmr image anyway?");
    EXPECT_EQ(q.buttons, (std::vector<std::string>{"Write anyway", "Cancel"}));
    EXPECT_EQ(q.buttons[std::size_t(q.defaultButton)], "Cancel");
    EXPECT_EQ(q.buttons[std::size_t(q.escapeButton)], "Cancel");
    EXPECT_TRUE(screen.boxes.empty()) << "nothing asked after Cancel";
    EXPECT_TRUE(radio.memory().equals(pmrZ));

    screen.choose("Write anyway");
    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), 0);
    EXPECT_EQ(screen.questions.size(), 2u) << "asked once, though the radio is identified twice";
    ASSERT_EQ(screen.boxes.size(), 2u) << "the confirmation, then the success";
    cmcEeprom stored = radio.memory();
    EXPECT_EQ(detectKind(stored), ModelKind::Lmr);

    EXPECT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), 0);
    EXPECT_EQ(screen.questions.size(), 2u) << "the program wrote it: it holds the image's variant";

    // Without a read of it, a radio is named by the open image's family and
    // the kind of set it says it is.
    sim::RadioIdentity mobile;
    mobile.serial = "04D2010001E4";
    mobile.handHeld = false;
    radio.setIdentity(mobile);
    ASSERT_EQ(run([&](auto done) { return commands.cloneInformation(done); }), 0);
    EXPECT_FALSE(commands.radioVariant());
    EXPECT_EQ(commands.radioKind(), ModelKind::Lmr_Mob);
    ::unsetenv("XDG_DATA_HOME");
}

// Each radio written leaves its own line, naming it and its port; without
// an archive there is no version to name.
TEST_F(CloneCommandsTest, EveryWriteLeavesALineNamingItsRadio) {
    ASSERT_EQ(run([&](auto done) { return commands.cloneRead(done); }), 0);
    images.setOrigin({});  // a template of no radio's
    std::vector<std::string> expected = {"Read 12340100482 (Lmr) on ttyUSB0"};
    for (const char* stored : {"04D2010001E3", "04D2010001E4", "04D2010001E5"}) {
        sim::RadioIdentity other;
        other.serial = stored;
        radio.setIdentity(other);
        ASSERT_EQ(run([&](auto done) { return commands.cloneWrite(done); }), 0) << stored;
        expected.push_back("Wrote " + serialNumberShownForm(stored) + " (Lmr) on ttyUSB0");
    }
    EXPECT_EQ(commands.linesTold(), expected);
    std::vector<std::string> logged;
    for (const LoggedMessage& m : screen.messages.entries())
        if (m.text.starts_with("Read ") || m.text.starts_with("Wrote ")) logged.push_back(m.text);
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(screen.status, expected.front()) << "a read is on the status line too";
}

TEST_F(CloneCommandsTest, APortThatCannotBeOpenedEndsLikeAnyFailure) {
    line.openResult = PortError::NotFound;
    EXPECT_EQ(run([&](auto done) { return commands.cloneRead(done); }), kCloneErrPort);
    expectEndedOnceWithOneMessage(screen);
}

TEST(CloneIdentity, UsedEndAndBandEdges) {
    std::vector<std::uint8_t> id(64, 0);
    const char* end = "3e2g";  // lower case reads as upper, a non-digit as 0
    std::memcpy(id.data() + 56, end, 4);
    EXPECT_EQ(identityReadEnd(id), 0x3E2F);
    EXPECT_EQ(identityReadEnd({}), 0x000F);

    struct Case {
        int byte34;
        double margin;
    } cases[] = {{0, 0.03}, {15, 0.03}, {16, 0.03}, {17, 0.02}, {32, 0.02}, {48, 0.02}};
    for (const Case& c : cases) {
        cmcEeprom image(place::kImageSize);
        FieldAccess fa(image.bytes());
        fa.load(RecordKind::TwoToneCode, 1);
        fa.setValue(FieldId::N2T_RxFreq_1st, 10000);
        fa.setValue(FieldId::N2T_RxFreq_2nd, 20000);
        fa.store();
        applyBandEdgeMargins(image, c.byte34);
        fa.load(RecordKind::TwoToneCode, 1);
        EXPECT_EQ(fa.value(FieldId::K13_DecLow1), std::int64_t(10000 * (1 - c.margin) + 0.5));
        EXPECT_EQ(fa.value(FieldId::K13_DecHigh2), std::int64_t(20000 * (1 + c.margin) + 0.5));
    }
}

}  // namespace
}  // namespace qx
