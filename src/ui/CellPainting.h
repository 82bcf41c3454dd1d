#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <QStaticText>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "overlay/Colors.h"
#include "overlay/Font.h"
#include "overlay/LayoutEnv.h"
#include "sheets/SheetView.h"

class QPainter;
class QRect;

namespace qx {
class ChangedCells;
}

namespace qx::ui {

// The overlay's colours on this desktop: system colours from the palette.
QColor toQColor(Color color, const QPalette& palette);

// Real fonts for the overlay's fonts, made once each. An empty face takes
// the family of `base`.
class CellFonts {
public:
    explicit CellFonts(QFont base) : base_(std::move(base)) {}

    struct Entry {
        QFont font;
        QFontMetrics metrics;
    };
    const Entry& of(const Font& font);
    // The font of a cell that names none is the default one.
    const Entry& of(const Font* font) { return of(font ? *font : Font{}); }
    void clear() { fonts_.clear(); }

private:
    struct Hash {
        std::size_t operator()(const Font& f) const;
    };
    QFont base_;
    std::unordered_map<Font, std::unique_ptr<Entry>, Hash> fonts_;
};

// Sizes the layout's columns and rows with the fonts the grid paints in.
class QtTextMeasure : public TextMeasure {
public:
    explicit QtTextMeasure(CellFonts& fonts) : fonts_(fonts) {}
    Extent lineExtent(const Font& font, std::string_view line) override;

private:
    CellFonts& fonts_;
};

// Paper is white and ink black, whatever the desktop's colours are.
QPalette paperPalette();

// Where cells are painted and what besides their own look shows on them.
struct CellSurface {
    const QPalette* palette = nullptr;
    bool printing = false;  // paper colours, no selection, markers as shapes
    bool active = false;    // the grid has the focus, or is a choice window
    CellPos editing;        // under the in-place editor
    // The cells changed since the image was saved or read, marked in a
    // corner on screen; none on paper or when the user turned marks off.
    const ChangedCells* changed = nullptr;
};

// Columns (or rows) in the order a surface shows them: `index[i]` lies from
// `edge[i]` to `edge[i + 1]`.
struct CellLanes {
    std::vector<int> index;
    std::vector<int> edge;
    void clear(int start) {
        index.clear();
        edge.assign(1, start);
    }
    void add(int i, int size) {
        index.push_back(i);
        edge.push_back(edge.back() + size);
    }
    int count() const { return static_cast<int>(index.size()); }
};

// Paints cells as the core's sheet model answers them, on screen and on
// paper alike: colours, text, rules, check marks, markers, joined cells and
// the highlight of the current cell and the range.
class CellPainter {
public:
    explicit CellPainter(CellFonts& fonts) : fonts_(fonts) {}

    // The colour a surface is filled with before its cells are painted.
    QColor ground(const SheetLayout& sheet, const CellSurface& surface) const;

    // The cells of `rows` x `cols` that `clip` touches. A cell continued from
    // the left is painted once, from its origin's content; with `whole` a
    // joined cell keeps its full width where its origin or end lies outside
    // the lanes (a scrolled grid), else it covers the lanes it has (a page).
    void paint(QPainter& p, SheetView& sheet, const CellSurface& surface, const CellLanes& cols,
               const CellLanes& rows, const QRect& clip, bool whole);
    // One cell's content over `rect`.
    void paintCell(QPainter& p, SheetView& sheet, const CellSurface& surface, int col, int row,
                   const QRect& rect);
    // The title bar above the cells.
    void paintTitle(QPainter& p, const SheetLayout& sheet, const QPalette& palette,
                    const QRect& bar);

    // Cells painted since the last reset: a measure of a repaint's work.
    int painted() const { return painted_; }
    void resetCount() { painted_ = 0; }
    // Fonts about to go: the texts laid out in them go too.
    void forgetTexts() { laidOut_.clear(); }

private:
    const QStaticText& staticText(const CellFonts::Entry& font, std::string_view line);
    void paintMarker(QPainter& p, const QRect& box, bool error, bool printing);
    void forgetPen();

    CellFonts& fonts_;
    ItemAnswer answer_;
    int painted_ = 0;
    // Laid-out texts by font and text.
    std::unordered_map<std::string, QStaticText> laidOut_;
    std::string textKey_;
    // What the painter holds while cells are painted, to set only changes.
    const CellFonts::Entry* penFont_ = nullptr;
    Color penInk_ = 0;
};

}  // namespace qx::ui
