// qxr show, get, set, check and items: the sheets of real images through the
// item handler, as a script uses them.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/FileCommands.h"
#include "image/Banks.h"
#include "support/Images.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::runProgram;

using test::kSample;

using test::has;

// show prints a sheet aligned in columns by default or tab-separated with --tsv, and --tree lists
// every sheet with the key that selects it.
TEST(QxrSheets, ShowPrintsASheetAlignedOrTabSeparatedAndTheTree) {
    auto aligned = runProgram("qxr", {"show", kSample, "GI_Sheet_Common"});
    ASSERT_EQ(aligned.status, 0) << aligned.err;
    EXPECT_TRUE(has(aligned.out, "Time-out timer (s)")) << aligned.out;
    EXPECT_FALSE(has(aligned.out, "*Yet*"));
    EXPECT_FALSE(has(aligned.out, "error")) << "every list value has its caption";

    // A sheet may also be named with its bracketed group prefix, as the tree prints it.
    auto tsv = runProgram("qxr", {"show", kSample, "[St_Common]GI_Sheet_Common", "--tsv"});
    ASSERT_EQ(tsv.status, 0);
    EXPECT_TRUE(has(tsv.out, "Time-out timer (s)\t")) << tsv.out;

    auto tree = runProgram("qxr", {"show", kSample, "--tree"});
    ASSERT_EQ(tree.status, 0) << tree.err;
    // A tree row gives the indented caption, two spaces, then the key that show accepts.
    EXPECT_TRUE(has(tree.out, "  Common  [St_Common]GI_Sheet_Common\n")) << tree.out;
    // The caption counts banks from 1 while the key's suffix counts from 0, so the last bank reads
    // 128 with key "Bank 127".
    EXPECT_TRUE(has(tree.out, "    Bank 128  [St_ChBank]GI_Sheet_Mch_Lmr,Bank 127\n"))
        << "banks are counted from 1 where a person reads them";

    // A channel sheet shows the channels of its bank and the row for a new one.
    auto bank1 = runProgram("qxr", {"show", kSample, "GI_Sheet_Mch_Lmr", "--bank", "2", "--tsv"});
    ASSERT_EQ(bank1.status, 0) << bank1.err;
    // With --bank 2 the bank's first channel must be the row right after the caption line, so its
    // offset equals the position just past the first newline.
    EXPECT_EQ(bank1.out.find("2-  1\t"), bank1.out.find('\n') + 1) << bank1.out;
    EXPECT_TRUE(has(bank1.out, "MAINT 1"));
    EXPECT_FALSE(has(bank1.out, "DISPATCH")) << "the first bank's channels stay out";
    EXPECT_TRUE(has(bank1.out, "\nNew"));

    // An unknown sheet is a data error (65), while a missing sheet name or a bank outside 1 to 128
    // is a usage error (64).
    EXPECT_EQ(runProgram("qxr", {"show", kSample, "GI_Sheet_Nothing"}).status, 65);
    EXPECT_EQ(runProgram("qxr", {"show", kSample}).status, 64);
    for (const char* bank : {"0", "129"})
        EXPECT_EQ(runProgram("qxr", {"show", kSample, "GI_Sheet_Common", "--bank", bank}).status,
                  64);
}

TEST(QxrSheets, ShowGivesTheRepeatersOfTheSiteItIsAskedFor) {
    // An LTR image whose site 1 holds two repeaters.
    constexpr ModelKind kLtr = ModelKind::LmrLtr;
    cmcEeprom image = test::factoryImage(kLtr);
    // initial holds the unedited image, and both appendRepeaters and saveMainImage are given it
    // alongside the edited one.
    const cmcEeprom initial = image;
    banks::appendRepeaters(image, &initial, 1, 2);
    test::TempDir dir;
    const std::string file = dir.file("ltr.dat");
    ASSERT_EQ(saveMainImage(file, image, initial, kLtr), 0);

    // --bank counts from 1, so bank 2 is the site 1 that received the repeaters, and bank 1 is a
    // site left empty.
    auto site = runProgram("qxr", {"show", file, "GI_Sheet_RptSetWin", "--bank", "2", "--tsv"});
    ASSERT_EQ(site.status, 0) << site.err;
    // The first cell of each row: the repeater's number, or where a new one goes.
    const auto firstCells = [](const std::string& out) {
        std::vector<std::string> cells;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::string cell = line.substr(0, line.find('\t'));
            cell.erase(0, cell.find_first_not_of(' '));
            cells.push_back(cell);
        }
        return cells;
    };
    const std::vector<std::string> rows = firstCells(site.out);
    // Row 0 is the caption line, rows 1 and 2 the two repeaters, row 3 the New row and row 4 a row
    // whose first cell is empty.
    ASSERT_GE(rows.size(), 5U) << site.out;
    EXPECT_EQ(rows[1], "1") << site.out;
    EXPECT_EQ(rows[2], "2");
    EXPECT_EQ(rows[3], "New") << "the row a third repeater would take";
    EXPECT_EQ(rows[4], "");
    auto empty = runProgram("qxr", {"show", file, "GI_Sheet_RptSetWin", "--bank", "1", "--tsv"});
    // at(1) throws when the output has fewer than two lines, failing the test instead of reading
    // past the end.
    EXPECT_EQ(firstCells(empty.out).at(1), "New") << empty.out;
}

TEST(QxrSheets, SetTypesAsTheEditorAndSavesNothingWhenAnyTextIsRefused) {
    test::TempDir dir;
    const std::string out = dir.file("edited.dat");
    auto set = runProgram(
        "qxr", {"set", kSample, "comm_tot_timer=120", "CL_COMM_TOT_BEEP=off", "-o", out});
    ASSERT_EQ(set.status, 0) << set.err;
    auto get = runProgram("qxr", {"get", out, "CL_Comm_Tot_Timer", "Comm_Tot_Beep"});
    EXPECT_EQ(get.status, 0);
    // get prints numbers with three decimals and list values by their caption.
    EXPECT_EQ(get.out, "120.000\nOff\n");

    const std::string refusedOut = dir.file("refused.dat");
    auto refused = runProgram(
        "qxr", {"set", kSample, "comm_tot_timer=90", "comm_tot_beep=perhaps", "-o", refusedOut});
    // One refused value fails the whole run with status 65 and writes no file, though the other
    // assignment was valid.
    EXPECT_EQ(refused.status, 65);
    EXPECT_TRUE(has(refused.err, "qxr: Warning beep: refused \"perhaps\": it takes one of Off, On"))
        << refused.err;
    EXPECT_TRUE(has(refused.err, "nothing saved"));
    // verify exits 1 when it cannot open the file, which proves the output was never created.
    EXPECT_EQ(runProgram("qxr", {"verify", refusedOut}).status, 1) << "no file was written";

    auto unknown = runProgram("qxr", {"get", kSample, "no_such_item"});
    EXPECT_EQ(unknown.status, 65);
    EXPECT_TRUE(has(unknown.err, "'no_such_item' names no item"));
}

// A fleet script sets the same values again: what a cell holds, typed any way
// it reads, is taken and the file comes out byte for byte the same. A text no
// cell takes leaves no trace, also on the new row of an empty bank, and the
// refusal gives the true reason.
TEST(QxrSheets, SetIsIdempotentAndARefusedTextLeavesNoTrace) {
    test::TempDir dir;
    const std::string once = dir.file("once.dat"), twice = dir.file("twice.dat");
    // These assignments are applied once to the sample; the second run gives them again on the
    // result and must leave every byte unchanged.
    const std::vector<std::string> values = {
        "comm_tot_timer=180",  "mch_freqr@0=151.625",         "mch_freqt@0=<-",
        "CL_Comm_Tot_Reset=0", "mch_scan_zeph@4=1_3_5______", "mch_ctone_r@4=023N",
        "mch_rfpo@0=High",     "mch_text@0=DISPATCH"};
    std::vector<std::string> args = {"set", kSample};
    args.insert(args.end(), values.begin(), values.end());
    args.insert(args.end(), {"-o", once});
    ASSERT_EQ(runProgram("qxr", args).status, 0);
    // The second run first spells three values another way, with trailing zeros or Off for 0, then
    // repeats the original list.
    std::vector<std::string> again = {"set", once, "comm_tot_timer=180.000",
                                      "mch_freqr@0=151.625000", "CL_Comm_Tot_Reset=Off"};
    again.insert(again.end(), values.begin(), values.end());
    again.insert(again.end(), {"-o", twice});
    const auto second = runProgram("qxr", again);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(test::readFile(once), test::readFile(twice));

    // A channel added on its bank's new row, then named as its sheet numbers it.
    const std::string added = dir.file("added.dat");
    // "2-new" appends a channel on bank 2's new row; it becomes 2-3, so the next assignment in the
    // same run can already name it.
    ASSERT_EQ(runProgram("qxr", {"set", kSample, "mch_freqr@2-new=155.5", "mch_text@2-3=YARD", "-o",
                                 added})
                  .status,
              0);
    EXPECT_EQ(runProgram("qxr", {"get", added, "mch_freqr@2-3", "mch_text@2-3"}).out,
              "155.500000\nYARD\n");
    // Bank 2 now ends at channel 3, so 2-4 names no channel and get fails with 65.
    EXPECT_EQ(runProgram("qxr", {"get", added, "mch_text@2-4"}).status, 65);

    const std::string fresh = dir.file("new.dat"), after = dir.file("after.dat");
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "Lmr", "-o", fresh}).status, 0);
    // An empty text on the new row of a fresh image's bank is refused and must not add a channel.
    const auto empty = runProgram("qxr", {"set", fresh, "CL_Mch_FreqR@1-new=", "-o", after});
    EXPECT_EQ(empty.status, 65);
    EXPECT_TRUE(has(empty.err, "Rx (MHz), New: refused \"\": it takes a frequency")) << empty.err;
    const auto period = runProgram("qxr", {"set", fresh, "CL_2T_1st_Period=25.4", "-o", after});
    EXPECT_EQ(period.status, 65);
    EXPECT_TRUE(has(period.err, "not typed")) << period.err;
    // Neither refused run created after.dat.
    EXPECT_EQ(runProgram("qxr", {"verify", after}).status, 1) << "no file was written";
}

// A refusal names the cell as its sheet does and says what is wrong with the
// text; a value brought within bounds says what it became.
TEST(QxrSheets, SetNamesTheCellAsTheSheetAndSaysWhatIsWrong) {
    test::TempDir dir;
    const std::string out = dir.file("out.dat");
    // The cases are a frequency off the channel grid, a mistyped letter, a value above the range,
    // a negative value and a comma used as the decimal point.
    const struct {
        const char* assignment;
        const char* said;
    } cases[] = {
        {"mch_freqr@0=151.1234",
         "qxr: Rx (MHz), 1-  1: refused \"151.1234\": not on the 2.5 / "
         "3.125 kHz grid\n"},
        {"mch_freqr@1-2=15l.625",
         "qxr: Rx (MHz), 1-  2: refused \"15l.625\": 'l' is not a digit\n"},
        {"mch_freqr@0=999.123", "refused \"999.123\": above 799.99995 MHz\n"},
        {"comm_tot_timer=-5", "qxr: Time-out timer (s): refused \"-5\": a negative value\n"},
        {"comm_tot_timer=1,5", "refused \"1,5\": ',' is not a digit (the decimal point is '.')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        const auto set = runProgram("qxr", {"set", kSample, c.assignment, "-o", out});
        EXPECT_EQ(set.status, 65);
        EXPECT_TRUE(has(set.err, c.said)) << set.err;
        // Messages name the cell by its caption and row number, never by its CL_ key.
        EXPECT_FALSE(has(set.err, "CL_")) << "no internal key: " << set.err;
    }
    // None of the refused runs created out.dat.
    EXPECT_EQ(runProgram("qxr", {"verify", out}).status, 1) << "no file was written";
    // A value beyond the limit, even with a unit after it, is accepted and clamped to 255.000,
    // reported on standard error with status 0.
    const auto limited = runProgram("qxr", {"set", kSample, "comm_tot_timer=300 s", "-o", out});
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.err, "qxr: Time-out timer (s): \"300 s\" limited to 255.000\n");
}

// An item no sheet of the model places has no value to show or take, and a
// record no bank holds is no channel: get and set refuse both alike.
TEST(QxrSheets, GetAndSetRefuseWhatNoSheetShows) {
    test::TempDir dir;
    const std::string lmr = dir.file("lmr.dat"), pmrz = dir.file("pmrz.dat"),
                      out = dir.file("out.dat");
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "Lmr", "-o", lmr}).status, 0);
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "PmrZ", "-o", pmrz}).status, 0);
    // An item placed on no sheet of the variant is refused; a record no bank holds is refused too,
    // pointing to BANK-new on an empty image and giving the valid range 0 to 5 on the sample.
    const struct {
        const std::string& file;
        const char* cell;
        const char* said;
    } cases[] = {
        {lmr, "CL_Maker_mSFBW", "'CL_Maker_mSFBW' is on no sheet of this model variant"},
        {pmrz, "mch_msk_stn@0", "'mch_msk_stn' is on no sheet of this model variant"},
        {pmrz, "mch_msk_rxcno@0", "'mch_msk_rxcno' is on no sheet of this model variant"},
        {lmr, "mch_freqr@600",
         "'mch_freqr@600': no bank holds record 600; there is no channel yet (BANK-new adds one)"},
        {kSample, "mch_text@6",
         "'mch_text@6': no bank holds record 6; the channels are records 0 to 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const auto get = runProgram("qxr", {"get", c.file, c.cell});
        EXPECT_EQ(get.status, 65);
        EXPECT_EQ(get.out, "");
        EXPECT_TRUE(has(get.err, c.said)) << get.err;
        // set is given a value for the same cell and must fail with the same message as get.
        const auto set =
            runProgram("qxr", {"set", c.file, std::string(c.cell) + "=151.625", "-o", out});
        EXPECT_EQ(set.status, 65);
        EXPECT_TRUE(has(set.err, c.said)) << set.err;
    }
    EXPECT_EQ(runProgram("qxr", {"verify", out}).status, 1) << "no file was written";
}

// check exits 0 for a fresh image and 21 once an error is present.
TEST(QxrSheets, CheckTellsErrorsFromWarningsByItsStatus) {
    test::TempDir dir;
    const std::string clean = dir.file("clean.dat"), broken = dir.file("broken.dat");
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "PmrZ", "-o", clean}).status, 0);
    EXPECT_EQ(runProgram("qxr", {"check", clean}).status, 0);
    // The killer address must lie below the group address.
    ASSERT_EQ(runProgram("qxr", {"set", clean, "Msk_AdrRange_Killer=4000", "-o", broken}).status,
              0);
    auto check = runProgram("qxr", {"check", broken});
    EXPECT_EQ(check.status, 21);
    // A finding prints its severity, the sheet caption and the sheet's key, followed by indented
    // lines for its cells.
    EXPECT_TRUE(has(check.out, "error    Address range  ([St_Common]GI_Sheet_Msk_AdrRange)"))
        << check.out;
    // Each finding names its cell as the sheet does, and says why.
    EXPECT_TRUE(has(check.out, "         Killer address: The MSK killer address lies outside"))
        << check.out;
}

TEST(QxrSheets, ItemsNameTheSheetTheyAppearOn) {
    // items needs no image; --sheet keeps only the items shown on that sheet.
    auto items = runProgram("qxr", {"items", "--sheet", "GI_Sheet_Common"});
    ASSERT_EQ(items.status, 0) << items.err;
    std::istringstream lines(items.out);
    int n = 0;
    // n counts the lines, incremented in the loop header, and each line must end its entry with
    // the sheet key.
    for (std::string line; std::getline(lines, line); ++n)
        EXPECT_TRUE(has(line, " GI_Sheet_Common")) << line;
    EXPECT_GT(n, 20);
    // Items are listed by their full key, the CL_ prefix included.
    EXPECT_TRUE(has(items.out, "CL_Comm_Tot_Timer "));
}

}  // namespace
}  // namespace qx
