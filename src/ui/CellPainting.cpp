#include "ui/CellPainting.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace qx::ui {

QColor toQColor(cmcColor color, const QPalette& palette) {
    if (!(color & kSystemColorBit)) {
        return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                      static_cast<int>((color >> 16) & 0xFF));
    }
    switch (color) {
        case clWindow:
            return palette.color(QPalette::Base);
        case clWindowText:
            return palette.color(QPalette::Text);
        case clHighlight:
            return palette.color(QPalette::Highlight);
        case clHighlightText:
            return palette.color(QPalette::HighlightedText);
        case clBtnFace:
            return palette.color(QPalette::Button);
        case clGrayText:
            return palette.color(QPalette::Disabled, QPalette::Text);
        default:
            break;
    }
    return palette.color(QPalette::WindowText);
}

std::size_t CellFonts::Hash::operator()(const cmcFont& f) const {
    std::size_t h = std::hash<std::string>()(f.face);
    h = h * 31 + static_cast<std::size_t>(f.height);
    h = h * 31 + f.style;
    h = h * 31 + static_cast<std::size_t>(f.pitch);
    return h * 31 + f.color;
}

const CellFonts::Entry& CellFonts::of(const cmcFont& font) {
    auto it = fonts_.find(font);
    if (it != fonts_.end()) return *it->second;
    QFont q = base_;
    if (!font.face.empty()) q.setFamily(QString::fromStdString(font.face));
    // Negative heights are the characters' own height; positive ones include
    // the line's leading, which the character height is about 4/5 of.
    const int h = font.height < 0 ? -font.height : font.height * 4 / 5;
    q.setPixelSize(std::max(1, h));
    q.setBold(font.style & kFontBold);
    q.setItalic(font.style & kFontItalic);
    q.setUnderline(font.style & kFontUnderline);
    q.setStrikeOut(font.style & kFontStrikeOut);
    if (font.pitch == FontPitch::Fixed) {
        q.setFixedPitch(true);
        q.setStyleHint(QFont::TypeWriter);
    }
    auto entry = std::make_unique<Entry>(Entry{q, QFontMetrics(q)});
    return *fonts_.emplace(font, std::move(entry)).first->second;
}

cmcTextMeasure::Extent QtTextMeasure::lineExtent(const cmcFont& font, std::string_view line) {
    const CellFonts::Entry& e = fonts_.of(font);
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    return {e.metrics.horizontalAdvance(text), e.metrics.height()};
}

}  // namespace qx::ui
