/*
 * Maps the overlay's colours and fonts to Qt ones and paints a sheet's cells. CellFonts builds one
 * QFont with metrics for each distinct Font and keeps it. QtTextMeasure sizes columns and rows
 * with those entries and CellPainter paints with them, so both agree on text sizes. paint walks
 * the row and column lanes, folds joined cells into their origin and calls paintCell. paintCell
 * asks the sheet for the cell's answer in the reused answer_. It then draws fill, rule, change
 * corner, check mark, dot picture, text lines and marker, in that order. penFont_ and penInk_
 * track what the QPainter holds, so only changes are set. forgetPen resets them around each pass
 * and after the title.
 */
#include "ui/CellPainting.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/ChangedCells.h"
#include "sheets/CellDrawing.h"

namespace qx::ui {
namespace {

// When the laid-out text cache reaches this many entries it is emptied whole, not trimmed.
constexpr std::size_t kTextCacheSize = 8192;
// No colour of the overlay's: the painter's pen is unknown.
constexpr Color kNoInk = 0x7FFFFFFFu;

}  // namespace

// Plain colours hold red in the low byte, then green, then blue: 0x00204080 gives red 0x80, green
// 0x40, blue 0x20. Colours with the system bit come from the palette, and unknown ones fall back
// to WindowText.
QColor toQColor(Color color, const QPalette& palette) {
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

// Combines every field of the Font with a factor of 31, so fonts differing in any field mostly
// land in different buckets.
std::size_t CellFonts::Hash::operator()(const Font& f) const {
    std::size_t h = std::hash<std::string>()(f.face);
    h = h * 31 + static_cast<std::size_t>(f.height);
    h = h * 31 + f.style;
    h = h * 31 + static_cast<std::size_t>(f.pitch);
    return h * 31 + f.color;
}

// A returned entry lives until clear(), which CellPainter's address-keyed text cache depends on.
const CellFonts::Entry& CellFonts::of(const Font& font) {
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

// The height is the font's line height whatever the text; the width is the text's advance.
TextMeasure::Extent QtTextMeasure::lineExtent(const Font& font, std::string_view line) {
    const CellFonts::Entry& e = fonts_.of(font);
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    return {e.metrics.horizontalAdvance(text), e.metrics.height()};
}

QPalette paperPalette() {
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::Window, Qt::white);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::Button, QColor(0xE0, 0xE0, 0xE0));
        p.setColor(group, QPalette::Highlight, QColor(0xC0, 0xC0, 0xC0));
        p.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    // Set after the loop, so disabled text is dark grey instead of the black given to every group
    // above.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x60, 0x60, 0x60));
    return p;
}

// The cell painter.

QColor CellPainter::ground(const SheetLayout& sheet, const CellSurface& surface) const {
    // paintCell skips filling cells of this same colour, so a surface must be filled with it
    // first.
    return toQColor(sheet.basicCell().color, *surface.palette);
}

// A null font and kNoInk differ from anything a cell sets, so the next cell sets both.
void CellPainter::forgetPen() {
    penFont_ = nullptr;
    penInk_ = kNoInk;
}

void CellPainter::paint(QPainter& p, SheetView& sheet, const CellSurface& surface,
                        const CellLanes& cols, const CellLanes& rows, const QRect& clip,
                        bool whole) {
    const SheetLayout& layout = sheet.layout();
    const int n = cols.count();
    forgetPen();
    // The n > 0 test stops the row loop at once when there are no columns.
    for (int j = 0; j < rows.count() && n > 0; ++j) {
        const int r = rows.index[static_cast<std::size_t>(j)];
        const int top = rows.edge[static_cast<std::size_t>(j)];
        const int bottom = rows.edge[static_cast<std::size_t>(j) + 1];
        if (bottom <= clip.top() || top > clip.bottom()) continue;
        for (int i = 0; i < n; ++i) {
            const auto at = [&cols](int k) { return cols.index[static_cast<std::size_t>(k)]; };
            const int c = at(i);
            const bool continued = layout.cell(c, r).has(kFlagJoin);
            // Its origin in these lanes painted it.
            if (continued && i > 0 && at(i - 1) == c - 1) continue;
            // Worked example: lanes over columns 3, 4 and 5, with 4 and 5 joined to 3, give span 3
            // and a rect from edge[i] to edge[i + 3].
            int span = 1;
            while (i + span < n && at(i + span) == c + span &&
                   layout.cell(c + span, r).has(kFlagJoin))
                ++span;
            const int origin = continued ? sheet.joinOrigin(c, r) : c;
            int left = cols.edge[static_cast<std::size_t>(i)];
            int right = cols.edge[static_cast<std::size_t>(i + span)];
            // Worked example: with origin 2 and the lanes starting at column 4, left moves back by
            // the widths of columns 2 and 3. Right likewise reaches origin + joinSpan.
            if (whole) {
                for (int k = origin; k < c; ++k)
                    left -= layout.colWidth(k);
                const int end = origin + sheet.joinSpan(origin, r);
                for (int k = c + span; k < end; ++k)
                    right += layout.colWidth(k);
            }
            // Edges are exclusive, hence the minus one for QRect's inclusive corners.
            const QRect rect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            if (rect.width() <= 0 || rect.height() <= 0 || !rect.intersects(clip)) continue;
            paintCell(p, sheet, surface, origin, r, rect);
        }
    }
    forgetPen();
}

void CellPainter::paintCell(QPainter& p, SheetView& sheet, const CellSurface& surface, int col,
                            int row, const QRect& rect) {
    ++painted_;
    const QPalette& pal = *surface.palette;
    const SheetLayout& layout = sheet.layout();
    const Cell& cell = layout.cell(col, row);
    CellState state;
    state.printing = surface.printing;
    state.editing = surface.editing == CellPos{col, row};
    // The selection highlight never appears on paper.
    state.highlighted = !state.printing && sheet.highlighted(col, row);
    state.active = surface.active;

    sheet.query(col, row, answer_);
    const Font* f = cell.effectiveFont();
    const Font font = f ? *f : Font{};
    const CellLook look = cellLook(cell, font, answer_, state);
    // The area is already in the grid's colour; most cells are too.
    if (look.fillBackground && look.background != layout.basicCell().color)
        p.fillRect(rect, toQColor(look.background, pal));
    if (look.rule)
        p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                   toQColor(look.ruleColor, pal));
    if (surface.changed && !surface.printing && cell.selectable() &&
        surface.changed->at(col, row)) {
        // A corner in the selection's colour: over any text, under no
        // warning marker, and plain beside the cell's own colours.
        const int size = std::max(4, std::min(rect.height() / 3, 8));
        const QPoint corner = rect.topRight();
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(QPalette::Highlight));
        p.drawPolygon(QPolygon({corner, corner - QPoint(size, 0), corner + QPoint(0, size)}));
        p.restore();
    }
    if (answer_.checkMark) {
        const auto corners = checkMarkPolygon(rect.width(), rect.height());
        QPolygon mark;
        for (const CellPoint& c : corners)
            mark << QPoint(rect.left() + c.x, rect.top() + c.y);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(look.ink, pal));
        p.drawPolygon(mark);
        p.restore();
    }
    // With no text and no warning or error mark, the font and pen are left untouched.
    if (answer_.text.empty() && !(answer_.marks & (kMarkWarning | kMarkError))) return;

    const CellFonts::Entry& qf = fonts_.of(font);
    if (&qf != penFont_) {
        p.setFont(qf.font);
        penFont_ = &qf;
    }
    if (look.ink != penInk_) {
        p.setPen(toQColor(look.ink, pal));
        penInk_ = look.ink;
    }

    const int m = layout.margin();
    const int right = rect.right() + 1;
    const int bottom = rect.bottom() + 1;
    // A picture goes before the text, as tall as the cell and its dots
    // square; only the rows that hold dots, so that a glyph in a tall pattern
    // still shows. The text takes the room right of it.
    int left = rect.left();
    const ItemAnswer::Picture& pic = answer_.picture;
    // The starting values make the test below fail when no row holds a '1', so no picture is
    // drawn.
    int firstRow = pic.height, lastRow = -1;
    for (int y = 0; pic.width > 0 && y < pic.height; ++y)
        if (pic.dots.find('1', std::size_t(y * pic.width)) < std::size_t((y + 1) * pic.width)) {
            firstRow = std::min(firstRow, y);
            lastRow = y;
        }
    if (lastRow >= firstRow) {
        const int rows = lastRow - firstRow + 1;
        QImage dots(pic.width, rows, QImage::Format_RGB32);
        const QRgb on = toQColor(look.ink, pal).rgb();
        const QRgb off = pal.color(QPalette::Base).rgb();
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < pic.width; ++x)
                dots.setPixel(
                    x, y, pic.dots[std::size_t((firstRow + y) * pic.width + x)] == '1' ? on : off);
        // Worked example: a cell 20 high with margin 2 leaves 16. Eight rows scale by 2, while
        // three rows divide by 5, giving 3.2, so short patterns are not blown up to the full
        // height.
        const double scale = double(std::max(1, rect.height() - 2 * m)) / std::max(rows, 5);
        const QRectF target(rect.left() + m, rect.top() + m, pic.width * scale, rows * scale);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.5);
        p.drawImage(target, dots);
        p.restore();
        // The text's left edge moves to the picture's right side plus the margin.
        left = static_cast<int>(target.right()) + m;
    }
    std::string_view text = answer_.text;
    // A line feed ends a line rather than starting one: a member set's text
    // ends with one, and counting an empty line after it pushed the value up
    // out of its cell.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const int lineH = qf.metrics.height();
    // One line plus one per remaining line feed: "a\nb" gives 2.
    int lineCount = 1;
    for (char ch : text)
        lineCount += ch == '\n';
    int y = textTop(cell.vertAlign(), rect.top(), bottom, lineH * lineCount, m);
    int textRight = rect.left();
    std::size_t from = 0;
    // The <= keeps the last line and makes an empty text one empty line.
    while (from <= text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        const QStaticText& line = staticText(qf, text.substr(from, to - from));
        const int w = static_cast<int>(line.size().width());
        const int x = lineLeft(cell.horzAlign(), left, right, w, m);
        if (x < rect.left() || x + w > right || y < rect.top() || y + lineH > bottom) {
            // Text stays in its cell; a cell continued on its right has room there.
            p.save();
            p.setClipRect(rect, Qt::IntersectClip);
            p.drawStaticText(x, y, line);
            p.restore();
        } else {
            p.drawStaticText(x, y, line);
        }
        // The rightmost text edge is kept for the marker's placement.
        textRight = std::max(textRight, x + w);
        y += lineH;
        from = to + 1;
    }

    if (answer_.marks & (kMarkWarning | kMarkError)) {
        // On paper the marker grows with the cell; on screen it keeps to a line.
        const int size =
            surface.printing ? rect.height() / 2 : std::max(6, std::min(rect.height() - 2, 14));
        const int x = markerLeft(answer_.markerPosition, cell.horzAlign(), rect.left(), right,
                                 textRight, size);
        // The marker sits on the cell's bottom edge. When both bits are set, the error shape is
        // drawn.
        paintMarker(p, QRect(x, bottom - 1 - size, size, size), answer_.marks & kMarkError,
                    surface.printing);
    }
}

// The key is the font entry's address plus the text, which is why forgetTexts must run before
// fonts are cleared: a new entry could reuse a freed address.
const QStaticText& CellPainter::staticText(const CellFonts::Entry& font, std::string_view line) {
    // Cells show few distinct texts (values repeat down a column): laid out
    // once each, a repaint only places glyphs.
    textKey_.assign(reinterpret_cast<const char*>(&font), sizeof(const void*));
    textKey_.append(line);
    auto it = laidOut_.find(textKey_);
    if (it != laidOut_.end()) return it->second;
    if (laidOut_.size() >= kTextCacheSize) laidOut_.clear();
    QStaticText st(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out for the identity transform, so a painter that is scaled or transformed lays the
    // text out again.
    st.prepare(QTransform(), font.font);
    return laidOut_.emplace(textKey_, std::move(st)).first->second;
}

void CellPainter::paintMarker(QPainter& p, const QRect& box, bool error, bool printing) {
    const int size = box.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (error) {
        if (printing) {
            // A black cross of twelve corners.
            const double t = size / 6.0;
            const double x0 = box.left();
            const double y0 = box.top();
            QPainterPath cross;
            const QPointF corners[] = {{2 * t, 0},     {4 * t, 0},     {4 * t, 2 * t},
                                       {6 * t, 2 * t}, {6 * t, 4 * t}, {4 * t, 4 * t},
                                       {4 * t, 6 * t}, {2 * t, 6 * t}, {2 * t, 4 * t},
                                       {0, 4 * t},     {0, 2 * t},     {2 * t, 2 * t}};
            cross.moveTo(x0 + corners[0].x(), y0 + corners[0].y());
            for (const QPointF& c : corners)
                cross.lineTo(x0 + c.x(), y0 + c.y());
            cross.closeSubpath();
            p.fillPath(cross, Qt::black);
        } else {
            // Screen error: a red X inset by 2 pixels, its stroke a fifth of the size but at least
            // 2.
            p.setPen(
                QPen(QColor(0xD0, 0x20, 0x20), std::max(2, size / 5), Qt::SolidLine, Qt::RoundCap));
            const QRect in = box.adjusted(2, 2, -2, -2);
            p.drawLine(in.topLeft(), in.bottomRight());
            p.drawLine(in.topRight(), in.bottomLeft());
        }
    } else {
        // A warning sign: yellow on screen, white with a black outline on paper.
        QPainterPath tri;
        // The exclamation stroke runs from a third down to a quarter above the bottom, with its
        // dot an eighth above the bottom.
        tri.moveTo(box.center().x() + 0.5, box.top());
        tri.lineTo(box.right() + 1, box.bottom() + 1);
        tri.lineTo(box.left(), box.bottom() + 1);
        tri.closeSubpath();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(printing ? QColor(Qt::white) : QColor(0xF0, 0xC0, 0x20));
        p.drawPath(tri);
        p.setPen(QPen(Qt::black, std::max(1, size / 8)));
        const int cx = box.center().x();
        p.drawLine(cx, box.top() + size / 3, cx, box.bottom() - size / 4);
        p.drawPoint(cx, box.bottom() - size / 8);
    }
    p.restore();
}

void CellPainter::paintTitle(QPainter& p, const SheetLayout& sheet, const QPalette& palette,
                             const QRect& bar) {
    const SheetStyle& style = sheet.style();
    p.fillRect(bar, toQColor(style.titleColor, palette));
    // Without a title font, the basic cell's font is taken; if that is null, of() gives the
    // default font.
    const Font* f = style.titleFont ? &*style.titleFont : sheet.basicCell().effectiveFont();
    p.setFont(fonts_.of(f).font);
    // The caption stays readable while the window waits for a clone or a
    // dialog: the disabled grey would vanish on the grey bar.
    QPalette captionPalette = palette;
    captionPalette.setCurrentColorGroup(QPalette::Active);
    p.setPen(toQColor(f ? f->color : clWindowText, captionPalette));
    p.drawText(bar.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(style.title));
    // Font and pen were set directly here, so the cell painter's record of them is stale.
    forgetPen();
}

}  // namespace qx::ui
