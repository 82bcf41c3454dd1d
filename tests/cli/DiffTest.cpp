// qxr diff: two images compared by setting, with the exit status of diff
// and cmp, as a script over a folder of backups reads it.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace qx
