/*
 * Turns a cell, its font, its item answer and its screen or print state into colours, and places
 * text, markers and the check mark inside a cell rectangle. Every function here is pure, so the
 * painter can call them in any order.
 */
#include "sheets/CellDrawing.h"

#include <algorithm>

namespace qx {
namespace {

bool windowOrWhite(Color c) {
    return c == clWindow || c == clWhite;
}

bool greyText(Color c) {
    return c == clBtnFace || c == clSilver || c == clGrayText;
}

}  // namespace

CellLook cellLook(const Cell& cell, const Font& font, const ItemAnswer& answer,
                  const CellState& state) {
    CellLook look;
    look.rule = cell.has(kFlagB);
    // On paper, only window or white cells count as light; any other colour prints as `kPrintDark`
    // with white ink.
    if (state.printing) {
        // Paper shows no selection, and only black on white or white on dark.
        const bool light = windowOrWhite(cell.color);
        look.background = light ? clWhite : kPrintDark;
        look.fillBackground = !light;
        look.ink = light ? clBlack : clWhite;
        look.ruleColor = light ? clBlack : clWhite;
        return look;
    }
    look.background = cell.color;
    const bool lit = state.highlighted && !state.editing;
    // When focused, the cell shows the highlight colour, otherwise button face. The editor
    // covering the cell suppresses both.
    if (lit) look.background = state.active ? clHighlight : clBtnFace;
    look.ink = answer.color == ItemColor::Grey ? clGrayText : font.color;
    if (lit && look.background == clHighlight) look.ink = clHighlightText;
    // Grey text would vanish on the grey of an inactive highlight.
    if (lit && look.background == clBtnFace && greyText(look.ink)) look.ink = clWindow;
    // The rule is grey on light cells and white on coloured ones.
    look.ruleColor = windowOrWhite(cell.color) ? clGray : clWhite;
    return look;
}

// For top 0, bottom 20, text 12 and margin 1: centre gives 4, far gives 7, near gives 1.
int textTop(Align vertical, int top, int bottom, int textHeight, int margin) {
    switch (vertical) {
        case Align::Centre:
            return top + (bottom - top - textHeight) / 2;
        case Align::Far:
            return bottom - textHeight - margin;
        case Align::Near:
            break;
    }
    return top + margin;
}

// Horizontal insets are four margins. For left 0, right 100, width 30 and margin 1: near gives 4,
// centre gives 35, far gives 67.
int lineLeft(Align horizontal, int left, int right, int lineWidth, int margin) {
    switch (horizontal) {
        case Align::Centre:
            return left + (right - left - lineWidth) / 2;
        case Align::Far:
            return right - lineWidth - 4 * margin + 1;
        case Align::Near:
            break;
    }
    return left + 4 * margin;
}

int markerLeft(int position, Align horizontal, int left, int right, int textRight, int size) {
    // Position 3 follows the text but is clamped to `rightEdge`. With right 100 and size 12 that
    // is 87, even if the text ends at 95.
    if (position == 0) position = horizontal == Align::Far ? 1 : 3;
    const int rightEdge = right - size - 1;
    if (position == 1) return left + size / 8;
    if (position == 3) return std::min(textRight, rightEdge);
    return rightEdge;
}

// For a 40x20 cell, d is 20 and k is 14. The mark starts at dx 13, dy 3, leaving 0.15 of the
// square as a border on each side.
std::array<CellPoint, 6> checkMarkPolygon(int w, int h) {
    const double d = std::min(w, h);
    const int dx = static_cast<int>(h < w ? ((w - h) + 0.3 * h) / 2 : 0.3 * w / 2);
    const int dy = static_cast<int>(w < h ? ((h - w) + 0.3 * w) / 2 : 0.3 * h / 2);
    const double k = 0.7 * d;
    const auto at = [&](double x, double y) {
        return CellPoint{dx + static_cast<int>(x), dy + static_cast<int>(y)};
    };
    return {at(0, 0.4 * k),  at(0, 0.6 * k),  at(0.4 * k, k),
            at(k, 0.35 * k), at(k, 0.15 * k), at(0.4 * k, 0.7 * k)};
}

}  // namespace qx
