// The item handler against the shipped overlay: every list its tables name is
// there (a missing one would stop the program the first time its cell shows),
// and every cell of every sheet of every variant answers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "items/ChannelItems.h"
#include "items/ItemTable.h"
#include "items/RadioSettings.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ModelTree.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

TEST(ShippedOverlay, HoldsEveryListTheItemTablesName) {
    cmcGTex texts;
    ASSERT_TRUE(texts.setFileSource(QX_TEST_BIN_DIR "/KT5513B.OVL"));
    std::set<std::string_view> lists;
    for (const auto& row : setting::rows()) {
        if (!row.form.list.empty()) lists.insert(row.form.list);
        if (!row.form.listAlt.empty()) lists.insert(row.form.listAlt);
    }
    for (const auto& row : items::fieldRows())
        if (!row.form.list.empty()) lists.insert(row.form.list);
    for (const auto& row : items::channelRows()) {
        if (!row.form.list.empty()) lists.insert(row.form.list);
        if (!row.form.listAlt.empty()) lists.insert(row.form.listAlt);
    }
    ASSERT_GT(lists.size(), 20u);
    std::string first;
    for (std::string_view list : lists)
        EXPECT_TRUE(texts.tryText(std::string(list) + "_Cells", 0, first)) << list;
}

// A factory image of a model variant under the shipped overlay, with every
// sheet of its tree (maker sheets included).
struct Variant {
    explicit Variant(ModelKind kind) : t(kind) {}
    test::TestDocument t;
    cmcGTex& texts = t.texts;
    CellParser& parser = t.doc.parser();
    ItemHandler& handler = t.doc.cells();
    cmcEeprom& image = t.doc.image();
    ModelTree tree{texts, parser, t.doc.kind(), true};
};

TEST(ShippedOverlay, EveryCellOfEveryVariantAnswersWithoutAMissingCaption) {
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        Variant v(kind);
        auto [texts, parser, handler, tree, image] =
            std::tie(v.texts, v.parser, v.handler, v.tree, v.image);
        const cmcEeprom before = image;
        std::set<std::string> seen;
        int cells = 0;
        tree.forEach([&](const ModelTreeNode& n) {
            if (n.sheet.key.empty() || !seen.insert(n.sheet.key).second) return;
            const HeadlessSheet sheet(n.sheet.key, texts, parser, v.t.doc.sheet(n.sheet).options);
            sheet.forEachCell(handler, [&](int c, int r, const Cell& cell, const ItemAnswer& a) {
                if (cell.item < 0 || cell.item >= kNoItem) return;
                ++cells;
                EXPECT_NE(a.text, "error")
                    << n.sheet.key << " " << itemName(cell.item) << " at " << c << "," << r;
            });
        });
        EXPECT_GT(cells, 1000);
        EXPECT_TRUE(image.equals(before)) << "queries change nothing";
    }
}

// Every value a sheet shows can be typed back, and stepping forward then back
// returns to it: what a user sees is what the cell takes.
TEST(ShippedOverlay, ShownValuesTypeBackAndStepsUndoThemselves) {
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        Variant v(kind);
        auto [texts, parser, handler, tree, image] =
            std::tie(v.texts, v.parser, v.handler, v.tree, v.image);
        std::set<std::string> seen;
        tree.forEach([&](const ModelTreeNode& n) {
            if (n.sheet.key.empty() || n.sheet.sheetKind() != SheetKind::Settings ||
                !seen.insert(n.sheet.key).second)
                return;
            const HeadlessSheet sheet(n.sheet.key, texts, parser, v.t.doc.sheet(n.sheet).options);
            const SheetLayout& layout = sheet.layout();
            ItemAnswer a;
            for (int r = 0; r < layout.rowCount(); ++r)
                for (int c = 0; c < layout.colCount(); ++c) {
                    const Cell& cell = layout.cell(c, r);
                    if (cell.item < 0 || cell.item >= kNoItem || !cell.selectable()) continue;
                    const CellRef ref = CellRef::in(layout, cell);
                    // A factory value outside its cell's range (0 where the
                    // range starts at 1) is clamped by the first change; one
                    // step forward and back brings it in.
                    handler.event(ref, ItemEvent::key(ev::kSpace), a);
                    handler.event(ref, ItemEvent::key(ev::kBackspace), a);
                    handler.query(ref, a);
                    const std::string shown = a.text;
                    // Values shown for reading only are left alone.
                    if (shown.empty() || shown.find("*Yet*") != std::string::npos ||
                        shown.find("---") != std::string::npos ||
                        shown.find("(No Edit)") != std::string::npos)
                        continue;
                    const cmcEeprom before = image;
                    const TypedResult typed = typeIntoCell(handler, ref, shown);
                    const std::string where = n.sheet.key + " " + std::string(itemName(cell.item)) +
                                              "[" + std::to_string(cell.index) + "] \"" + shown +
                                              "\"";
                    EXPECT_TRUE(typed.taken) << where << ": " << typed.reason;
                    if (!image.equals(before)) {
                        // Only a value outside the cell's range may move, to
                        // the nearest one it takes, which then stays.
                        EXPECT_NE(typed.shown, shown) << where << " changed the image";
                        const cmcEeprom clamped = image;
                        typeIntoCell(handler, ref, typed.shown);
                        EXPECT_TRUE(image.equals(clamped)) << where;
                    }
                    image.copyFrom(before);
                    handler.event(ref, ItemEvent::key(ev::kSpace), a);
                    handler.event(ref, ItemEvent::key(ev::kBackspace), a);
                    handler.query(ref, a);
                    EXPECT_EQ(a.text, shown) << where << " stepped forward and back";
                    image.copyFrom(before);
                }
        });
    }
}

}  // namespace
}  // namespace qx
