/*
 * Turns the checker's findings into lines a person can read, and answers the tooltip questions
 * from those lines. checkReport collects the findings of the document and hands them to
 * describeFindings. describeFindings resolves each hit to its sheet's tree caption, its bank, and
 * the cell's place and name on a built sheet layout. The two whyMarked overloads only read the
 * resulting lines: one gathers the reasons for a single cell, the other walks a tree node and the
 * nodes below it.
 */
#include "app/CheckReport.h"

#include <functional>
#include <optional>

#include "app/Document.h"
#include "common/TextCase.h"
#include "sheets/SheetView.h"

namespace qx {

std::vector<FindingLine> checkReport(Document& doc) {
    return describeFindings(
        doc, collectFindings(doc.texts(), doc.parser(), doc.checker(), doc.kind(), true));
}

std::vector<FindingLine> describeFindings(Document& doc, const CheckFindings& findings) {
    // The caption of the node that opens each sheet; a sheet no node opens
    // goes by its descriptor.
    std::unique_ptr<ModelTree> tree = doc.buildTree(false);
    // Walks the whole tree on every call and keeps the first node, in walk order, whose sheet text
    // matches the descriptor ignoring case; it is called once per detail, not once per hit.
    auto captionOf = [&](const std::string& descriptor) {
        std::string caption;
        tree->forEach([&](const ModelTreeNode& n) {
            if (caption.empty() && !n.sheet.text.empty() &&
                equalsIgnoringCase(n.sheet.text, descriptor))
                caption = n.caption;
        });
        return caption.empty() ? descriptor : caption;
    };
    HandlerItems items(doc.cells());
    std::vector<FindingLine> lines;
    // Two passes over the same details: errors in the first and warnings in the second, each pass
    // keeping the order the details were collected in.
    for (bool error : {true, false}) {
        for (const CheckFindings::Detail& d : findings.details) {
            if (d.error != error) continue;
            const SheetDescriptor descriptor = parseSheetDescriptor(d.sheet);
            const std::string caption = captionOf(d.sheet);
            // The hits of one entry lie on one sheet: it is built once a bank.
            std::optional<SheetLayout> layout;
            int builtFor = CellRef::kBankFromSheet - 1;
            for (const CheckHit& hit : d.hits) {
                FindingLine line;
                line.error = hit.error;
                line.sheet = d.sheet;
                line.sheetCaption = caption;
                line.cell = hit.cell;
                line.why = hit.why;
                // A hit whose bank comes from the sheet is laid out as bank 0, and the layout is
                // rebuilt only when the bank differs from the last one built. The first hit always
                // builds, because the optional is still empty.
                const int bank = hit.cell.bank == CellRef::kBankFromSheet ? 0 : hit.cell.bank;
                if (!layout || builtFor != bank) {
                    layout.emplace(doc.buildSheet(descriptor, bank));
                    builtFor = bank;
                }
                line.bank = layout->bank();
                // findSelectable fills col and row only when the sheet lays the cell out; the name
                // then comes from a SheetView over that same layout and the document's items.
                if (layout->findSelectable(hit.cell.item, hit.cell.record, line.col, line.row)) {
                    SheetView view(*layout, items);
                    line.cellName = view.cellName(line.col, line.row);
                } else {
                    line.col = line.row = -1;
                    // Not laid out on its sheet: named by its place, never
                    // by an internal key.
                    line.cellName = "entry " + std::to_string(hit.cell.record + 1);
                }
                lines.push_back(std::move(line));
            }
            // An entry that marks no cell of its own still tells its sheet.
            if (d.hits.empty()) {
                FindingLine line;
                line.error = d.error;
                line.sheet = d.sheet;
                line.sheetCaption = caption;
                lines.push_back(std::move(line));
            }
        }
    }
    return lines;
}

namespace {

// Item and record must be equal; a bank of kBankFromSheet on either side matches any bank.
bool sameCell(const CellRef& marked, const CellRef& asked) {
    if (marked.item != asked.item || marked.record != asked.record) return false;
    return marked.bank == CellRef::kBankFromSheet || asked.bank == CellRef::kBankFromSheet ||
           marked.bank == asked.bank;
}

}  // namespace

std::string whyMarked(const std::vector<FindingLine>& lines, const CellRef& cell) {
    std::string text;
    for (const FindingLine& line : lines) {
        if (line.why.empty() || !sameCell(line.cell, cell)) continue;
        // A substring test: a reason already contained in the text, from another check on the same
        // cell, is not added again.
        if (text.find(line.why) != std::string::npos) continue;  // two checks, one reason
        if (!text.empty()) text += '\n';
        text += line.why;
    }
    return text;
}

std::string whyMarked(const std::vector<FindingLine>& lines, const ModelTreeNode& node, int limit) {
    std::string text;
    int shown = 0, more = 0;
    // Depth first, with a node's own findings before its children's. The caption prefix is written
    // only for nodes below the one asked about.
    std::function<void(const ModelTreeNode&)> tell = [&](const ModelTreeNode& n) {
        if (!n.sheet.text.empty()) {
            for (const FindingLine& line : lines) {
                if (line.why.empty() || !equalsIgnoringCase(line.sheet, n.sheet.text)) continue;
                // Past the limit, matches are only counted: with limit 8 and 11 matching lines,
                // the text holds 8 lines and then "(3 more)".
                if (shown == limit) {
                    ++more;
                    continue;
                }
                if (!text.empty()) text += '\n';
                if (&n != &node) text += n.caption + ", ";
                text += line.cellName.empty() ? line.why : line.cellName + ": " + line.why;
                ++shown;
            }
        }
        for (const ModelTreeNode& child : n.children)
            tell(child);
    };
    tell(node);
    if (more > 0) text += "\n(" + std::to_string(more) + " more)";
    return text;
}

}  // namespace qx
