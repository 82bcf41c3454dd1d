// qxr diff: two images compared setting by setting, as their sheets name
// the settings.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ImageCompare.h"
#include "cli/Commands.h"
#include "cli/Diff.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "common/JsonText.h"
#include "image/Banks.h"
#include "overlay/GTex.h"
#include "overlay/SheetDescriptor.h"

namespace qx::cli {
namespace {

// A negative bank stands for a setting outside any bank and gives an empty cell; otherwise the
// number as bankNumber tells it to a person.
std::string bankText(int bank) {
    return bank < 0 ? std::string() : std::to_string(bankNumber(bank));
}

// The sheet as a person names it: a channel sheet's descriptor counts its
// bank from 0, as the overlay does, so it goes without it; the bank is told
// from 1 beside it.
std::string descriptorText(const SettingDifference& d) {
    const SheetDescriptor sheet = parseSheetDescriptor(d.sheet);
    // A descriptor with no bank is shown as it stands.
    if (sheet.bank() < 0) return d.sheet;
    // The descriptor rebuilt from kind and key alone, so the bank appears only in its own column.
    return sheet.kind.empty() ? sheet.key : "[" + sheet.kind + "]" + sheet.key;
}

// Memory above the used end of both images: no difference, named so that
// nobody takes it for one.
constexpr const char* kUnusedMemory = "unused memory, not written";

std::string rangeText(const UnshownBytes& r) {
    char text[48];
    // Five hex digits a bound: first 0x1A0 and last 0x1AF give "001A0-001AF".
    std::snprintf(text, sizeof text, "%05X-%05X", static_cast<unsigned>(r.first),
                  static_cast<unsigned>(r.last));
    return text;
}

// The cell as a person reads it: "Rx (MHz), 1-  5", or a setting's caption.
std::string cellText(const SettingDifference& d) {
    // A setting's caption alone fills whichever part is empty; with both, column before row.
    if (d.column.empty()) return d.rowLabel;
    if (d.rowLabel.empty()) return d.column;
    return d.column + ", " + d.rowLabel;
}

void printPlain(const ImageComparison& c) {
    const SettingDifference* last = nullptr;
    for (const SettingDifference& d : c.differences) {
        // A heading is printed each time the sheet differs from the previous difference's, so a
        // sheet whose differences are not adjacent is headed again.
        if (!last || last->sheet != d.sheet) {
            const std::string descriptor = descriptorText(d);
            // When the caption is the descriptor itself, it is not printed twice.
            const std::string named =
                d.sheetCaption == d.sheet ? descriptor : d.sheetCaption + "  (" + descriptor + ")";
            std::printf("%s\n", oneLine(named).c_str());
        }
        last = &d;
        switch (d.kind) {
            case SettingDifference::Kind::Changed:
                std::printf("  %s: %s -> %s\n", oneLine(cellText(d)).c_str(),
                            oneLine(d.before).c_str(), oneLine(d.after).c_str());
                break;
            case SettingDifference::Kind::Added:
                std::printf("  + %s: %s\n", oneLine(d.rowLabel).c_str(), oneLine(d.after).c_str());
                break;
            case SettingDifference::Kind::Removed:
                std::printf("  - %s: %s\n", oneLine(d.rowLabel).c_str(), oneLine(d.before).c_str());
                break;
        }
    }
    // Differing bytes that no cell shows are counted and listed by range, so they are not lost
    // from the output.
    if (c.unshownBytes > 0) {
        std::printf("bytes no cell shows: %d differ in %zu range%s\n", c.unshownBytes,
                    c.unshown.size(), c.unshown.size() == 1 ? "" : "s");
        for (const UnshownBytes& r : c.unshown)
            std::printf("  %s: %d byte%s\n", rangeText(r).c_str(), r.count,
                        r.count == 1 ? "" : "s");
    }
    // The unused range is printed only when it has bytes, and always marked as no difference.
    if (c.unused.count > 0)
        std::printf("%s: %d byte%s in %s (no difference)\n", kUnusedMemory, c.unused.count,
                    c.unused.count == 1 ? "" : "s", rangeText(c.unused).c_str());
}

void printTsv(const ImageComparison& c) {
    std::vector<std::vector<std::string>> rows = {
        {"kind", "sheet", "descriptor", "bank", "row", "column", "item", "before", "after"}};
    for (const SettingDifference& d : c.differences)
        rows.push_back({differenceKindName(d.kind), oneLine(d.sheetCaption),
                        oneLine(descriptorText(d)), bankText(d.bank), oneLine(d.rowLabel),
                        oneLine(d.column), d.item, oneLine(d.before), oneLine(d.after)});
    // For byte ranges the row column holds the range and the column column the count; the setting
    // columns stay empty.
    for (const UnshownBytes& r : c.unshown)
        rows.push_back({"bytes", "", "", "", rangeText(r), std::to_string(r.count), "", "", ""});
    if (c.unused.count > 0)
        rows.push_back({"unused", kUnusedMemory, "", "", rangeText(c.unused),
                        std::to_string(c.unused.count), "", "", ""});
    printTable(rows, true);
}

// One difference a line, so that the output still reads (and greps) line
// by line.
void printJson(const ImageComparison& c) {
    JsonValue differences = JsonValue::array();
    for (const SettingDifference& d : c.differences)
        differences.push_back({
            {"kind", differenceKindName(d.kind)},
            {"sheet", jsonString(d.sheetCaption, JsonBytes::Single)},
            {"descriptor", jsonString(descriptorText(d), JsonBytes::Single)},
            {"bank", d.bank < 0 ? JsonValue() : JsonValue(bankNumber(d.bank))},
            {"row", jsonString(d.rowLabel, JsonBytes::Single)},
            {"column", jsonString(d.column, JsonBytes::Single)},
            {"item", jsonString(d.item, JsonBytes::Single)},
            {"before", jsonString(d.before, JsonBytes::Single)},
            {"after", jsonString(d.after, JsonBytes::Single)},
        });
    JsonValue unshown = JsonValue::array();
    for (const UnshownBytes& r : c.unshown)
        unshown.push_back({{"first", r.first}, {"last", r.last}, {"count", r.count}});
    // Each text is passed through jsonString with JsonBytes::Single, as are all the setting texts
    // above.
    const UnshownBytes& u = c.unused;
    // "unused" is null when no unused range exists, so readers need not test for a zero count.
    const JsonValue out = {
        {"equal", c.equal()},
        {"differences", std::move(differences)},
        {"unshownBytes", c.unshownBytes},
        {"unshown", std::move(unshown)},
        {"unused", u.count > 0 ? JsonValue{{"first", u.first}, {"last", u.last}, {"count", u.count}}
                               : JsonValue()}};
    std::printf("%s\n", jsonText(out, JsonLayout::Rows, JsonChars::Ascii).c_str());
}

}  // namespace

// Returns 0 when there is no --sheet or it names a sheet; a sheet is accepted only when the text
// table holds "<key>_Cells" at index 0, else the usage error's status is returned and options stay
// untouched.
int comparisonOptions(const Context& ctx, CompareOptions& options) {
    if (!ctx.args.has("sheet")) return 0;
    const SheetDescriptor d = parseSheetDescriptor(ctx.args.value("sheet"));
    std::string probe;
    if (d.key.empty() || !ctx.texts.tryText(d.key + "_Cells", 0, probe))
        return usageError(ctx.command, "'" + escapedText(ctx.args.value("sheet")) +
                                           "' is no sheet of the overlay (qxr show FILE "
                                           "--tree lists them)");
    options.sheetKey = d.key;
    return 0;
}

int showComparison(const Context& ctx, Document& mine, Document& other,
                   const CompareOptions& options) {
    const ImageComparison c = compareImages(mine, other, options);
    // A refused comparison prints nothing else and reports kExitRefused, never equal or different.
    if (c.refused()) {
        std::fprintf(stderr, "qxr: %s\n", c.refusal.c_str());
        return kExitRefused;
    }
    // --json is tested before --tsv; runDiff refuses both together, so the order only matters to
    // other callers.
    if (ctx.args.has("json"))
        printJson(c);
    else if (ctx.args.has("tsv"))
        printTsv(c);
    else
        printPlain(c);
    // 0 when the images are equal, kExitDiffer otherwise.
    return c.equal() ? 0 : kExitDiffer;
}

int runDiff(Context& ctx) {
    if (ctx.args.has("tsv") && ctx.args.has("json"))
        return usageError(ctx.command, "--tsv and --json exclude each other");
    CompareOptions options;
    // Options are checked before any file is opened, so a bad command line is told before a file
    // error.
    if (const int status = comparisonOptions(ctx, options)) return status;
    // A file that cannot be opened is trouble, never "different": its
    // result code would read as 1 to a script.
    Session mine(ctx);
    // Whatever code open gives, a first file that does not open reports kExitNoInput.
    if (mine.open(ctx.args.operands[0])) return kExitNoInput;
    const std::unique_ptr<Document> other = mine.doc.openBeside(ctx.args.operands[1]);
    if (!other) return kExitNoInput;
    return showComparison(ctx, mine.doc, *other, options);
}

}  // namespace qx::cli
