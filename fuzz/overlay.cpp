// The overlay's text table, cell markup and layouts on any overlay text: the
// sheet, the tree or menu and the selection list of the key "Fz" are built
// from it. A broken overlay may end in one of its fatal messages, as designed;
// anything else must give a layout that keeps its own bounds.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "image/MemoryMap.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "overlay/Outline.h"
#include "overlay/SelList.h"
#include "overlay/SheetLayout.h"

namespace {

using namespace qx;

constexpr int kMaxRows = 8192;
constexpr long kMaxCells = 1L << 18;

struct Conditions : LayoutConditions {
    ModelKind kind = ModelKind::Lmr;
    std::uint8_t byte = 0;
    ModelKind modelKind() const override { return kind; }
    std::uint8_t imageByte(std::int64_t) const override { return byte; }
};

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (true) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    lines.push_back("#End_Of_Ovl");
    return lines;
}

// Runs one build; a designed fatal error ends it and nothing else.
template <class Build>
void attempt(Build build) {
    try {
        fuzz::FatalThrows fatal;
        build();
    } catch (const fuzz::Fatal&) {
    }
}

void checkSheet(const SheetLayout& sheet, int sectionLines) {
    const int rows = sheet.rowCount(), cols = sheet.colCount();
    FUZZ_CHECK(rows > 0 && cols > 0);
    FUZZ_CHECK(rows <= kMaxRows && long(rows) * cols <= kMaxCells);
    FUZZ_CHECK(sheet.fixedCols() >= 0 && sheet.fixedCols() < cols);
    FUZZ_CHECK(sheet.fixedRows() >= 0 && sheet.fixedRows() < rows);
    for (int r = 0; r < rows; ++r) {
        FUZZ_CHECK(sheet.row(r).line >= 0 && sheet.row(r).line < sectionLines);
        FUZZ_CHECK(sheet.rowHeight(r) >= sheet.margin());
        for (int c = 0; c < cols; ++c)
            FUZZ_CHECK(sheet.cell(c, r).basic == &sheet.basicCell());
    }
    for (int c = 0; c < cols; ++c)
        FUZZ_CHECK(sheet.colWidth(c) >= sheet.margin());
}

void checkList(const SelList& list) {
    FUZZ_CHECK(list.byValue.size() == list.byPosition.size());
    for (std::size_t i = 1; i < list.byValue.size(); ++i)
        FUZZ_CHECK(list.byValue[i - 1].value <= list.byValue[i].value);
    for (const Choice& c : list.byValue) {
        FUZZ_CHECK(c.row >= 0 && c.row < list.rowCount && c.col >= 0);
        FUZZ_CHECK(list.find(c.value) && list.find(c.value)->value == c.value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = linesOf(text);
    cmcGTex texts;
    texts.setLineSource(&lines);
    CellParser parser(texts);

    // How many lines the cells section has, for the row table's line indices.
    int sectionLines = 0;
    attempt([&] {
        std::string line;
        for (int n = 0; texts.tryText("Fz_Cells", n, line) && (line.empty() || line[0] != '#'); ++n)
            sectionLines = n + 1;
        texts.message("Fz_Style");
    });

    // The sheet as each sheet class builds it, on a variant picked by the text.
    Conditions conditions;
    conditions.kind = allModelKinds()[size % kModelKindCount];
    conditions.byte = size > 0 ? data[0] : 0;
    for (SheetKind kind :
         {SheetKind::Plain, SheetKind::Settings, SheetKind::Channel, SheetKind::RepeaterSite}) {
        attempt([&] {
            SheetOptions options;
            options.kind = kind;
            options.conditions = &conditions;
            options.openLoopCount = 512;
            options.printCondition = size % 2;
            options.printerDpi = kind == SheetKind::RepeaterSite ? 600 : 0;
            checkSheet(buildSheet("Fz", texts, parser, options), sectionLines + 1);
        });
    }

    attempt([&] {
        const Outline outline = buildOutline("Fz", texts, parser);
        FUZZ_CHECK(outline.nodeCount() >= int(outline.roots.size()));
    });

    attempt([&] {
        cmcFCache lists(texts, parser);
        for (int itemId : {int(item::CL_FBits), int(item::CL_Mch_No)}) {
            const SelList& list = lists.list("Fz", itemId);
            checkList(list);
            for (const Choice& c : list.byPosition) {
                const int next = lists.step("Fz", itemId, c.value, 1);
                FUZZ_CHECK(list.find(next));
                FUZZ_CHECK(lists.caption("Fz", itemId, c.value) != "error" ||
                           list.find(c.value)->caption == "error");
            }
        }
    });
    return 0;
}
