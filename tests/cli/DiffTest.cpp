// qxr diff: two images compared by setting, with the exit status of diff
// and cmp, as a script over a folder of backups reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/FileCommands.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "sim/VirtualRadio.h"
#include "support/OneChannelRadio.h"

#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::runProgram;

using test::kSample;

using test::has;

TEST(QxrDiff, NamesEachDifferenceBySheetRowAndColumnAndExitsAsDiffDoes) {
    test::TempDir dir;
    const std::string changed = dir.file("changed.dat");
    ASSERT_EQ(runProgram("qxr", {"set", kSample, "comm_tot_timer=120", "mch_text@2-1=YARD",
                                 "mch_freqr@2-new=155.5", "-o", changed})
                  .status,
              0);

    const auto same = runProgram("qxr", {"diff", kSample, kSample});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");

    const auto plain = runProgram("qxr", {"diff", kSample, changed});
    EXPECT_EQ(plain.status, 1) << plain.err;
    EXPECT_TRUE(has(plain.out,
                    "Common  ([St_Common]GI_Sheet_Common)\n"
                    "  Time-out timer (s): 180.000 -> 120.000\n"))
        << plain.out;
    // Banks counted from 1, as the tree and the rows count them.
    EXPECT_TRUE(has(plain.out,
                    "Bank 2  ([St_ChBank]GI_Sheet_Mch_Lmr)\n"
                    "  Name, 2-  1: MAINT 1 -> YARD\n"))
        << plain.out;
    EXPECT_FALSE(has(plain.out, "Bank 1)")) << plain.out;
    EXPECT_TRUE(has(plain.out, "  + 2-  3: ")) << plain.out;
    // Saving packs the EEPROM data anew: told, not hidden.
    EXPECT_TRUE(has(plain.out, "bytes no cell shows: ")) << plain.out;

    const auto tsv = runProgram("qxr", {"diff", kSample, changed, "--tsv"});
    EXPECT_EQ(tsv.status, 1);
    EXPECT_TRUE(has(tsv.out, "kind\tsheet\tdescriptor\tbank\trow\tcolumn\titem\tbefore\tafter\n"));
    EXPECT_TRUE(has(tsv.out,
                    "changed\tBank 2\t[St_ChBank]GI_Sheet_Mch_Lmr\t2\t2-  1\tName\t"
                    "CL_Mch_Text\tMAINT 1\tYARD\n"))
        << tsv.out;

    const auto json = runProgram("qxr", {"diff", kSample, changed, "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_TRUE(has(json.out, "{\"equal\": false, \"differences\": [")) << json.out;
    EXPECT_TRUE(has(json.out,
                    "\"item\": \"CL_Comm_Tot_Timer\", \"before\": \"180.000\", "
                    "\"after\": \"120.000\"}"))
        << json.out;
    EXPECT_TRUE(has(json.out, "\"descriptor\": \"[St_ChBank]GI_Sheet_Mch_Lmr\", \"bank\": 2"))
        << json.out;

    // One sheet alone: the other sheets' differences stay out.
    const auto common =
        runProgram("qxr", {"diff", kSample, changed, "--sheet", "GI_Sheet_Common", "--tsv"});
    EXPECT_EQ(common.status, 1);
    EXPECT_TRUE(has(common.out, "CL_Comm_Tot_Timer"));
    EXPECT_FALSE(has(common.out, "CL_Mch_Text")) << common.out;
}

TEST(QxrDiff, TroubleIsNeverReadAsADifference) {
    test::TempDir dir;
    const std::string pmr = dir.file("pmr.dat");
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "Pmr", "-o", pmr}).status, 0);
    const auto family = runProgram("qxr", {"diff", kSample, pmr});
    EXPECT_EQ(family.status, 65);
    EXPECT_TRUE(has(family.err, "model families")) << family.err;
    EXPECT_EQ(family.out, "");

    EXPECT_EQ(runProgram("qxr", {"diff", kSample, dir.file("missing.dat")}).status, 66);
    // A file that is no clone data file has a result code of its own; diff
    // ends as for any unreadable input.
    const std::string text = dir.file("notes.dat");
    test::writeFile(text, "not an image\n");
    EXPECT_EQ(runProgram("qxr", {"diff", text, kSample}).status, 66);
    EXPECT_EQ(runProgram("qxr", {"diff", kSample}).status, 64);
    EXPECT_EQ(runProgram("qxr", {"diff", kSample, kSample, "--tsv", "--json"}).status, 64);
    EXPECT_EQ(runProgram("qxr", {"diff", kSample, kSample, "--sheet", "GI_Sheet_Nothing"}).status,
              64);
}

// A radio read, and the image written into it from the desktop's copy of a
// read (zeros above the radio's used end): the radio's memory above it is
// unused and no write sends it, so neither qxr diff nor archive diff counts it
// as a difference; it is named as unused memory.
TEST(QxrRadioDiff, AReadAndTheImageWrittenFromItDifferOnlyInUnusedMemory) {
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    sim::VirtualRadio radio{test::oneChannelRadio("DISPATCH")};
    std::string error;
    ASSERT_TRUE(radio.start(&error)) << error;
    const std::string port = radio.devicePath(), read = dir.file("read.dat"),
                      held = dir.file("held.dat");
    ASSERT_EQ(runProgram("qxr", {"read", "--port", port, "-o", read, "--quiet"}).status, 0);
    cmcEeprom memory;
    ASSERT_EQ(openCloneFile(read, memory, false), 0);
    const std::int32_t end = usedEnd(memory);
    for (std::int32_t p = end + 1; p < place::kEepromSize; ++p)
        memory.SetByte(p, 0x00);
    ASSERT_EQ(saveCloneFile(held, memory), 0);
    ASSERT_EQ(runProgram("qxr", {"write", "--port", port, "--yes", "--quiet", held}).status, 0);
    ASSERT_EQ(runProgram("qxr", {"read", "--port", port, "-o", read, "--quiet"}).status, 0);

    const std::string unused =
        "unused memory, not written: " + std::to_string(place::kEepromSize - 1 - end) +
        " bytes in ";
    for (const auto& args :
         {std::vector<std::string>{"diff", held, read},
          std::vector<std::string>{"archive", "diff", "12340100482@2", "12340100482@3"}}) {
        const auto diff = runProgram("qxr", args);
        EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
        EXPECT_FALSE(has(diff.out, "bytes no cell shows")) << diff.out;
        EXPECT_TRUE(has(diff.out, unused)) << diff.out;
    }
    auto json = runProgram("qxr", {"diff", held, read, "--json"});
    EXPECT_TRUE(has(json.out, "\"equal\": true")) << json.out;
    EXPECT_TRUE(has(json.out, "\"unused\": {\"first\": " + std::to_string(end + 1))) << json.out;
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace qx
