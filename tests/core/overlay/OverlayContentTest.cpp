// The shipped overlay files against the keys, items and lists the program and
// its sheets need: one coverage table per test rather than one test per key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OverlayFixture.h"
#include "image/MemoryMap.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "overlay/Outline.h"
#include "overlay/SelList.h"
#include "overlay/SheetDescriptor.h"
#include "overlay/SheetLayout.h"
#include "support/FatalTrap.h"

namespace qx {
namespace {

// Both paths hang off QX_SOURCE_DIR by literal concatenation; the help file is read through
// cmcHelpGTex, the main one through cmcGTex.
const std::string kMainOverlay = QX_SOURCE_DIR "/data/KT5513B.OVL";
const std::string kHelpOverlay = QX_SOURCE_DIR "/data/KT5513BH.OVL";

// The words of each line of a checked-in table, comment lines left out.
std::vector<std::vector<std::string>> readTable(const std::string& name) {
    // A missing table only records a non-fatal failure and yields no rows, so the callers' floors
    // (over 400 keys, at least 76 lists) are what keep an empty run from passing.
    std::ifstream in(QX_SOURCE_DIR "/tools/overlay/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        // Blank and '#' lines are dropped and words split on whitespace, so no table word holds a
        // space.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        rows.push_back(row);
    }
    return rows;
}

// Raw lines, unfiltered; an unreadable path gives an empty vector, which the end-marker check then
// reports.
std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of an entry up to the first line beginning with "#".
std::vector<std::string> entryLines(cmcGTex& texts, const std::string& key) {
    std::vector<std::string> lines;
    // The loop has no other bound: it ends only when texts.text returns a line starting with '#'.
    // Empty lines are kept, so they count toward an entry's size.
    for (int n = 0;; ++n) {
        std::string line = texts.text(key, n);
        if (!line.empty() && line[0] == '#') break;
        lines.push_back(line);
    }
    return lines;
}

// Ordered by numberOf(kind): the third test checks that line numberOf(kind) of
// GI_Tree_Branch_Mch_BankLabel equals the label here.
const char* const kBankLabels[] = {"Lmr",     "LmrLtr",     "LmrP25",     "Pmr",     "PmrZ",
                                   "Lmr_Mob", "LmrLtr_Mob", "LmrP25_Mob", "Pmr_Mob", "PmrZ_Mob"};

// The pruning of the model tree by item flags, maker mode open.
bool prunedFor(const Cell& c, ModelFamily family) {
    // Any matching flag prunes: 1 on the two Pmr families, 2 on the rest, 3 off PmrZ, 4 off
    // LmrP25, 5 off LmrLtr, 6 on LmrP25. A cell with flags 3 and 4 is pruned on every family.
    const bool pmr = family == ModelFamily::Pmr || family == ModelFamily::PmrZ;
    return (c.flag(1) && pmr) || (c.flag(2) && !pmr) ||
           (c.flag(3) && family != ModelFamily::PmrZ) ||
           (c.flag(4) && family != ModelFamily::LmrP25) ||
           (c.flag(5) && family != ModelFamily::LmrLtr) ||
           (c.flag(6) && family == ModelFamily::LmrP25);
}

void collect(const std::vector<OutlineNode>& nodes, ModelFamily family,
             std::vector<std::string>& out) {
    // Depth-first in tree order; a pruned node is skipped before the recursion, so its subtree
    // goes with it, and only CallSheet nodes add their argument, a sheet descriptor.
    for (const OutlineNode& n : nodes) {
        if (prunedFor(n.cell, family)) continue;
        if (n.cell.item == item::CallSheet) out.push_back(n.cell.argument);
        collect(n.children, family, out);
    }
}

// Whether a check of the warning check list runs for the family.
bool checkRuns(int checkItem, ModelFamily family) {
    // The three mask checks run only on PmrZ, the Nacch check only on LmrP25, every other check on
    // all families.
    if (checkItem == item::CL_Check_Msk_IdRange || checkItem == item::CL_Check_Msk_OwnIdGroup ||
        checkItem == item::CL_Check_Msk_Config)
        return family == ModelFamily::PmrZ;
    if (checkItem == item::CL_Check_Dig_Nacch) return family == ModelFamily::LmrP25;
    return true;
}

TEST(OverlayContent, EveryNamedKeyIsInItsOverlayOnce) {
    cmcGTex main;
    cmcHelpGTex help;
    ASSERT_TRUE(main.setFileSource(kMainOverlay));
    ASSERT_TRUE(help.setFileSource(kHelpOverlay));
    int keys = 0;
    for (const auto& row : readTable("keys.txt")) {
        ASSERT_EQ(row.size(), 2u);
        std::string line;
        cmcGTex& texts = row[0] == "help" ? static_cast<cmcGTex&>(help) : main;
        EXPECT_TRUE(texts.tryText(row[1], 0, line)) << row[0] << " " << row[1];
        ++keys;
    }
    // Floor against a truncated or missing keys.txt, which readTable turns into zero rows.
    EXPECT_GT(keys, 400);

    // A second entry of a key would never be read; "#////" lines are comments.
    for (const std::string& path : {kMainOverlay, kHelpOverlay}) {
        std::set<std::string> seen;
        const std::vector<std::string> lines = fileLines(path);
        // Each overlay must carry its end marker.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "#End_Of_Ovl"), lines.end()) << path;
        for (const std::string& line : lines) {
            // Headers are '#' lines of two or more characters, so the bare "#" closing each entry
            // is skipped, as are "#////" comments; lines after "#End_Of_Ovl" are not checked.
            if (line.size() < 2 || line[0] != '#' || line.rfind("#////", 0) == 0) continue;
            EXPECT_TRUE(seen.insert(line).second) << path << ": " << line;
            if (line == "#End_Of_Ovl") break;
        }
    }

    // The tables the program indexes hold every entry it asks for.
    const std::map<std::string, int> indexed = {
        {"GI_Mess_CloneErr_Head", 18},
        {"GI_Mess_CloneErr_Check", 6},
        {"GI_App_InitialFile", 10},
        {"GI_AppInd_ModelTree", 10},
        {"GI_AppInd_Button_OkCancel", 2},
        {"GI_AppInd_Opt_ComSel_Buttons", 2},
        {"GI_Sys_Printer_PrintingDialog", 3},
        {"GI_Sys_Dialog_FOpen", 2},
        {"GI_AreaSetBit_Bar", 2},
        {"GI_Tree_Branch_Mch_BankOperation", 2},
        {"GI_Tree_Branch_Mch_BankLabel", 10},
    };
    // Each count is the fewest lines the entry may have; GI_Tree_Branch_Mch_BankLabel needs 10
    // because the third test reads line numberOf(kind) for each of the ten kBankLabels.
    for (const auto& [key, count] : indexed)
        EXPECT_GE(entryLines(main, key).size(), static_cast<std::size_t>(count)) << key;
}

// Every item of the name table is placed somewhere in the main overlay or
// listed as deliberately absent, never both.
TEST(OverlayContent, EveryItemIsPlacedOrListedAbsent) {
    // The newline after every line means a name ending a line is followed by '\n', which passes
    // the name-end test below.
    std::string text;
    for (const std::string& line : fileLines(kMainOverlay))
        text += line + "\n";
    // A name is placed when some occurrence follows '%' or '.' and is not followed by a letter,
    // digit or '_'. In "(%CT_PopupMenu.CL_PMenu_Edit:Enter)" CL_PMenu_Edit is placed by its '.';
    // "%CL_FBitsX" does not place CL_FBits.
    auto placed = [&](const std::string& name) {
        for (std::size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + 1)) {
            const char before = text[at - 1];
            const char after = text[at + name.size()];
            const bool nameEnds =
                !(std::isalnum(static_cast<unsigned char>(after)) || after == '_');
            if ((before == '%' || before == '.') && nameEnds) return true;
        }
        return false;
    };
    std::set<std::string> absent;
    // Each row is an item name and at least one reason word; a name listed twice fails.
    for (const auto& row : readTable("absent-items.txt")) {
        ASSERT_GE(row.size(), 2u) << row[0] << " needs a reason";
        EXPECT_TRUE(absent.insert(row[0]).second) << row[0];
    }
    int placedCount = 0;
    // Names that are empty or start with '[' are not checked; EXPECT_NE on the two flags demands
    // exactly one of placed and listed absent.
    for (int id = 0; id < kItemCount; ++id) {
        const std::string name(itemName(id));
        if (name.empty() || name[0] == '[') continue;
        const bool isPlaced = placed(name);
        const bool isAbsent = absent.count(name) > 0;
        EXPECT_NE(isPlaced, isAbsent)
            << name
            << (isPlaced ? " is placed and listed absent" : " is neither placed nor listed absent");
        placedCount += isPlaced;
    }
    // Floor so the test cannot pass with most items listed absent.
    EXPECT_GT(placedCount, 480);
}

TEST(OverlayContent, EveryVariantBuildsItsTreeSheetsMenusAndLists) {
    // build and outline catch test::FatalCalled and record it as a failure, so one broken sheet or
    // outline does not end the walk over the other variants.
    test::FatalTrap trap;
    cmcGTex texts;
    cmcHelpGTex help;
    ASSERT_TRUE(texts.setFileSource(kMainOverlay));
    ASSERT_TRUE(help.setFileSource(kHelpOverlay));
    CellParser parser(texts);
    FixedPitchMeasure measure;
    std::set<int> sheetItems;
    std::set<std::string> popups;

    // Builds one sheet for one model kind with fake conditions and fixed-pitch measuring,
    // gathering every item and popup-menu key it shows for the popup and help checks at the end.
    auto build = [&](const std::string& descriptor, ModelKind kind) {
        SCOPED_TRACE(descriptor + " on " + kBankLabels[numberOf(kind)]);
        try {
            const SheetDescriptor d = parseSheetDescriptor(descriptor);
            test::FakeConditions conditions;
            conditions.kind = kind;
            SheetOptions options;
            options.kind = d.sheetKind();
            options.conditions = &conditions;
            options.measure = &measure;
            // Passes for a LoopFrom without a number, which only channel sheets expand.
            options.openLoopCount = 3;
            const SheetLayout sheet = buildSheet(d.key, texts, parser, options);
            EXPECT_GT(sheet.rowCount(), 0);
            for (int r = 0; r < sheet.rowCount(); ++r) {
                for (int c = 0; c < sheet.colCount(); ++c) {
                    const Cell& cell = sheet.cell(c, r);
                    if (cell.item != kNoItem) sheetItems.insert(cell.item);
                    // Empty popup keys are gathered too and skipped at the check.
                    popups.insert(cell.popupMenuKey());
                    // A value cell is selectable and names its cell type.
                    if (cell.selectable() && cell.item != item::Flex0 &&
                        cell.item != item::FlexMark) {
                        EXPECT_NE(cell.cellType, kNoCellType) << itemName(cell.item);
                    }
                }
            }
        } catch (const test::FatalCalled& e) {
            ADD_FAILURE() << e.what();
        }
    };
    auto outline = [&](const std::string& key) {
        try {
            return buildOutline(key, texts, parser);
        } catch (const test::FatalCalled& e) {
            ADD_FAILURE() << key << ": " << e.what();
            return Outline{};
        }
    };

    const Outline tree = outline("GI_Tree_Main");
    ASSERT_EQ(tree.roots.size(), 1u);
    std::vector<std::vector<std::string>> checks;
    // Each check line becomes its item id, as a decimal string, and its argument, a sheet
    // descriptor that must match one collected from the tree.
    for (const std::string& line : entryLines(texts, "GI_WarningCheckList")) {
        Cell cell;
        parser.parseNextCell(line, cell, nullptr, nullptr);
        checks.push_back({std::to_string(cell.item), cell.argument});
    }
    EXPECT_EQ(checks.size(), 7u);

    for (ModelKind kind : allModelKinds()) {
        const ModelFamily family = familyOf(kind);
        std::vector<std::string> descriptors;
        collect(tree.roots, family, descriptors);
        // The bank branch the program hangs below the memory-channel node.
        Cell op;
        parser.parseNextCell(
            texts.text("GI_Tree_Branch_Mch_BankOperation", family == ModelFamily::LmrLtr ? 1 : 0),
            op, nullptr, nullptr);
        descriptors.push_back(op.argument);
        const std::string label = texts.text("GI_Tree_Branch_Mch_BankLabel", numberOf(kind));
        EXPECT_EQ(label, kBankLabels[numberOf(kind)]);
        // The Bank entry is a printf format of a string and an int: with label "Lmr" and 5 it must
        // give "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 5".
        char bank[256];
        std::snprintf(bank, sizeof bank, texts.text("GI_Tree_Branch_Mch_Bank").c_str(),
                      label.c_str(), 5);
        Cell bankNode;
        parser.parseNextCell(bank, bankNode, nullptr, nullptr);
        EXPECT_EQ(bankNode.item, item::CallSheet);
        EXPECT_EQ(bankNode.argument, "[St_ChBank]GI_Sheet_Mch_" + label + ",Bank 5");
        descriptors.push_back(bankNode.argument);
        // The repeater site window is built on every kind with the fixed descriptor "R 9".
        descriptors.push_back("GI_Sheet_RptSetWin,R 9");

        for (const std::string& d : descriptors)
            build(d, kind);
        // A check that runs on the family must name a descriptor gathered for it, so a sheet
        // pruned from this family's tree fails here.
        for (const auto& check : checks) {
            if (!checkRuns(std::stoi(check[0]), family)) continue;
            EXPECT_NE(std::find(descriptors.begin(), descriptors.end(), check[1]),
                      descriptors.end())
                << check[1] << " has no tree node on " << kBankLabels[numberOf(kind)];
        }
    }
    for (const char* window : {"GI_Sheet_CloneInfo", "GI_Sheet_EeDebugWin", "GI_Sheet_Sel_Text"})
        build(window, ModelKind::Lmr);

    for (const char* key : {"GI_Menu_Main", "GI_ToolBar_Main", "GI_ToolBar_CEdit"})
        EXPECT_GT(outline(key).nodeCount(), 0) << key;
    // Every popup-menu key a sheet cell carried must name a non-empty outline.
    for (const std::string& popup : popups) {
        if (!popup.empty()) {
            EXPECT_GT(outline(popup).nodeCount(), 0) << popup;
        }
    }

    cmcFCache lists(texts, parser);
    int listCount = 0;
    // Each row: list key, the item it is fetched for, then item names that must resolve; the list
    // must offer choices and also build as a sheet on Lmr.
    for (const auto& row : readTable("selection-lists.txt")) {
        SCOPED_TRACE(row[0]);
        ASSERT_GE(row.size(), 2u);
        try {
            EXPECT_GT(lists.list(row[0], itemIdOfName(row[1])).choiceCount(), 0);
            for (std::size_t i = 2; i < row.size(); ++i)
                EXPECT_NE(itemIdOfName(row[i]), kNoItem) << row[i];
            build(row[0], ModelKind::Lmr);
        } catch (const test::FatalCalled& e) {
            ADD_FAILURE() << e.what();
        }
        ++listCount;
    }
    EXPECT_GE(listCount, 76);

    // Help: a topic with a context number for every item on a sheet, and for
    // every caption of the key and dial function lists.
    for (int id : sheetItems) {
        const std::string name(itemName(id));
        // Flex cells and key-display items are exempt here; the captions of the four key and dial
        // lists are checked against their own topic entry below.
        if (id == item::Flex0 || id == item::FlexMark || name.rfind("CL_KDisp_Key_", 0) == 0)
            continue;
        EXPECT_GT(help.helpContext("GI_AppItem_Topic_ID", name), 0) << name;
    }
    for (const char* key : {"GI_Sheet_Sel_Dials_Conv_ZephPmr", "GI_Sheet_Sel_KDisp_Key_SmTrPopup",
                            "GI_Sheet_Sel_KDisp_Key_LmrPopup", "GI_Sheet_Sel_KDisp_Key_PmrPopup"}) {
        for (const Choice& c : lists.list(key, item::Flex0).byValue)
            EXPECT_GT(help.helpContext("GI_AppItem_Key_Assign_Topic_ID", c.caption), 0)
                << key << " " << c.caption;
    }
}

}  // namespace
}  // namespace qx
