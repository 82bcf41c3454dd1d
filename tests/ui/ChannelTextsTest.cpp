// One channel, four renderers: the printed sheet, the desktop grid, `qxr get`
// and `qxr show` show every channel cell with the same text, on every model
// variant.
#include <gtest/gtest.h>

// Before any Qt header: the core names a variable as Qt names a macro.
#include "app/Document.h"
#include "app/FileCommands.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "items/ChannelBanks.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/SheetView.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <sstream>

#include "ui/SheetPrinter.h"

namespace qx::ui {
namespace {

// A text as a terminal line shows it: line breaks and tabs as blanks, no
// trailing blanks.
std::string asLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    if (separator == '\n' && out.back().empty()) out.pop_back();
    return out;
}

// A value typed into the channel `record` of the sheet as the grid's editor
// takes it; false when the sheet has no such cell or it refused the text.
bool typeInto(test::TestDocument& t, const SheetLayout& sheet, int item, int record,
              const std::string& text) {
    int col = 0;
    int row = 0;
    if (!sheet.findSelectable(item, record, col, row)) return false;
    return typeIntoCell(t.doc.cells(), CellRef::in(sheet, col, row), text).taken;
}

struct Typed {
    int bank;
    const char* rx;
    const char* name;
    const char* tone;
};

// Channels typed in on the new row of their bank's sheet: two in bank 0, one
// in bank 1, which its sheet numbers from its own first.
void typeChannels(test::TestDocument& t) {
    const Typed typed[] = {
        {0, "151.625", "DISPATCH", "71.9"},
        {0, "462.550", "REPEATER 1", ""},
        {1, "154.570", "MAINT 1", "D023N"},
    };
    for (const Typed& c : typed) {
        t.openBank(c.bank);
        const SheetDescriptor d = t.doc.buildTree(false)->findBank(c.bank)->sheet;
        const int record =
            firstSlot(t.doc.image().bytes(), c.bank) + bankCount(t.doc.image().bytes(), c.bank);
        ASSERT_TRUE(typeInto(t, t.doc.buildSheet(d), item::CL_Mch_FreqR, record, c.rx)) << c.rx;
        const SheetLayout sheet = t.doc.buildSheet(d);
        typeInto(t, sheet, item::CL_Mch_Text, record, c.name);
        if (*c.tone) typeInto(t, sheet, item::CL_Mch_CTone_R, record, c.tone);
    }
}

TEST(ChannelTexts, PrintGridGetAndShowAgreeOnEveryChannelCellOfEveryVariant) {
    test::TempDir dir;
    int compared = 0;
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        test::TestDocument t(kind);
        typeChannels(t);
        const std::string file = dir.file(std::string(kindShortName(kind)) + ".dat");
        ASSERT_EQ(saveMainImage(file, t.doc.image(), t.doc.initialImage(), kind), 0);
        // Every renderer on the file as saved.
        ASSERT_EQ(t.doc.open(file).code, 0);
        HandlerItems items(t.doc.cells());

        struct Row {
            std::string where, grid, printed, shown;
        };
        std::vector<Row> rows;
        std::vector<std::string> getArgs = {"get", file};
        for (int bank : {0, 1}) {
            const SheetDescriptor d = t.doc.buildTree(false)->findBank(bank)->sheet;
            const SheetLayout screen = t.doc.buildSheet(d);
            SheetView grid(screen, items);
            SheetOptions paper = t.doc.sheet(d, -1, true).options;
            paper.printerDpi = 600;
            PaperSheet printed(d.key, t.texts, t.doc.parser(), items, paper);
            // On paper the row for a new channel, the screen's last, is left out.
            ASSERT_EQ(printed.layout().rowCount(), screen.rowCount() - 1);
            const test::RunResult show = test::runProgram(
                "qxr", {"show", file, d.key, "--bank", std::to_string(bankNumber(bank)), "--tsv"});
            ASSERT_EQ(show.status, 0) << show.err;
            const std::vector<std::string> shownRows = split(show.out, '\n');
            ASSERT_EQ(static_cast<int>(shownRows.size()), screen.rowCount()) << show.out;

            const RecordRange channels = bankRange(t.doc.image(), bank);
            ASSERT_EQ(channels.count, bank == 0 ? 2 : 1);
            ItemAnswer a;
            for (int r = 0; r < screen.rowCount(); ++r) {
                const std::vector<std::string> shownCells =
                    split(shownRows[static_cast<std::size_t>(r)], '\t');
                for (int c = 0; c < screen.colCount(); ++c) {
                    const Cell& cell = screen.cell(c, r);
                    if (cell.item >= kNoItem || !isChannelCell(cell.cellType) ||
                        channels.outside(cell.index))
                        continue;
                    Row row;
                    row.where = std::string(itemName(cell.item)) + "@" +
                                std::to_string(cell.index) + " (bank " + std::to_string(bank) + ")";
                    grid.query(c, r, a);
                    row.grid = asLine(a.text);
                    ASSERT_EQ(printed.layout().cell(c, r).item, cell.item);
                    printed.model().query(c, r, a);
                    row.printed = asLine(a.text);
                    row.shown = static_cast<std::size_t>(c) < shownCells.size()
                                    ? shownCells[static_cast<std::size_t>(c)]
                                    : "(no cell)";
                    rows.push_back(row);
                    getArgs.push_back(std::string(itemName(cell.item)) + "@" +
                                      std::to_string(cell.index));
                }
            }
        }
        const test::RunResult get = test::runProgram("qxr", getArgs);
        ASSERT_EQ(get.status, 0) << get.err;
        const std::vector<std::string> got = split(get.out, '\n');
        ASSERT_EQ(got.size(), rows.size()) << get.out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            EXPECT_EQ(row.printed, row.grid) << row.where << ": printed";
            EXPECT_EQ(row.shown, row.grid) << row.where << ": qxr show";
            EXPECT_EQ(got[i], row.grid) << row.where << ": qxr get";
        }
        // The typed values are among what all of them show.
        std::string all;
        for (const Row& row : rows)
            all += row.grid + "|";
        EXPECT_NE(all.find("|MAINT 1|"), std::string::npos) << all;
        EXPECT_NE(all.find("|2-  1|"), std::string::npos) << "bank 1 counts from its first";
        compared += static_cast<int>(rows.size());
    }
    EXPECT_GT(compared, 10 * 3 * 20);
}

}  // namespace
}  // namespace qx::ui
