// The model tree from a small overlay: pruning by variant and maker mode, the
// channel branch of bank nodes, their names and icons.
#include "sheets/ModelTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/EvMan.h"
#include "comm/ManualClock.h"
#include "core/overlay/OverlayFixture.h"
#include "image/Banks.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {
namespace {

using Strings = std::vector<std::string>;

// Leading spaces set each node's depth, and Flag0 to Flag7 mark nodes that variant or maker mode
// may prune. The GI_AppInd_ModelTree entries supply the name appended to the root caption for each
// variant, as the cases below show.
test::MemoryOverlay treeOverlay() {
    return test::MemoryOverlay({
        "#GI_Tree_Main_BasicCell",
        "{(ImageIndex=1)}",
        "#GI_Tree_Main_Body",
        "+Radio{(%Flex0:[St_Common]GI_Sheet_Common)(ImageIndex=0)}",
        " +Memory{(%Flex0:GI_Sheet_Memory_CH_Top)}",
        "  +Old branch{(%Flex0:GI_Sheet_Old)}",
        " +Tones{(%Flex0:GI_Sheet_UserTone)}",
        "  +Maker tones{(%Flex0:GI_Sheet_MakerTone)(Flag0=1)}",
        " +LMR only{(%Flex0:GI_Sheet_Lmr)(Flag1=1)}",
        " +PMR only{(%Flex0:GI_Sheet_Pmr)(Flag2=1)}",
        " +Zeph{(%Flex0:GI_Sheet_Msk)(Flag3=1)}",
        "  +Id groups{(%Flex0:GI_Sheet_Msk_IdGroup)}",
        " +P25{(%Flex0:GI_Sheet_Nac)(Flag4=1)}",
        " +LTR{(%Flex0:GI_Sheet_Ltr)(Flag5=1)}",
        " +Not P25{(%Flex0:GI_Sheet_Conv)(Flag6=1)}",
        " +Kept{(%Flex0:GI_Sheet_Kept)(Flag7=1)}",
        "#",
        "#GI_Tree_Branch_Mch_BankOperation",
        "Bank selection{(%Flex0:GI_Sheet_BankOp)(ImageIndex=2)}",
        "LTR bank selection{(%Flex0:GI_Sheet_BankOpLtr)(ImageIndex=3)}",
        "#GI_Tree_Branch_Mch_Bank",
        "{(%%Flex0:[St_ChBank]GI_Sheet_Mch_%s,Bank %d)(ImageIndex=4)}",
        "#GI_AppInd_ModelTree",
        " LMR",
        " LMR LTR",
        " LMR P25",
        " PMR",
        " PMR Zeph",
        " LMR mobile",
        " LMR LTR mobile",
        " LMR P25 mobile",
        " PMR mobile",
        " PMR Zeph mobile",
    });
}

// Bank-name callback that gives "B" followed by the bank index, so named captions are easy to tell
// apart.
std::string bankName(int bank) {
    return "B" + std::to_string(bank);
}

// Captions by depth, leaving out the bank branch.
Strings outline(const ModelTree& tree) {
    Strings out;
    tree.forEach([&out](const ModelTreeNode& n) {
        // Skips the memory node's children so its 129 bank-branch nodes do not crowd the outline;
        // the memory node itself stays.
        if (n.parent && n.parent->sheet.key == "GI_Sheet_Memory_CH_Top") return;
        // Depth is the number of ancestors and becomes that many leading dots.
        int depth = 0;
        for (const ModelTreeNode* p = n.parent; p; p = p->parent)
            ++depth;
        out.push_back(std::string(std::size_t(depth), '.') + n.caption);
    });
    return out;
}

// Each case builds a fresh overlay and tree. Flag0 nodes appear only in maker mode, and "Old
// branch" never appears because the memory node's own children are replaced.
TEST(ModelTree, PrunedByVariantAndMakerMode) {
    struct Case {
        ModelKind kind;
        bool maker;
        Strings nodes;
    } cases[] = {
        {ModelKind::Lmr,
         false,
         {"Radio LMR", ".Memory", ".Tones", ".LMR only", ".Not P25", ".Kept"}},
        {ModelKind::LmrLtr_Mob,
         false,
         {"Radio LMR LTR mobile", ".Memory", ".Tones", ".LMR only", ".LTR", ".Not P25", ".Kept"}},
        {ModelKind::LmrP25,
         true,
         {"Radio LMR P25", ".Memory", ".Tones", "..Maker tones", ".LMR only", ".P25", ".Kept"}},
        {ModelKind::Pmr_Mob,
         false,
         {"Radio PMR mobile", ".Memory", ".Tones", ".PMR only", ".Not P25", ".Kept"}},
        // Flags 1, 4 and 5 go; 2, 3 and 6 stay.
        {ModelKind::PmrZ,
         true,
         {"Radio PMR Zeph", ".Memory", ".Tones", "..Maker tones", ".PMR only", ".Zeph",
          "..Id groups", ".Not P25", ".Kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kindShortName(c.kind)) + (c.maker ? " maker" : ""));
        test::MemoryOverlay ovl = treeOverlay();
        const ModelTree tree(ovl.texts, ovl.parser, c.kind, c.maker, bankName);
        EXPECT_EQ(outline(tree), c.nodes);
    }
}

// The memory node holds one bank-selection node followed by 128 bank nodes, so bank b sits at
// index b + 1. The total is the six other Lmr_Mob nodes plus these 129.
TEST(ModelTree, ChannelBranchHoldsOneNodePerBank) {
    test::MemoryOverlay ovl = treeOverlay();
    ModelTree tree(ovl.texts, ovl.parser, ModelKind::Lmr_Mob, false, bankName);
    // A lowercase key still finds the node, so the sheet lookup ignores case.
    ModelTreeNode* memory = tree.findSheet("gi_sheet_memory_ch_top");
    ASSERT_TRUE(memory);
    ASSERT_EQ(memory->children.size(), 129u) << "the overlay's own children are replaced";
    EXPECT_EQ(memory->children[0].caption, "Bank selection");
    EXPECT_EQ(memory->children[0].imageIndex, 2);
    const ModelTreeNode& b7 = memory->children[8];
    EXPECT_EQ(b7.caption, "B7");
    // The template's %s takes the variant short name and %d the zero-based bank; the fallback
    // caption further down counts from one instead.
    EXPECT_EQ(b7.cell.argument, "[St_ChBank]GI_Sheet_Mch_Lmr_Mob,Bank 7");
    EXPECT_EQ(b7.sheet.sheetKind(), SheetKind::Channel);
    EXPECT_EQ(b7.bank(), 7);
    EXPECT_EQ(b7.imageIndex, 4);
    EXPECT_EQ(b7.parent, memory);
    EXPECT_EQ(memory->children[128].bank(), 127);
    EXPECT_EQ(tree.findBank(127), &memory->children[128]);
    EXPECT_EQ(tree.nodeCount(), 6 + 129);

    // Only the root starts expanded; the root's item keeps its own picture.
    EXPECT_TRUE(tree.roots()[0].expanded);
    EXPECT_FALSE(memory->expanded);
    EXPECT_EQ(tree.roots()[0].imageIndex, 0);
    EXPECT_EQ(tree.findSheet("GI_Sheet_UserTone")->imageIndex, 1) << "from the section defaults";

    test::MemoryOverlay ltr = treeOverlay();
    // No names callback is given, and the LTR variant selects the LTR bank-selection entry.
    ModelTree ltrTree(ltr.texts, ltr.parser, ModelKind::LmrLtr, false);
    const ModelTreeNode* op = &ltrTree.findSheet("GI_Sheet_Memory_CH_Top")->children[0];
    EXPECT_EQ(op->caption, "LTR bank selection");
    EXPECT_EQ(ltrTree.findBank(3)->caption, "Bank 4")
        << "no names given: the number the bank's rows count it by";
}

TEST(ModelTree, BankNodesFollowTheBus) {
    ManualClock clock;
    TimerHostScope host{clock};
    cmcEvMan bus;
    test::MemoryOverlay ovl = treeOverlay();
    // Per-bank names, all empty at first; the callback reads them when the tree asks.
    Strings names(kBanks, "");
    ModelTree tree(ovl.texts, ovl.parser, ModelKind::Lmr, false, [&](int b) { return names[b]; });

    std::vector<std::uint8_t> image(place::kImageSize, 0);
    struct Listener {
        ModelTree* tree;
        std::uint8_t* image;
        static void call(void* c, const BusMessage& m) {
            auto* l = static_cast<Listener*>(c);
            l->tree->handleMessage(m, l->image);
        }
    } listener{&tree, image.data()};
    bus.registerListener(&Listener::call, &listener);

    // A type-36 text message sets bank 5's caption directly. A type-37 message makes the tree
    // re-read bank 6's name from the callback.
    bus.sendText(36, 5, 0, "Marina");
    EXPECT_EQ(tree.findBank(5)->caption, "Marina");
    names[6] = "Harbour";
    bus.send(37, 6);
    EXPECT_EQ(tree.findBank(6)->caption, "Harbour");
    EXPECT_EQ(tree.findBank(5)->caption, "Marina");
    // A name made only of spaces falls back to "Bank N", where N is the bank index plus one.
    bus.sendText(36, 5, 0, "      ");
    EXPECT_EQ(tree.findBank(5)->caption, "Bank 6") << "a blank name shows the bank's number";
    EXPECT_EQ(tree.findBank(9)->caption, "Bank 10");

    // Flag B wins over flag A; a bank holding channels shows the second picture.
    setBankCount(image.data(), 1, 3);
    setBankFlagA(image.data(), 2, true);
    setBankFlagA(image.data(), 3, true);
    setBankCount(image.data(), 3, 1);
    setBankFlagA(image.data(), 4, true);
    setBankFlagB(image.data(), 4, true);
    setBankFlagB(image.data(), 5, true);
    setBankCount(image.data(), 5, 2);
    // The posted message is handled only once the clock advances, and the tree then re-reads flags
    // and counts from the image. Picture index = 4, plus 2 for flag A or 4 for flag B (B wins),
    // plus 1 when the bank holds channels. For example, bank 3 with flag A and one channel gets 7.
    bus.post(35);
    clock.advance(20);
    const int want[] = {4, 5, 6, 7, 8, 9, 4};
    for (int b = 0; b < 7; ++b) {
        EXPECT_EQ(tree.findBank(b)->imageIndex, want[b]) << "bank " << b;
        EXPECT_EQ(tree.findBank(b)->selectedImageIndex, want[b]) << "bank " << b;
    }
    bus.unregisterListener(&Listener::call, &listener);
}

TEST(ModelTree, ExpansionChangesAreReported) {
    test::MemoryOverlay ovl = treeOverlay();
    ModelTree tree(ovl.texts, ovl.parser, ModelKind::Lmr, false);
    int calls = 0;
    tree.onExpansionChanged = [&calls] { ++calls; };
    ModelTreeNode& memory = *tree.findSheet("GI_Sheet_Memory_CH_Top");
    // Only real changes call the callback: true, a repeated true (ignored), then false, giving two
    // calls.
    tree.setExpanded(memory, true);
    tree.setExpanded(memory, true);
    tree.setExpanded(memory, false);
    EXPECT_EQ(calls, 2) << "a node already in that state changes nothing";
}

TEST(ModelTree, OverlayFormatsCannotReachPrintf) {
    // A doubled percent becomes a single one, and %s and %d take the string arguments in order.
    EXPECT_EQ(fillFormat("%%X:%s,Bank %d", {"Lmr", "3"}), "%X:Lmr,Bank 3");
    // Unsupported conversions such as %n and %x stay as text, and so does a %d left over once the
    // arguments run out.
    EXPECT_EQ(fillFormat("%n%s %d %d %x", {"a", "1"}), "%na 1 %d %x");
    // A lone trailing percent stays as text.
    EXPECT_EQ(fillFormat("trailing %", {}), "trailing %");
}

}  // namespace
}  // namespace qx
