// qxr find and qxr set on a range of records: the desktop's Find and Set
// selected for scripts, through the same core functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::has;
using test::runProgram;

using test::kSample;

// The sample image is searched for a frequency, a name typed in another case, the same name as
// JSON, a text no cell shows, and two malformed calls; each text line gives the sheet, the cell's
// label, the shown value and its address.
TEST(QxrFind, ListsEveryCellShowingTheTextWithItsSheetNameAndAddress) {
    const auto rx = runProgram("qxr", {"find", kSample, "462.55"});
    ASSERT_EQ(rx.status, 0) << rx.err;
    // Labels count places from 1 and addresses count records from 0: record @1 shows as "1-  2"
    // and @3 as "1-  4", so a bank holds records 0 to 3.
    EXPECT_TRUE(has(rx.out, "Bank 1  Rx (MHz), 1-  2  462.550000  CL_Mch_FreqR@1\n")) << rx.out;
    EXPECT_TRUE(has(rx.out, "Bank 1  Rx (MHz), 1-  3  462.550000  CL_Mch_FreqR@2\n")) << rx.out;
    // "Rx (MHz)" is 8 characters and ", " 2 more, so the first "1-  2" must sit straight after the
    // first label: record 1's match is listed before record 2's.
    EXPECT_EQ(rx.out.find("1-  2"), rx.out.find("Rx (MHz)") + 10) << "in the order of the sheet";

    const auto name = runProgram("qxr", {"find", kSample, "Weather"});
    ASSERT_EQ(name.status, 0);
    // "Weather" finds the stored WEATHER, so matching ignores case while the line shows the cell's
    // own text.
    EXPECT_TRUE(has(name.out, "Name, 1-  4  WEATHER")) << name.out;

    const auto json = runProgram("qxr", {"find", kSample, "weather", "--json"});
    ASSERT_EQ(json.status, 0);
    EXPECT_TRUE(has(json.out, "\"sheet\": \"[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0\"")) << json.out;
    EXPECT_TRUE(has(json.out, "\"bank\": 1")) << json.out;
    EXPECT_TRUE(has(json.out, "\"cell\": \"Name, 1-  4\"")) << json.out;
    EXPECT_TRUE(has(json.out, "\"address\": \"CL_Mch_Text@3\"")) << json.out;

    // A search without a match still ends with 0, leaving standard output empty and saying so on
    // standard error; a blank text or no text at all ends with 64.
    const auto none = runProgram("qxr", {"find", kSample, "no such text"});
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.out.empty());
    EXPECT_TRUE(has(none.err, "no cell shows \"no such text\"")) << none.err;
    EXPECT_EQ(runProgram("qxr", {"find", kSample, " "}).status, 64);
    EXPECT_EQ(runProgram("qxr", {"find", kSample}).status, 64);
}

TEST(QxrSetRange, EveryRecordOfTheRangeTakesTheTextOrNothingIsSaved) {
    test::TempDir dir;
    const std::string out = dir.file("out.dat");
    const auto set = runProgram(
        "qxr", {"set", kSample, "mch_freqr@1-1..1-3=155.5", "mch_rfpo@2..3=High", "-o", out});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(has(set.err, "mch_freqr@1-1..1-3: 3 cells taken, 0 refused")) << set.err;
    const auto got = runProgram(
        "qxr", {"get", out, "mch_freqr@1-1", "mch_freqr@1-2", "mch_freqr@1-3", "mch_freqr@1-4"});
    // Both ends of the range are included, and the range stops there: place 1-4 keeps its
    // 162.550000.
    EXPECT_EQ(got.out, "155.500000\n155.500000\n155.500000\n162.550000\n");
    // The sample holds Low in records 2 to 4, so the change shows only in the output file.
    EXPECT_EQ(runProgram("qxr", {"get", kSample, "mch_rfpo@2", "mch_rfpo@3", "mch_rfpo@4"}).out,
              "Low\nLow\nLow\n");
    EXPECT_EQ(runProgram("qxr", {"get", out, "mch_rfpo@2", "mch_rfpo@3", "mch_rfpo@4"}).out,
              "High\nHigh\nLow\n")
        << "records 2 and 3 by their slots; the next, in the second bank, as it was";

    // A value some cells refuse: each is named, and nothing is saved.
    const std::string refusedOut = dir.file("refused.dat");
    // Each Rx tone cell refuses the text: the run ends with 65, every refusing cell is named, and
    // the -o file is never created.
    const auto refused =
        runProgram("qxr", {"set", kSample, "mch_ctone_r@1-1..1-4=banana", "-o", refusedOut});
    EXPECT_EQ(refused.status, 65);
    EXPECT_TRUE(has(refused.err, "Rx tone, 1-  1: \"banana\" refused: it takes")) << refused.err;
    EXPECT_TRUE(has(refused.err, "Rx tone, 1-  4: \"banana\" refused")) << refused.err;
    EXPECT_TRUE(has(refused.err, "0 cells taken, 4 refused")) << refused.err;
    EXPECT_TRUE(has(refused.err, "nothing saved"));
    EXPECT_FALSE(std::filesystem::exists(refusedOut));

    // Ranges that name no cells of one bank.
    const struct {
        const char* spec;
        const char* said;
    } wrong[] = {
        {"mch_freqr@1-1..2-1=150", "within one bank"},
        {"mch_freqr@1-1..1-new=150", "BANK-new"},
        {"mch_freqr@1-1..1-9=150", "the place after '-' is a number from 1 to 4"},
        {"mch_freqr@0..200=150", "no bank holds record 200"},
        {"nothing@0..2=1", "names no item"},
    };
    // One bad spec per run: a range crossing banks, "new" as an end, a place outside 1 to 4, a
    // record beyond every bank, and an unknown item each end with 65 and their message.
    for (const auto& w : wrong) {
        const auto r = runProgram("qxr", {"set", kSample, w.spec, "-o", refusedOut});
        EXPECT_EQ(r.status, 65) << w.spec;
        EXPECT_TRUE(has(r.err, w.said)) << w.spec << ": " << r.err;
    }
}

}  // namespace
}  // namespace qx
