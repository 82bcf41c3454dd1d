/*
 * Runs qxr layout on the shipped overlay and on an overlay each test writes for itself, then
 * checks the printed text and the exit status. The fixture writes a fresh overlay file in SetUp,
 * so every test starts from the same sections. It has a settings sheet K with a model directive
 * and a loop, a choice list L for Flex0, and a Bad sheet whose sections are empty. The failure
 * table checks that usage mistakes end with 64, an unreadable file with 66, and faults in the
 * named overlay or item with 65.
 */
#include <gtest/gtest.h>

#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::runProgram;

using test::has;

// With no --overlay, the layout is read from the overlay that ships with the program.
TEST(QxrLayout, MenuOfTheShippedOverlay) {
    auto r = runProgram("qxr", {"layout", "GI_PMenu_Edit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "outline GI_PMenu_Edit: 1 entries\n")) << r.out;
    EXPECT_TRUE(has(r.out, "+CT_PopupMenu.CL_PMenu_Edit[0]  <-  \"Edit...\"  arg \"Enter\"\n"))
        << r.out;
}

class QxrLayoutOverlay : public ::testing::Test {
protected:
    // K_Cells holds a header row, a row kept only by `Only_Pmr 1`, and a LoopFrom/LoopTo block.
    // L_Cells maps Flex0 values 1 and 0 to two cells, the second with an escape byte in its
    // caption. The Bad_* sections are empty so that reading them fails.
    void SetUp() override {
        test::writeFile(overlay,
                        "#GI_Sys_AppTitle\nTest\n"
                        "#K_Style\n(FixedRows=1)(TitleString=Settings)\n"
                        "#K_BasicCell\n{(Font=,,,-10,,,)}\n"
                        "#K_Cells\n"
                        "{^}Name|{(%CL_Mch_No)}No.\n"
                        ":(Only_Pmr 1)\n"
                        "{W(%CL_SetM_SqlLev)}pmr only\n"
                        ":(LoopFrom 3)\n"
                        "{S(%CT_Mch.CL_Mch_Text[4])}\\(@ch0)|{B}x\n"
                        ":(LoopTo)\n"
                        "#\n"
                        "#L_Cells\n"
                        "{(%Flex0[1])}On|{(%Flex0[0]:Off\x1b caption)}\n"
                        "#\n"
                        "#Bad_Style\n\n#Bad_BasicCell\n\n#Bad_Cells\n#\n"
                        "#End_Of_Ovl\n");
    }
    // dir must be declared before overlay, because overlay's initializer calls dir.file.
    test::TempDir dir;
    const std::string overlay = dir.file("test.ovl");
};

TEST_F(QxrLayoutOverlay, SettingsSheetFollowsTheModel) {
    // The `[St_Common]` prefix marks K as a settings sheet, and the model defaults to Lmr, so the
    // Only_Pmr row is dropped.
    auto lmr = runProgram("qxr", {"layout", "[St_Common]K", "--overlay", overlay});
    ASSERT_EQ(lmr.status, 0) << lmr.err;
    const std::string& o = lmr.out;
    EXPECT_TRUE(has(o, "sheet K (settings sheet, model Lmr)\n")) << o;
    // Lmr gets 4 rows where the Pmr_Mob run below gets 5; the difference is the pmr-only row.
    EXPECT_TRUE(has(o, "grid: 4 rows, 2 columns; fixed 0 columns, 1 rows; multi-select none\n"))
        << o;
    EXPECT_TRUE(has(o, "title: \"Settings\", height 20\n")) << o;
    EXPECT_TRUE(has(o,
                    "row 0: line 0, height 1\n  col 0: -  ^~  \"Name\"\n"
                    "  col 1: CL_Mch_No[0]  <~  \"No.\"\n"))
        << o;
    EXPECT_TRUE(has(o,
                    "row 3: line 4, height 1\n  col 0: CT_Mch.CL_Mch_Text[6]  <~S  \"0\"\n"
                    "  col 1: -[2]  <~B  \"x\"\n"))  // copies step every index
        << o;
    EXPECT_FALSE(has(o, "pmr only"));

    // The same sheet with `,rest` and model Pmr_Mob keeps the Only_Pmr row, which adds a fifth
    // grid row.
    auto pmr = runProgram(
        "qxr", {"layout", "[St_Common]K,rest", "--model", "Pmr_Mob", "--overlay", overlay});
    ASSERT_EQ(pmr.status, 0) << pmr.err;
    EXPECT_TRUE(has(pmr.out, "grid: 5 rows")) << pmr.out;
    EXPECT_TRUE(has(pmr.out, "\"pmr only\"")) << pmr.out;
    EXPECT_TRUE(has(pmr.out, "column widths: 48 1\n")) << pmr.out;

    // A plain sheet knows no settings directives.
    auto plain = runProgram("qxr", {"layout", "K", "--overlay", overlay});
    // Without the settings prefix the directive is not applied, so the pmr-only row stays even for
    // Lmr.
    EXPECT_TRUE(has(plain.out, "(plain sheet, model Lmr)")) << plain.out;
    EXPECT_TRUE(has(plain.out, "\"pmr only\"")) << plain.out;
}

TEST_F(QxrLayoutOverlay, ChoicesOfAnItem) {
    // --item turns the output into the item's choices: each value comes from the index in
    // `%Flex0[n]` and is paired with its cell.
    auto r = runProgram("qxr", {"layout", "L", "--item", "Flex0", "--overlay", overlay});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so any extra line fails the test. The caption after ':' in the
    // second cell keeps its escape byte, printed as \x1B.
    EXPECT_EQ(r.out,
              "list L for Flex0: 1 rows, 2 columns, 2 choices\n"
              "  value 1  row 0  col 0  \"On\"\n"
              "  value 0  row 0  col 1  \"Off\\x1B caption\"\n");  // escaped for the terminal
}

// Each case gives the arguments, the exit status expected, and text the error output must contain.
TEST_F(QxrLayoutOverlay, Failures) {
    struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"layout"}, 64, "usage: qxr layout"},
        {{"layout", "K", "--model", "Nope"}, 64, "usage: qxr layout"},
        {{"layout", "K", "--overlay"}, 64, "usage: qxr layout"},
        {{"layout", "K", "--overlay", dir.file("missing.ovl")},
         66,
         "cannot read the overlay file " + dir.file("missing.ovl") + ": No such file"},
        {{"layout", "Nothing", "--overlay", overlay},
         65,
         "no section Nothing_Cells or Nothing_Body"},
        // What is wrong with the file the user names is not the program's fault.
        {{"layout", "Bad", "--overlay", overlay}, 65, "test.ovl: Illegal Cell assign"},
        {{"layout", "Nothing", "--item", "Flex0", "--overlay", overlay},
         65,
         "no section Nothing_Cells"},
        // A misspelt item is named, with where the names are, as get and set do.
        {{"layout", "L", "--item", "CL_Nope", "--overlay", overlay},
         65,
         "qxr layout: 'CL_Nope' names no item (qxr items lists them)"},
        {{"layout", "GI_Sheet_Sel_Misc_OnOff_I", "--item", "CL_Bogus"},
         65,
         "'CL_Bogus' names no item (qxr items lists them)"},
    };
    for (const auto& c : cases) {
        auto r = runProgram("qxr", c.args);
        // The last argument identifies the failing case in the message.
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
    }
}

}  // namespace
}  // namespace qx
