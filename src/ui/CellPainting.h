#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <memory>
#include <unordered_map>

#include "overlay/Colors.h"
#include "overlay/Font.h"
#include "overlay/LayoutEnv.h"

namespace qx::ui {

// The overlay's colours on this desktop: system colours from the palette.
QColor toQColor(cmcColor color, const QPalette& palette);

// Real fonts for the overlay's fonts, made once each. An empty face takes
// the family of `base`.
class CellFonts {
public:
    explicit CellFonts(QFont base) : base_(std::move(base)) {}

    struct Entry {
        QFont font;
        QFontMetrics metrics;
    };
    const Entry& of(const cmcFont& font);
    void clear() { fonts_.clear(); }

private:
    struct Hash {
        std::size_t operator()(const cmcFont& f) const;
    };
    QFont base_;
    std::unordered_map<cmcFont, std::unique_ptr<Entry>, Hash> fonts_;
};

// Sizes the layout's columns and rows with the fonts the grid paints in.
class QtTextMeasure : public cmcTextMeasure {
public:
    explicit QtTextMeasure(CellFonts& fonts) : fonts_(fonts) {}
    Extent lineExtent(const cmcFont& font, std::string_view line) override;

private:
    CellFonts& fonts_;
};

}  // namespace qx::ui
