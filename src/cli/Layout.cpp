// qxr layout: the built form of an overlay layout, for checking a section
// without the desktop program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "cli/Commands.h"
#include "cli/Text.h"
#include "common/Fatal.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/ImageConditions.h"
#include "overlay/Names.h"
#include "overlay/Outline.h"
#include "overlay/SelList.h"
#include "overlay/SheetDescriptor.h"
#include "overlay/SheetLayout.h"

namespace qx::cli {
namespace {

// Newlines and double quotes are escaped here; every other character goes through escapedText
// alone, one byte at a time, and the whole is wrapped in double quotes.
std::string shownQuoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '\n') {
            q += "\\n";
        } else if (c == '"') {
            q += "\\\"";
        } else {
            q += escapedText(std::string_view(&c, 1));
        }
    }
    return q + "\"";
}

std::string hex(Color c) {
    char s[16];
    // Eight upper-case hex digits, zero-padded: 255 gives 0x000000FF, eleven bytes with the
    // terminator, well inside the buffer of 16.
    std::snprintf(s, sizeof s, "0x%08X", c);
    return s;
}

// Flags as markup letters: alignment first, then W H + B, S T, Flag0-7.
std::string flagText(const Cell& c) {
    std::string s;
    // The alignment's enum value indexes the letters: 0 gives '<', 1 '^', 2 '>', 3 '?'; the
    // vertical values map the same way to '~', '-', '_', '?'.
    s += "<^>?"[static_cast<int>(c.horzAlign())];
    s += "~-_?"[static_cast<int>(c.vertAlign())];
    if (c.has(kFlagW)) s += 'W';
    if (c.has(kFlagH)) s += 'H';
    if (c.has(kFlagJoin)) s += '+';
    if (c.has(kFlagB)) s += 'B';
    if (c.selectable()) s += 'S';
    if (c.showsRowHighlight()) s += 'T';
    // Each set numbered flag adds a blank and its name, so horizontal value 0, vertical value 1, W
    // and flag 3 read "<-W Flag3".
    for (int n = 0; n < 8; ++n) {
        if (c.flag(n)) s += " Flag" + std::to_string(n);
    }
    return s;
}

std::string fontText(const Font& f) {
    std::string s = "font " + std::to_string(f.height);
    if (!f.face.empty()) s += " '" + f.face + "'";
    if (f.style & kFontBold) s += " bold";
    if (f.style & kFontItalic) s += " italic";
    if (f.style & kFontUnderline) s += " underline";
    if (f.style & kFontStrikeOut) s += " strike-out";
    return s + " " + hex(f.color);
}

std::string cellText(const Cell& c) {
    std::string s;
    if (c.cellType != kNoCellType) s += std::string(cellTypeName(c.cellType)) + ".";
    s += c.item == kNoItem ? std::string("-") : std::string(itemName(c.item));
    // The index is shown whenever there is an item, and without one only when nonzero: no item
    // with index 2 gives "-[2]", no item with index 0 just "-".
    if (c.item != kNoItem || c.index != 0) s += "[" + std::to_string(c.index) + "]";
    s += "  " + flagText(c);
    if (!c.text.empty()) s += "  " + shownQuoted(c.text);
    if (!c.argument.empty()) s += "  arg " + shownQuoted(c.argument);
    if (c.imageIndex != -1) s += "  image " + std::to_string(c.imageIndex);
    // The colour is named only where it differs from the basic cell's colour, or from clWindow
    // when the cell has no basic cell.
    if (c.color != (c.basic ? c.basic->color : clWindow)) s += "  colour " + hex(c.color);
    if (c.font) s += "  " + fontText(*c.font);
    if (!c.popupMenu.empty()) s += "  popup " + c.popupMenu;
    return s;
}

// An empty cell of the grid colour says nothing; its alignment has no text
// to place.
bool plain(const Cell& c) {
    const Color grid = c.basic ? c.basic->color : clWindow;
    // Alignment bits are masked out of layoutFlags, so a cell that differs only in its alignment
    // still counts as plain and is left out of the listing.
    return c.item == kNoItem && c.text.empty() && !c.font && c.popupMenu.empty() &&
           (c.layoutFlags & ~(kAlignHorzMask | kAlignVertMask)) == 0 && c.optionFlags == 0 &&
           c.extraFlags == 0 && c.color == grid;
}

const char* kindText(SheetKind k) {
    switch (k) {
        case SheetKind::Settings:
            return "settings sheet";
        case SheetKind::Channel:
            return "channel sheet";
        case SheetKind::RepeaterSite:
            return "repeater site sheet";
        default:
            return "plain sheet";
    }
}

// Prints the sheet's header, style, basic cell and column widths, then row by row each cell that
// is not plain, together with its column.
void printSheet(const SheetLayout& sheet, const std::string& key, ModelKind kind) {
    const SheetStyle& st = sheet.style();
    std::printf("sheet %s (%s, model %s)\n", key.c_str(), kindText(sheet.kind()),
                kindShortName(kind));
    std::printf("grid: %d rows, %d columns; fixed %d columns, %d rows; multi-select %s\n",
                sheet.rowCount(), sheet.colCount(), sheet.fixedCols(), sheet.fixedRows(),
                st.multiSelect == MultiSelect::Cell   ? "cell"
                : st.multiSelect == MultiSelect::Line ? "line"
                                                      : "none");
    if (!st.title.empty())
        std::printf("title: %s, height %d\n", shownQuoted(st.title).c_str(), sheet.titleHeight());
    if (st.noPrint) std::printf("not printed\n");
    if (st.printFontRatio != 100) std::printf("print font ratio: %d%%\n", st.printFontRatio);
    std::printf("basic cell: %s\n", cellText(sheet.basicCell()).c_str());
    std::printf("column widths:");
    for (int c = 0; c < sheet.colCount(); ++c)
        std::printf(" %d", sheet.colWidth(c));
    std::printf("\n");
    for (int r = 0; r < sheet.rowCount(); ++r) {
        const SheetRow& row = sheet.row(r);
        std::printf("row %d: line %d, height %d%s\n", r, row.line, sheet.rowHeight(r),
                    row.select ? "" : ", not selectable");
        for (int c = 0; c < sheet.colCount(); ++c) {
            const Cell& cell = sheet.cell(c, r);
            if (!plain(cell)) std::printf("  col %d: %s\n", c, cellText(cell).c_str());
        }
    }
}

void printNodes(const std::vector<OutlineNode>& nodes, int level) {
    for (const auto& n : nodes) {
        // %*s with an empty string gives 2*level blanks: roots start at column 0, their children
        // at 2, and so on down the recursion.
        std::printf("%*s+%s\n", 2 * level, "", cellText(n.cell).c_str());
        printNodes(n.children, level + 1);
    }
}

// A fault in an overlay file the user names is what the command looks for,
// not a fault of the program: it is refused with the file's name. Only while
// that file is read; the shipped overlay's faults stay the program's.
class FaultsOfTheUsersOverlay {
public:
    // With an empty file name nothing is replaced, so the shipped overlay's faults reach whatever
    // handler was already in place.
    explicit FaultsOfTheUsersOverlay(const std::string& file) : active_(!file.empty()) {
        if (!active_) return;
        previous_ = setFatalHandler([file](const std::string&, const std::string& text) {
            std::fprintf(stderr, "qxr layout: %s: %s\n", file.c_str(), text.c_str());
            // Flushes every open stream first, because _Exit leaves without flushing streams or
            // running destructors and atexit handlers.
            std::fflush(nullptr);
            std::_Exit(kExitRefused);
        });
    }
    // Puts back the handler saved at construction, so faults after the user's file was read go to
    // the program's own handler again.
    ~FaultsOfTheUsersOverlay() {
        if (active_) setFatalHandler(previous_);
    }
    FaultsOfTheUsersOverlay(const FaultsOfTheUsersOverlay&) = delete;
    FaultsOfTheUsersOverlay& operator=(const FaultsOfTheUsersOverlay&) = delete;

private:
    bool active_;
    FatalHandler previous_;
};

int noSection(const std::string& sections) {
    std::fprintf(stderr, "qxr layout: the overlay has no section %s\n", sections.c_str());
    return kExitRefused;
}

}  // namespace

int runLayout(Context& ctx) {
    const std::string& key = ctx.args.operands[0];
    // Without --model the variant is Lmr; an unknown short name is refused through unknownModel.
    const std::string model = ctx.args.has("model") ? ctx.args.value("model") : "Lmr";
    const std::string overlay = ctx.args.value("overlay"), itemName = ctx.args.value("item");
    const std::optional<ModelKind> found = kindFromShortName(model);
    if (!found) return unknownModel(ctx, model);
    const ModelKind kind = *found;

    cmcGTex ownTexts;
    cmcGTex* texts = &ctx.texts;
    if (!overlay.empty()) {
        // The file is opened only to test that it can be read, so a missing or unreadable file is
        // refused with the system's reason and kExitNoInput; the reading itself is left to
        // setFileSource.
        std::FILE* f = std::fopen(overlay.c_str(), "rb");
        if (!f) {
            std::fprintf(stderr, "qxr layout: cannot read the overlay file %s: %s\n",
                         overlay.c_str(), std::strerror(errno));
            return kExitNoInput;
        }
        std::fclose(f);
        ownTexts.setFileSource(overlay);
        // From here every section is looked up in the user's overlay instead of the one in the
        // context.
        texts = &ownTexts;
    }
    // Cell models come from the main overlay, which here is the one read.
    CellParser parser(*texts);

    std::string probe;
    if (!itemName.empty()) {
        std::string error;
        const std::optional<int> item = itemNamed(itemName, error);
        if (!item) {
            std::fprintf(stderr, "qxr layout: %s\n", error.c_str());
            return kExitRefused;
        }
        // Without a <key>_Cells section the list is refused before the cache is asked for it.
        if (!texts->tryText(key + "_Cells", 0, probe)) return noSection(key + "_Cells");
        cmcFCache lists(*texts, parser);
        // The lambda limits the fault guard to the list lookup; the returned reference points into
        // lists, which stays alive for the printing below.
        const SelList& list = [&]() -> const SelList& {
            const FaultsOfTheUsersOverlay faults(overlay);
            return lists.list(key, *item);
        }();
        std::printf("list %s for %s: %d rows, %d columns, %d choices\n", key.c_str(),
                    itemName.c_str(), list.rowCount, list.colCount, list.choiceCount());
        for (const Choice& c : list.byPosition)
            std::printf("  value %d  row %d  col %d  %s\n", c.value, c.row, c.col,
                        shownQuoted(c.caption).c_str());
        return 0;
    }

    // The key is parsed into a descriptor whose key names the sections: a _Cells section makes a
    // sheet, and failing that a _Body section makes an outline.
    const SheetDescriptor descriptor = parseSheetDescriptor(key);
    if (texts->tryText(descriptor.key + "_Cells", 0, probe)) {
        // The directives ask about a new image of the chosen variant.
        ImageSet images(place::kImageSize);
        // The model controller is given the context's texts, not the user's overlay, while the
        // sheet below is built from texts.
        ModelController models(images, ctx.texts, ctx.screen);
        models.changeModel(kind, false);
        models.newImage();
        ImageConditions conditions(kind, images.main());
        FixedPitchMeasure measure;
        SheetOptions options;
        options.kind = descriptor.sheetKind();
        options.conditions = &conditions;
        options.measure = &measure;
        // The sheet is built in an immediately invoked lambda, so the guard is gone before
        // printing and a fault while printing is the program's again.
        const SheetLayout sheet = [&] {
            const FaultsOfTheUsersOverlay faults(overlay);
            return buildSheet(descriptor.key, *texts, parser, options);
        }();
        printSheet(sheet, descriptor.key, kind);
        return 0;
    }
    if (texts->tryText(descriptor.key + "_Body", 0, probe)) {
        const Outline outline = [&] {
            const FaultsOfTheUsersOverlay faults(overlay);
            return buildOutline(descriptor.key, *texts, parser);
        }();
        std::printf("outline %s: %d entries\n", descriptor.key.c_str(), outline.nodeCount());
        std::printf("basic cell: %s\n", cellText(*outline.basic).c_str());
        printNodes(outline.roots, 0);
        return 0;
    }
    // Neither section exists, so both names appear in the refusal.
    return noSection(descriptor.key + "_Cells or " + descriptor.key + "_Body");
}

}  // namespace qx::cli
