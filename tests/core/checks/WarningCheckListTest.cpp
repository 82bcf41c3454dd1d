// The warning check list over crafted check lists, a fake item handler and a
// small model tree; and what its findings tell on a real document.
#include "checks/WarningCheckList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/EvMan.h"
#include "comm/ManualClock.h"
#include "core/overlay/OverlayFixture.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "overlay/ItemIds.h"
#include "sheets/CellChecker.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ModelTree.h"
#include "support/FakeChecker.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

using Strings = std::vector<std::string>;

using test::FakeChecker;

// Builds the descriptor that the bank branch template yields for bank b of a model variant. For
// example, bank(3) gives "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 3". The tests use it both as a key for
// checker answers and as the expected argument and finding text.
std::string bank(int b, const char* variant = "Lmr") {
    return std::string("[St_ChBank]GI_Sheet_Mch_") + variant + ",Bank " + std::to_string(b);
}

// A tree with the channel branch, a settings branch with a hidden child, and
// a second top-level node; then the given check list.
test::MemoryOverlay overlay(const Strings& checkList) {
    // Radio holds Memory and Settings, and Settings holds two children of its own. Folder and Leaf
    // name no sheet, so no finding can mark them. In the bank branch template, %s takes the
    // variant and %d the bank number, which is exactly what bank() reproduces.
    Strings lines = {
        "#GI_Tree_Main_BasicCell",
        "{}",
        "#GI_Tree_Main_Body",
        "+Radio{(%Flex0:GI_Sheet_Radio)}",
        " +Memory{(%Flex0:GI_Sheet_Memory_CH_Top)}",
        " +Settings{(%Flex0:[St_Common]GI_Sheet_Common)}",
        "  +User tones{(%Flex0:GI_Sheet_UserTone)}",
        "  +Id groups{(%Flex0:GI_Sheet_Msk_IdGroup)}",
        "+Extra{(%Flex0:GI_Sheet_Extra)}",
        " +Extra child{(%Flex0:GI_Sheet_ExtraChild)}",
        "+Folder",
        " +Leaf",
        "#",
        "#GI_Tree_Branch_Mch_BankOperation",
        "Bank selection{(%Flex0:GI_Sheet_BankOp)}",
        "Bank selection{(%Flex0:GI_Sheet_BankOp)}",
        "#GI_Tree_Branch_Mch_Bank",
        "{(%%Flex0:[St_ChBank]GI_Sheet_Mch_%s,Bank %d)}",
        "#GI_AppInd_ModelTree",
    };
    // One empty line for each model kind fills the model tree section, so the GI_WarningCheckList
    // header and the given entries follow it.
    for (int k = 0; k < kModelKindCount; ++k)
        lines.push_back("");
    lines.push_back("#GI_WarningCheckList");
    lines.insert(lines.end(), checkList.begin(), checkList.end());
    return test::MemoryOverlay(std::move(lines));
}

// Each entry names a check item, an optional record number in brackets and the sheet its finding
// marks. The empty line carries no item, and "#" ends the list, so the CL_Check_Common entry after
// it is never asked.
const Strings kList = {
    "{(%CL_Check_User_Tone_Encode:GI_Sheet_UserTone)}",
    "{(%CL_Check_Msk_OwnIdGroup[3]:GI_Sheet_Msk_IdGroup)}",
    "",
    "{(%CL_Check_SetMode:GI_Sheet_Extra)}",
    "#",
    "{(%CL_Check_Common:GI_Sheet_Never)}",
};

// Every node's mark, as "caption=E" or "caption=W"; unmarked nodes left out.
Strings marks(const ModelTree& tree) {
    // The order is the one forEach visits, and every expectation below depends on it, such as
    // Memory before B3 before Settings.
    Strings out;
    tree.forEach([&out](const ModelTreeNode& n) {
        if (n.mark != TreeMark::None)
            out.push_back(n.caption + (n.mark == TreeMark::Error ? "=E" : "=W"));
    });
    return out;
}

// Each test gets an overlay with the model tree and a check list, and a FakeChecker that logs
// every call and answers from its map. The checker gives nothing for unset keys, as the erased
// bank answer shows further down. The tree is built only when a test asks for it.
struct CheckList : ::testing::Test {
    explicit CheckList(const Strings& list = kList) : ovl(overlay(list)) {}

    CheckFindings collect(ModelKind kind = ModelKind::Lmr) {
        // Collects findings once, with no WarningCheckList involved, for the given variant.
        return collectFindings(ovl.texts, ovl.parser, checker, kind);
    }
    ModelTree& tree() {
        // Built once, on first use, for the Lmr variant. Bank nodes are captioned "B" plus the
        // bank number, which is where captions such as "B3" in the expectations come from.
        if (!tree_)
            tree_ = std::make_unique<ModelTree>(ovl.texts, ovl.parser, ModelKind::Lmr, false,
                                                [](int b) { return "B" + std::to_string(b); });
        return *tree_;
    }

    test::MemoryOverlay ovl;
    FakeChecker checker;
    std::unique_ptr<ModelTree> tree_;
};

// The first line starts with "#", so the list has no entries: the CL_Check_Common line is never
// read and only the kBanks bank checks run.
struct BankChecksOnly : CheckList {
    BankChecksOnly()
        : CheckList({"# nothing but the banks", "{(%CL_Check_Common:GI_Sheet_Radio)}"}) {}
};

TEST_F(BankChecksOnly, AListOpeningWithHashAsksOnlyTheBanks) {
    checker.answers[bank(9, "PmrZ_Mob")] = kCheckError;
    const CheckFindings f = collect(ModelKind::PmrZ_Mob);
    ASSERT_EQ(checker.calls.size(), std::size_t(kBanks));
    for (int b = 0; b < kBanks; ++b) {
        EXPECT_EQ(checker.calls[b].item, item::CL_Check_Mch);
        EXPECT_EQ(checker.calls[b].argument, bank(b, "PmrZ_Mob"));
        // Every bank check is a CL_Check_Mch call whose request index equals the bank number, and
        // the calls come in rising bank order.
        EXPECT_EQ(checker.calls[b].requestIndex, b);
    }
    EXPECT_EQ(f.errors, Strings{bank(9, "PmrZ_Mob")});
    EXPECT_TRUE(f.warnings.empty());
}

TEST_F(CheckList, ListEntriesThenBanksAnErrorOutranksAWarning) {
    checker.answers["GI_Sheet_UserTone"] = kCheckWarning;
    // Both bits set on one answer put the sheet in errors only, never in warnings as well.
    checker.answers["GI_Sheet_Msk_IdGroup"] = kCheckError | kCheckWarning;
    // Extra appears in neither list below, so these bits include neither kCheckError nor
    // kCheckWarning.
    checker.answers["GI_Sheet_Extra"] = 0x01 | 0x02 | 0x10;  // other answer bits mean nothing
    checker.answers[bank(0)] = kCheckWarning;
    checker.answers[bank(127)] = kCheckError;
    const CheckFindings f = collect();

    // The line without an item is no check; nothing after "#" is read.
    ASSERT_EQ(checker.calls.size(), 3u + kBanks);
    EXPECT_EQ(checker.calls[0].item, item::CL_Check_User_Tone_Encode);
    EXPECT_EQ(checker.calls[1].item, item::CL_Check_Msk_OwnIdGroup);
    EXPECT_EQ(checker.calls[1].requestIndex, 3) << "the entry's own record number";
    EXPECT_EQ(checker.calls[2].item, item::CL_Check_SetMode);
    EXPECT_EQ(checker.calls[3].argument, bank(0));
    // Findings keep the order of the calls: list entries first, then the banks from 0 upward.
    EXPECT_EQ(f.errors, (Strings{"GI_Sheet_Msk_IdGroup", bank(127)}));
    EXPECT_EQ(f.warnings, (Strings{"GI_Sheet_UserTone", bank(0)}));
}

TEST_F(CheckList, AnErrorAndAWarningOnOneBankShowTheErrorAlsoOnItsCollapsedParent) {
    // The bank check reports both; a list entry names the same sheet with a warning.
    checker.answers[bank(3)] = kCheckError | kCheckWarning;
    WarningCheckList checks(
        ovl.texts, ovl.parser, checker, [] { return ModelKind::Lmr; }, nullptr);
    // Attaching runs the checks at once and marks the tree, so the marks are already set on the
    // next line.
    checks.attachTree(&tree());
    // Memory is collapsed, so it shows the error of its child B3.
    EXPECT_EQ(marks(tree()), (Strings{"Memory=E", "B3=E"})) << "the expanded root takes nothing";

    // markTree takes errors first and warnings second. Bank 3 appears in both and stays E, and
    // Memory, already E, ignores B4's warning.
    markTree(tree(), {{bank(3)}, {bank(3), bank(4)}});
    EXPECT_EQ(marks(tree()), (Strings{"Memory=E", "B3=E", "B4=W"}))
        << "errors go over warnings, whatever the order found";
    checks.attachTree(nullptr);
}

TEST_F(CheckList, ExpandingOrCollapsingRunsTheChecksAgain) {
    checker.answers[bank(3)] = kCheckError;
    checker.answers["GI_Sheet_UserTone"] = kCheckWarning;
    WarningCheckList checks(
        ovl.texts, ovl.parser, checker, [] { return ModelKind::Lmr; }, nullptr);
    checks.attachTree(&tree());
    // Settings is collapsed, so the User tones warning also marks it. Radio is expanded, so it
    // stays clear.
    EXPECT_EQ(marks(tree()), (Strings{"Memory=E", "B3=E", "Settings=W", "User tones=W"}));

    const std::size_t before = checker.calls.size();
    ModelTreeNode& memory = *tree().findSheet("GI_Sheet_Memory_CH_Top");
    // Expanding reruns the attached checks, hence the extra calls. The now-expanded Memory loses
    // its mark while B3 keeps it.
    tree().setExpanded(memory, true);
    EXPECT_GT(checker.calls.size(), before);
    EXPECT_EQ(marks(tree()), (Strings{"B3=E", "Settings=W", "User tones=W"}));

    // The fault is mended, then the branch collapses again.
    checker.answers.erase(bank(3));
    ModelTreeNode& settings = *tree().findSheet("GI_Sheet_Common");
    // This run no longer finds the bank 3 error, and the now-expanded Settings drops the warning
    // of its child.
    tree().setExpanded(settings, true);
    EXPECT_EQ(marks(tree()), (Strings{"User tones=W"}));
    checker.answers[bank(3)] = kCheckError;
    // Collapsing reruns with the error restored, so Memory shows its child's error again.
    tree().setExpanded(memory, false);
    EXPECT_EQ(marks(tree()), (Strings{"Memory=E", "B3=E", "User tones=W"}));

    // Collapsing the root hides everything under it.
    tree().setExpanded(tree().roots()[0], false);
    EXPECT_EQ(marks(tree()), (Strings{"Radio=E", "Memory=E", "B3=E", "User tones=W"}));
    checks.attachTree(nullptr);
    // Once detached, expanding neither reruns nor clears, so the expanded Radio keeps its E.
    tree().setExpanded(tree().roots()[0], true);
    EXPECT_EQ(marks(tree()), (Strings{"Radio=E", "Memory=E", "B3=E", "User tones=W"}))
        << "a detached tree is left alone";
}

TEST_F(CheckList, DescriptorsMatchWhateverTheLetterCase) {
    // The first list holds errors and the second warnings. Bank 5 and the Id groups sheet match in
    // any letter case, and that error also marks the collapsed Settings. The upper-case Extra
    // child warning marks both Extra child and its collapsed parent Extra.
    markTree(tree(), {{"gi_sheet_msk_IDGROUP", "[st_chbank]gi_sheet_mch_LMR,bank 5"},
                      {"GI_SHEET_EXTRACHILD", "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 5 "}});
    EXPECT_EQ(marks(tree()), (Strings{"Memory=E", "B5=E", "Settings=E", "Id groups=E", "Extra=W",
                                      "Extra child=W"}))
        << "letter case is ignored, nothing else";
}

TEST_F(CheckList, EveryRunClearsTheMarksOfEveryTopLevelNode) {
    // The ExtraChild error marks that node and its collapsed parent Extra. The Radio warning marks
    // only Radio, the node whose sheet it names.
    markTree(tree(), {{"GI_Sheet_ExtraChild"}, {"GI_Sheet_Radio"}});
    EXPECT_EQ(marks(tree()), (Strings{"Radio=W", "Extra=E", "Extra child=E"}));
    // An empty set of findings must remove every mark left by the previous run.
    markTree(tree(), {});
    EXPECT_TRUE(marks(tree()).empty());
    // Folder and Leaf have no sheet, yet an empty sheet name still matches neither of them.
    markTree(tree(), {{""}, {""}});
    EXPECT_TRUE(marks(tree()).empty()) << "an entry without a sheet names no node";
}

TEST_F(CheckList, CountsAndNotificationsAfterEveryRun) {
    ManualClock clock;
    // Makes the manual clock the timer host, so anything scheduled waits until the clock is
    // advanced.
    TimerHostScope host{clock};
    cmcEvMan bus;
    std::vector<int> seen;
    auto listen = [](void* c, const BusMessage& m) {
        static_cast<std::vector<int>*>(c)->push_back(m.type());
    };
    bus.registerListener(listen, &seen);
    checker.answers["GI_Sheet_UserTone"] = kCheckWarning;
    // The bank answers are keyed with the LmrLtr variant, so they only match while the kind getter
    // returns LmrLtr.
    checker.answers[bank(1, "LmrLtr")] = kCheckError;
    checker.answers[bank(2, "LmrLtr")] = kCheckWarning;
    ModelKind kind = ModelKind::LmrLtr;
    WarningCheckList checks(
        ovl.texts, ovl.parser, checker, [&kind] { return kind; }, &bus);

    // Without a tree the checks still count: a write must not depend on a window.
    int errors = -1, warnings = -1;
    // Under LmrLtr the run finds one error (bank 1) and two warnings (UserTone and bank 2).
    checks.run(&errors, &warnings);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(warnings, 2);
    clock.advance(20);
    // The pair of messages shows up only after the clock moves, not during run itself.
    EXPECT_EQ(seen, (std::vector<int>{35, 31}));

    kind = ModelKind::Lmr;  // the bank checks follow the variant
    // Under Lmr the bank arguments no longer match the LmrLtr keys. Only the UserTone warning is
    // left: 0 errors and 1 warning.
    checks.run(&errors, &warnings);
    // A run without out-parameters still sends its pair, which is why three pairs appear below.
    checks.run();
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(warnings, 1);
    clock.advance(20);
    EXPECT_EQ(seen, (std::vector<int>{35, 31, 35, 31, 35, 31}));
    bus.unregisterListener(listen, &seen);
}

TEST_F(CheckList, EditsCheckOnceTheyPause) {
    ManualClock clock;
    TimerHostScope host{clock};
    WarningCheckList checks(
        ovl.texts, ovl.parser, checker, [] { return ModelKind::Lmr; }, nullptr);
    checks.attachTree(&tree());
    // Drops the calls made by attachTree's own run, so only the delayed run is counted.
    checker.calls.clear();
    checker.answers[bank(2)] = kCheckError;

    checks.runSoon();
    clock.advance(200);
    checks.runSoon();  // another edit: the wait starts again
    clock.advance(200);
    EXPECT_TRUE(checker.calls.empty());
    // 200 ms after the last runSoon was too early and 250 ms was enough, so the wait lies above
    // 200 ms and at most 250 ms.
    clock.advance(50);
    // Three list entries plus kBanks bank checks: exactly one full run.
    EXPECT_EQ(checker.calls.size(), 3u + kBanks);
    EXPECT_EQ(marks(tree()), (Strings{"Memory=E", "B2=E"}));
    clock.advance(1000);
    EXPECT_EQ(checker.calls.size(), 3u + kBanks) << "one run per pause";
    checks.attachTree(nullptr);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Asked for details, a finding names the cells behind its mark and says what
// the check asks for, in the overlay's words; the marks alone cost no more.
TEST(CheckDetails, AFindingNamesItsCellsAndWhy) {
    // A PmrZ document in which "4000" is typed into a temporary Killer cell of the address range
    // table. The cell must take the value.
    test::TestDocument t(ModelKind::PmrZ);
    Document& doc = t.doc;
    ASSERT_TRUE(
        typeIntoCell(doc.cells(),
                     CellRef::temporary(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Killer, 0),
                     "4000")
            .taken);
    // Without the details flag, the error is found but details stay empty.
    const CheckFindings plain = collectFindings(t.texts, doc.parser(), doc.checker(), doc.kind());
    EXPECT_EQ(plain.errors.size(), 1u);
    EXPECT_TRUE(plain.details.empty());
    // The trailing true asks for details: for each finding, its sheet, whether it is an error, and
    // the hits, meaning cells with a reason.
    const CheckFindings f = collectFindings(t.texts, doc.parser(), doc.checker(), doc.kind(), true);
    ASSERT_EQ(f.details.size(), 1u);
    EXPECT_TRUE(f.details[0].error);
    EXPECT_EQ(f.details[0].sheet, f.errors[0]);
    ASSERT_EQ(f.details[0].hits.size(), 1u);
    EXPECT_EQ(f.details[0].hits[0].cell.item, item::CL_Msk_AdrRange_Killer);
    // The reason is the overlay's own GI_Check_Why_MskKiller message, so the expectation follows
    // that text.
    EXPECT_EQ(f.details[0].hits[0].why, t.texts.message("GI_Check_Why_MskKiller"));
}

}  // namespace
}  // namespace qx
