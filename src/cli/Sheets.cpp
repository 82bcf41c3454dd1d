// qxr show, get, set, check and items: the sheets of an image through the
// same item handler the desktop grid paints from.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CheckReport.h"
#include "app/FileCommands.h"
#include "app/ItemAddress.h"
#include "checks/WarningCheckList.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/ManyCells.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "common/TextCase.h"
#include "image/Banks.h"
#include "image/FileResult.h"
#include "image/MemoryMap.h"
#include "items/ChannelBanks.h"
#include "items/ChannelItems.h"
#include "items/ItemTable.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/CellChecker.h"
#include "sheets/CellWords.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ItemHandler.h"
#include "sheets/ModelTree.h"
#include "sheets/SheetView.h"

namespace qx::cli {
namespace {

// The sheet a user names: a layout key or a whole descriptor.
SheetDescriptor sheetNamed(const std::string& name) {
    // A bare key gets a kind prefix. "GI_Sheet_Mch_…" gets "[St_ChBank]", a key starting
    // "GI_Sheet_Sel_" stays without a kind, and any other key gets "[St_Common]". A name that
    // already carries a kind is kept as it was parsed.
    SheetDescriptor d = parseSheetDescriptor(name);
    if (d.kind.empty() && d.key.rfind("GI_Sheet_Mch_", 0) == 0)
        d = parseSheetDescriptor("[St_ChBank]" + name);
    if (d.kind.empty() && d.key.rfind("GI_Sheet_Sel_", 0) != 0 &&
        d.key.rfind("GI_Sheet_Mch_", 0) != 0)
        d = parseSheetDescriptor("[St_Common]" + name);
    return d;
}

void printTree(Session& s, const std::string& file, bool json) {
    std::unique_ptr<ModelTree> tree = s.doc.buildTree(false);
    // Every node shown expanded carries its own mark, none its children's.
    tree->forEach([](ModelTreeNode& n) { n.expanded = true; });
    WarningCheckList checks(
        s.ctx.texts, s.doc.parser(), s.doc.checker(), [&] { return s.doc.kind(); }, nullptr);
    checks.attachTree(tree.get());  // checks at once
    // Recurses through the nodes, printing text pre-order with two spaces of indent per level. The
    // JSON tree is always built but is printed only with --json.
    std::function<Json(const ModelTreeNode&, int)> print = [&](const ModelTreeNode& n, int depth) {
        const char* mark = n.mark == TreeMark::Error     ? "error"
                           : n.mark == TreeMark::Warning ? "warning"
                                                         : "";
        Json node = Json::object();
        node.set("caption", oneLine(n.caption));
        node.set("sheet", n.sheet.text.empty() ? Json() : Json(oneLine(n.sheet.text)));
        node.set("mark", *mark ? Json(mark) : Json());
        if (!json) {
            std::printf("%*s%s", depth * 2, "", oneLine(n.caption).c_str());
            if (!n.sheet.text.empty()) std::printf("  %s", oneLine(n.sheet.text).c_str());
            std::printf("%s%s%s\n", *mark ? "  [" : "", mark, *mark ? "]" : "");
        }
        Json children = Json::array();
        for (const ModelTreeNode& c : n.children)
            children.add(print(c, depth + 1));
        node.set("children", std::move(children));
        return node;
    };
    Json roots = Json::array();
    for (const ModelTreeNode& r : tree->roots())
        roots.add(print(r, 0));
    // The check list is detached from the tree before the tree is destroyed.
    checks.attachTree(nullptr);
    if (json) printJson(Json::object().set("file", file).set("tree", std::move(roots)));
}

}  // namespace

int runShow(Context& ctx) {
    const std::vector<std::string>& ops = ctx.args.operands;
    const bool tree = ctx.args.has("tree");
    // Exactly one of SHEET and --tree is needed. With --tree only FILE may be given; without it,
    // FILE and SHEET must both be given.
    if (tree == (ops.size() == 2))
        return usageError(ctx.command,
                          tree ? "--tree takes no SHEET" : "a SHEET or --tree is needed");
    // nullopt means --bank was bad, so the command exits with a usage code.
    const std::optional<int> named = bankOption(ctx);
    if (!named) return kExitUsage;
    const int bank = *named;
    Session s(ctx);
    if (int code = s.open(ops[0])) return code;
    const bool json = ctx.args.has("json");
    if (tree) {
        printTree(s, ops[0], json);
        return 0;
    }
    const SheetDescriptor d = sheetNamed(ops[1]);
    std::string probe;
    // A sheet exists only if the overlay has a text for its key plus "_Cells". The probe's value
    // itself is not used.
    if (d.key.empty() || !ctx.texts.tryText(d.key + "_Cells", 0, probe)) {
        std::fprintf(stderr,
                     "qxr: '%s' is no sheet of the overlay (qxr show FILE --tree lists them)\n",
                     escapedText(ops[1]).c_str());
        return kExitRefused;
    }
    const HeadlessSheet sheet = s.sheet(d, bank);
    // There is one row per sheet row, and cells are appended in the order they are visited, so
    // rows can differ in length.
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(sheet.rowCount()));
    sheet.forEachCell(s.doc.cells(), [&](int, int r, const Cell&, const ItemAnswer& a) {
        rows[static_cast<std::size_t>(r)].push_back(oneLine(a.text));
    });
    if (json) {
        Json table = Json::array();
        for (const auto& row : rows) {
            Json cells = Json::array();
            for (const std::string& cell : row)
                cells.add(cell);
            table.add(std::move(cells));
        }
        printJson(Json::object()
                      .set("file", ops[0])
                      .set("sheet", ops[1])
                      .set("bank", bankNumber(std::max(bank, 0)))
                      .set("rows", std::move(table)));
        return 0;
    }
    printTable(rows, ctx.args.has("tsv"));
    return 0;
}

// A bad name is reported and makes the exit code kExitRefused, but the other names are still read.
// Output follows operand order.
int runGet(Context& ctx) {
    Session s(ctx);
    if (int code = s.open(ctx.args.operands[0])) return code;
    const auto placed = itemPlacements(s.doc);
    int status = 0;
    const bool json = ctx.args.has("json");
    Json cells = Json::array();
    for (std::size_t i = 1; i < ctx.args.operands.size(); ++i) {
        std::string error;
        const auto cell = cellNamed(s.doc, placed, ctx.args.operands[i], error);
        if (!cell) {
            std::fprintf(stderr, "qxr: %s\n",
                         escapedText(cellError(ctx.args.operands[i], error)).c_str());
            status = kExitRefused;
            continue;
        }
        ItemAnswer a;
        s.doc.cells().query(*cell, a);
        if (json)
            cells.add(
                Json::object().set("name", ctx.args.operands[i]).set("text", oneLine(a.text)));
        else
            std::printf("%s\n", oneLine(a.text).c_str());
    }
    if (json)
        printJson(Json::object().set("file", ctx.args.operands[0]).set("cells", std::move(cells)));
    return status;
}

// All assignments are applied in memory first; one refusal anywhere means nothing is saved. A word
// without '=' ends the command at once with a usage error, also before saving.
int runSet(Context& ctx) {
    Session s(ctx);
    const std::string& path = ctx.args.operands[0];
    if (int code = s.open(path)) return code;
    const auto placed = itemPlacements(s.doc);
    std::vector<std::string> refused;
    for (std::size_t i = 1; i < ctx.args.operands.size(); ++i) {
        const std::string& assignment = ctx.args.operands[i];
        // Splits at the first '=', so the text may contain '='. For example, "Name@3=a=b" types
        // "a=b".
        const std::size_t eq = assignment.find('=');
        if (eq == std::string::npos)
            return usageError(ctx.command, "'" + assignment + "' is no ITEM[@RECORD]=TEXT");
        if (namesCellRange(assignment.substr(0, eq))) {
            setCellRange(s, placed, assignment.substr(0, eq), assignment.substr(eq + 1), refused);
            continue;
        }
        std::string error;
        const auto cell = cellNamed(s.doc, placed, assignment.substr(0, eq), error);
        if (!cell) {
            refused.push_back(cellError(assignment.substr(0, eq), error));
            continue;
        }
        const std::string typed = assignment.substr(eq + 1);
        const TypedResult r = typeIntoCell(s.doc.cells(), *cell, typed);
        // A refusal stops the save. A limited result is still taken, and only gets a note.
        if (!r.taken)
            refused.push_back(refusalMessage(cellTitle(s.doc, placed, *cell), typed, r.reason));
        // Taken, but not as typed: the script's author hears what was stored.
        if (r.limited)
            std::fprintf(stderr, "qxr: %s: \"%s\" %s\n",
                         escapedText(cellTitle(s.doc, placed, *cell)).c_str(),
                         escapedText(typed).c_str(), limitedNote(r.shown).c_str());
    }
    if (!refused.empty()) {
        for (const std::string& m : refused)
            std::fprintf(stderr, "qxr: %s\n", escapedText(m).c_str());
        std::fprintf(stderr, "qxr: nothing saved\n");
        return kExitRefused;
    }
    // Without --output the input file is overwritten.
    const std::string out = ctx.args.has("output") ? ctx.args.value("output") : path;
    return s.doc.save(out).code;
}

int runCheck(Context& ctx) {
    Session s(ctx);
    if (int code = s.open(ctx.args.operands[0])) return code;
    const CheckFindings f =
        collectFindings(ctx.texts, s.doc.parser(), s.doc.checker(), s.doc.kind(), true);
    // Each sheet with a finding, then the cells behind it as their sheet
    // names them and what the check asks for.
    const std::vector<FindingLine> lines = describeFindings(s.doc, f);
    const bool json = ctx.args.has("json");
    Json findings = Json::array();
    Json cells;
    std::string group;
    const FindingLine* last = nullptr;
    // Flushes the current group. It moves cells out, so cells must be reset before the next group
    // is filled.
    const auto endGroup = [&] {
        if (!last) return;
        findings.add(Json::object()
                         .set("severity", last->error ? "error" : "warning")
                         .set("sheet", oneLine(last->sheet))
                         .set("sheet_caption", oneLine(last->sheetCaption))
                         .set("cells", std::move(cells)));
    };
    // Consecutive lines with the same severity and sheet form one group. The same sheet appearing
    // again later, after other lines, starts a new group and prints a new heading.
    for (const FindingLine& line : lines) {
        if (!last || last->error != line.error || last->sheet != line.sheet) {
            endGroup();
            cells = Json::array();
            // The caption is shown alone when it equals the sheet name; otherwise it reads
            // "Caption  (sheet)".
            const std::string named = line.sheetCaption == line.sheet
                                          ? line.sheet
                                          : line.sheetCaption + "  (" + line.sheet + ")";
            if (!json)
                std::printf("%s%s\n", line.error ? "error    " : "warning  ",
                            oneLine(named).c_str());
        }
        // last points into lines, which lives until the function returns, so endGroup can read it
        // after the loop.
        last = &line;
        // A line with no cell name only opens its group's heading.
        if (line.cellName.empty()) continue;
        cells.add(Json::object().set("cell", oneLine(line.cellName)).set("why", oneLine(line.why)));
        if (!json)
            std::printf("         %s: %s\n", oneLine(line.cellName).c_str(),
                        oneLine(line.why).c_str());
    }
    endGroup();
    if (json)
        printJson(Json::object()
                      .set("file", ctx.args.operands[0])
                      .set("errors", static_cast<long long>(f.errors.size()))
                      .set("warnings", static_cast<long long>(f.warnings.size()))
                      .set("findings", std::move(findings)));
    // The totals always go to standard error, so they stay out of the JSON on standard output.
    std::fprintf(stderr, "%zu error%s, %zu warning%s\n", f.errors.size(),
                 f.errors.size() == 1 ? "" : "s", f.warnings.size(),
                 f.warnings.size() == 1 ? "" : "s");
    // Errors take precedence over warnings in the exit code.
    if (!f.errors.empty()) return kExitCheckErrors;
    return f.warnings.empty() ? 0 : kExitCheckWarnings;
}

// For every model kind, opens a fresh factory image and visits every openable sheet at bank 0,
// counting only cells with an item in [0, kNoItem).
int runCoverage(Context& ctx) {
    std::printf("%-12s %6s %6s %6s %6s %6s\n", "variant", "sheets", "cells", "items", "*Yet*",
                "error");
    std::set<int> everywhere;
    int status = 0;
    for (ModelKind kind : allModelKinds()) {
        Session s(ctx);
        s.newImage(kind);
        std::set<std::string> sheets;
        std::set<int> items;
        int cells = 0, yet = 0, errors = 0;
        for (const Document::OpenableSheet& o : s.doc.openableSheets(true)) {
            const SheetDescriptor& d = o.sheet;
            sheets.insert(d.key);
            const HeadlessSheet sheet = s.sheet(d, 0);
            sheet.forEachCell(s.doc.cells(), [&](int, int, const Cell& c, const ItemAnswer& a) {
                if (c.item < 0 || c.item >= kNoItem) return;
                ++cells;
                items.insert(c.item);
                if (a.text.find("*Yet*") != std::string::npos) ++yet;
                // A list value without its caption shows the list's "error".
                if (a.text == "error") ++errors;
            });
        }
        everywhere.insert(items.begin(), items.end());
        std::printf("%-12s %6zu %6d %6zu %6d %6d\n", kindShortName(kind), sheets.size(), cells,
                    items.size(), yet, errors);
        // Any "*Yet*" or "error" cell marks the run as refused, but every remaining kind is still
        // reported.
        if (yet || errors) status = kExitRefused;
    }
    // everywhere is the union of the items placed in every kind, compared with kNoItem.
    std::printf("items on some sheet of some variant: %zu of %d\n", everywhere.size(), kNoItem);
    return status;
}

int runItems(Context& ctx) {
    // Without --model, the items listed are those of "Lmr".
    std::string model = ctx.args.has("model") ? ctx.args.value("model") : "Lmr";
    const std::optional<ModelKind> kind = kindFromShortName(model);
    if (!kind) return unknownModel(ctx, model);
    Session s(ctx);
    s.newImage(*kind);
    const auto placed = itemPlacements(s.doc);
    const std::string sheet = ctx.args.value("sheet");
    const bool json = ctx.args.has("json");
    Json items = Json::array();
    for (const auto& [id, p] : placed) {
        // --sheet goes through sheetNamed, but only the key is compared with the placement's
        // sheet.
        if (!sheet.empty() && sheetNamed(sheet).key != p.sheet) continue;
        if (json)
            items.add(Json::object().set("item", std::string(itemName(id))).set("sheet", p.sheet));
        else
            std::printf("%-40s %s\n", std::string(itemName(id)).c_str(), p.sheet.c_str());
    }
    if (json) printJson(Json::object().set("model", model).set("items", std::move(items)));
    return 0;
}

}  // namespace qx::cli
