/*
 * Runs the make_factory tool and checks the Initial_*.dat files it writes, and the files shipped
 * in data/. One test requires a fresh run to match the shipped files byte for byte, one requires
 * the overlay to name each kind's file, a parameterised suite checks each variant's file, and two
 * tests run the tool on small descriptions to check how sections apply and how faults are
 * reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/FileCommands.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "image/ModelCheck.h"
#include "overlay/GTex.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

std::string fileName(ModelKind kind) {
    // For example, the Lmr kind gives Initial_Lmr.dat.
    return std::string("Initial_") + kindShortName(kind) + ".dat";
}
std::string shippedFile(ModelKind kind) {
    return std::string(QX_SOURCE_DIR "/data/") + fileName(kind);
}

// Block id -> record count, as the file's PTBL lists them.
std::map<int, int> ptblCounts(const cmcEeprom& image) {
    std::map<int, int> out;
    // The table's offset is the word at 0x0126 minus the word at 0x0114, plus 0x0200. The entry
    // count is the word at 0x0124, and each entry is 10 bytes, with the block id at +0 and the
    // record count at +4. A repeated id keeps the last count.
    const int table = image.GetWord(0x0126) - image.GetWord(0x0114) + 0x0200;
    for (int i = 0; i < image.GetWord(0x0124); ++i)
        out[image.GetWord(table + 10 * i)] = image.GetWord(table + 10 * i + 4);
    return out;
}

TEST(MakeFactory, RegeneratesTheShippedInitialFilesByteForByte) {
    test::TempDir dir;
    // The tool reads the descriptions in tools/factory and writes one file per kind into the
    // temporary directory.
    auto r = test::runProgram("make_factory", {QX_SOURCE_DIR "/tools/factory", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (ModelKind kind : allModelKinds())
        EXPECT_EQ(test::readFile(dir.file(fileName(kind))), test::readFile(shippedFile(kind)))
            << fileName(kind) << " is out of date: run make_factory tools/factory data";
}

TEST(MakeFactory, OverlayNamesTheInitialFileOfEveryKind) {
    cmcGTex overlay;
    ASSERT_TRUE(overlay.setFileSource(QX_SOURCE_DIR "/data/KT5513B.OVL"));
    for (ModelKind kind : allModelKinds()) {
        std::string name;
        ASSERT_TRUE(overlay.tryText("GI_App_InitialFile", numberOf(kind), name));
        EXPECT_EQ(name, fileName(kind));
    }
}

struct Variant {
    ModelKind kind;
    bool handHeld;
    std::uint8_t variantBits;  // byte 0x16E82
    std::set<int> ownBlocks;   // blocks beyond those of every variant
};

const std::set<int> kLtrBlocks = {40, 41, 42, 43, 45, 46};
const std::set<int> kP25Blocks = {48, 49};

// One row per model kind: five hand-held kinds and their five mobile counterparts. The LTR and P25
// kinds add their own blocks to the common list.
const Variant kVariants[] = {
    {ModelKind::Lmr, true, 0x00, {}},
    {ModelKind::LmrLtr, true, 0x01, kLtrBlocks},
    {ModelKind::LmrP25, true, 0x10, kP25Blocks},
    {ModelKind::Pmr, true, 0x40, {}},
    {ModelKind::PmrZ, true, 0x20, {}},
    {ModelKind::Lmr_Mob, false, 0x00, {}},
    {ModelKind::LmrLtr_Mob, false, 0x01, kLtrBlocks},
    {ModelKind::LmrP25_Mob, false, 0x10, kP25Blocks},
    {ModelKind::Pmr_Mob, false, 0x40, {}},
    {ModelKind::PmrZ_Mob, false, 0x20, {}},
};

class InitialFile : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        // Each test in the suite starts from the shipped file of its variant, opened as a clone
        // file.
        ASSERT_EQ(openCloneFile(shippedFile(GetParam().kind), image_, true), 0);
    }
    cmcEeprom image_;
};

TEST_P(InitialFile, IsAFactoryImageOfItsVariant) {
    const Variant& v = GetParam();
    EXPECT_TRUE(modelCheck(image_, true));
    // Bit 0x20 of byte 0x000C must be set exactly for the hand-held variants.
    EXPECT_EQ(bool(image_.GetByte(0x000C) & 0x20), v.handHeld);

    // Block 23 is carried by initial data files alone.
    std::set<int> expected = {2,  3,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                              30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 47};
    // For LmrLtr, for example, the expected list is the common one plus 40, 41, 42, 43, 45 and 46.
    expected.insert(v.ownBlocks.begin(), v.ownBlocks.end());
    const std::map<int, int> counts = ptblCounts(image_);
    std::set<int> listed;
    for (const auto& [id, n] : counts)
        listed.insert(id);
    EXPECT_EQ(listed, expected);
    // A new radio has no channels or repeaters, yet the blank record is stored.
    for (int id : {2, 3, 43, 45})
        if (expected.count(id)) {
            EXPECT_EQ(counts.at(id), 1) << "block " << id;
        }

    // expandTemplate changes the image it is given, so it works on a copy and image_ stays as the
    // file holds it.
    cmcEeprom expanded(image_);
    expandTemplate(expanded);
    EXPECT_EQ(expanded.GetByte(0x16E82), v.variantBits);
    EXPECT_EQ(expanded.GetByte(0x16E83), 0);
    // Kind detection is given its own copy of the unexpanded image.
    cmcEeprom detected(image_);
    EXPECT_EQ(detectKind(detected), v.kind);
}

TEST_P(InitialFile, ExpandsIntoBlankChannelsAndANewImageThatSaves) {
    const Variant& v = GetParam();
    expandTemplate(image_);
    // After expansion, each of the 128 bank words starting at 0x16D6C must be 0.
    for (int g = 0; g < 128; ++g)
        ASSERT_EQ(image_.GetWord(0x16D6C + 2 * g), 0) << "bank " << g;

    for (int slot : {0, 1, 300, 511}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        // Channel records are 30 bytes from 0x0FF80 and the other records are 22 bytes from
        // 0x140D0. For slot 300, a is 0x0FF80 + 9000 = 0x122A8 and b is 0x140D0 + 6600 = 0x15A98.
        const std::int32_t a = 0x0FF80 + 30 * slot, b = 0x140D0 + 22 * slot;
        EXPECT_EQ(image_.GetWord(a) & 0x7FFF, 0);  // receive frequency 0: not in use
        EXPECT_EQ(image_.GetWord(a + 2), 0);
        EXPECT_TRUE(image_.GetByte(a + 8) & 0x80);   // receive tone off
        EXPECT_TRUE(image_.GetByte(a + 10) & 0x80);  // transmit tone off
        EXPECT_TRUE(image_.GetByte(a + 12) & 0x20);  // name blank
        for (int i = 14; i < 26; ++i)
            EXPECT_EQ(image_.GetByte(a + i), ' ');
        // Each sampled 22-byte record must equal slot 0's, byte for byte.
        for (int i = 0; i < 22; ++i)
            EXPECT_EQ(image_.GetByte(b + i), image_.GetByte(0x140D0 + i));
        if (v.ownBlocks == kLtrBlocks) {
            EXPECT_EQ(image_.GetByte(0x208C0 + 6 * slot), 0);  // LTR receive group ID 0
        }
    }
    if (v.ownBlocks == kLtrBlocks) {  // the last repeater slot is blank too
        // Repeater records are 10 bytes from 0x1A4C0, so slot 2559 starts 25590 bytes in.
        EXPECT_EQ(image_.GetWord(0x1A4C0 + 10 * 2559) & 0x7FFF, 0);
    }

    // File New: the expanded image packs and passes the checks a saved file meets.
    EXPECT_FALSE(packImage(image_, v.kind, PackMode::File));
    EXPECT_TRUE(modelCheck(image_, true));
}

// The instances are named by the kind's short name, so a failure names its variant.
INSTANTIATE_TEST_SUITE_P(Variants, InitialFile, ::testing::ValuesIn(kVariants),
                         [](const auto& info) {
                             return std::string(kindShortName(info.param.kind));
                         });

TEST(MakeFactory, AppliesSectionsInOrderAndNamesRecordsByBlock) {
    test::TempDir dir;
    // a.txt sets 0x16D18 for all variants, overrides it in the mobile section, and names block 2's
    // records chA so that only the PmrZ family writes "CH" at +14 of every slot. b.txt sets bits
    // 4-5 of 0x16D19 for Lmr alone.
    test::writeFile(dir.file("a.txt"),
                    "0x16D18 = 77            # all variants\n"
                    "record chA = block 2\n"
                    "[mobile]\n"
                    "0x16D18 = 88\n"
                    "[family PmrZ]\n"
                    "chA[*]+14:text12 = \"CH\"\n");
    test::writeFile(dir.file("b.txt"), "[variant Lmr]\n0x16D19.4-5 = 3\n");
    struct Case {
        const char* variant;
        int tot;
        int bits;
        const char* name;
    } cases[] = {{"Lmr", 77, 0x30, ""}, {"PmrZ_Mob", 88, 0, "CH          "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const std::string out = dir.file(c.variant);
        // The tool writes Initial_<variant>.dat into the directory out, one per case.
        auto r = test::runProgram("make_factory", {"--variant", c.variant, dir.path(), out});
        ASSERT_EQ(r.status, 0) << r.err;
        cmcEeprom image;
        ASSERT_EQ(openCloneFile(out + "/Initial_" + c.variant + ".dat", image, true), 0);
        expandTemplate(image);
        EXPECT_EQ(image.GetByte(0x16D18), c.tot);
        EXPECT_EQ(image.GetByte(0x16D19), c.bits);
        std::string name;
        // Zero bytes are skipped, so an untouched name reads as empty, and "CH" comes back padded
        // with spaces to 12.
        for (int i = 0; i < 12; ++i)
            if (char ch = char(image.GetByte(0x0FF80 + 30 * 7 + 14 + i))) name += ch;
        EXPECT_EQ(name, c.name);
    }
}

TEST(MakeFactory, RefusesAFaultyDescriptionNamingTheLine) {
    const char* faults[] = {
        "0x16D18 = 256",                     // too large for a byte
        "0x2186C = 0",                       // beyond the image
        "record r = block 2\nr[*]+30 = 0",   // outside the 30-byte record
        "record r = block 2\nr[512]+0 = 0",  // only 512 slots
        "q[0]+0 = 0",                        // no such record table
        "0x16D18.6-8 = 1",                   // bits of a byte are 0-7
        "0x17FF0:text4 = \"ABCDE\"",         // text too long
        "[family Foo]",                      // no such family
        "0x16D18 5",                         // no '='
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        test::TempDir dir;
        test::writeFile(dir.file("d.txt"), std::string("# header\n") + fault + "\n");
        auto r = test::runProgram("make_factory", {dir.path(), dir.file("out")});
        EXPECT_EQ(r.status, 65);
        const int line = std::string(fault).find('\n') == std::string::npos ? 2 : 3;
        EXPECT_NE(r.err.find("d.txt:" + std::to_string(line) + ":"), std::string::npos) << r.err;
        // A refused description must leave no output behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
}

}  // namespace
}  // namespace qx
