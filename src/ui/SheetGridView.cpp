#include "ui/SheetGridView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "comm/EvMan.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "sheets/CellDrawing.h"
#include "ui/PopupEditors.h"

namespace qx::ui {
namespace {

constexpr int kEditorMaxLength = 1024;
constexpr int kDragScrollMs = 50;
// Directions of a timed scroll.
constexpr int kScrollLeft = 1;
constexpr int kScrollRight = 2;
constexpr int kScrollUp = 4;
constexpr int kScrollDown = 8;
constexpr std::size_t kTextCacheSize = 8192;
// No colour of the overlay's: the painter's pen is unknown.
constexpr cmcColor kNoInk = 0x7FFFFFFFu;

std::optional<SheetKey> sheetKeyOf(int key, int& function) {
    switch (key) {
        case Qt::Key_Left:
            return SheetKey::Left;
        case Qt::Key_Right:
            return SheetKey::Right;
        case Qt::Key_Up:
            return SheetKey::Up;
        case Qt::Key_Down:
            return SheetKey::Down;
        case Qt::Key_PageUp:
            return SheetKey::PageUp;
        case Qt::Key_PageDown:
            return SheetKey::PageDown;
        case Qt::Key_Home:
            return SheetKey::Home;
        case Qt::Key_End:
            return SheetKey::End;
        default:
            break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        function = key - Qt::Key_F1 + 1;
        return SheetKey::Function;
    }
    return std::nullopt;
}

PixelRect toPixel(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

SheetGridView::SheetGridView(std::string key, cmcGTex& texts, cmcCellParser& parser,
                             SheetItems& items, cmcSheetOptions options, QWidget* parent)
    : QAbstractScrollArea(parent),
      key_(std::move(key)),
      texts_(texts),
      parser_(parser),
      items_(items),
      options_(options),
      fonts_(QApplication::font()),
      measure_(fonts_) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    dragTimer_.setInterval(kDragScrollMs);
    connect(&dragTimer_, &QTimer::timeout, this, &SheetGridView::timedScroll);
    build();
}

SheetGridView::SheetGridView(std::string list, SheetGridView& parentView, CellPos parentCell,
                             QWidget* parent)
    : QAbstractScrollArea(parent),
      key_(std::move(list)),
      texts_(parentView.texts_),
      parser_(parentView.parser_),
      items_(parentView.items_),
      options_(parentView.options_),
      fonts_(QApplication::font()),
      measure_(fonts_),
      parentView_(&parentView),
      parentCell_(parentCell) {
    options_.kind = SheetKind::Plain;
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    dragTimer_.setInterval(kDragScrollMs);
    connect(&dragTimer_, &QTimer::timeout, this, &SheetGridView::timedScroll);
    build();
}

SheetGridView::~SheetGridView() {
    closePopupEditor();
}

void SheetGridView::build() {
    std::optional<Position> keep;
    if (model_) keep = position();
    if (editor_) closeEditor(false);
    // Its entries answer for a cell of the model about to go.
    if (choice_) choice_->close();
    closePopupEditor();
    laidOut_.clear();  // keyed by fonts about to go
    fonts_.clear();
    outlines_.clear();
    options_.measure = &measure_;
    auto layout = std::make_unique<cmcSheetLayout>(buildSheet(key_, texts_, parser_, options_));
    auto model = std::make_unique<SheetView>(*layout, items_);
    model->setPrinting(printing());
    if (parentView_) {
        model->setChoiceMode(parentView_->model(), parentCell_, key_);
        ItemAnswer shown;
        parentView_->model().query(parentCell_.col, parentCell_.row, shown);
        model->placeOnText(shown.text);
    }
    model_ = std::move(model);
    layout_ = std::move(layout);
    if (bus_) attachBus(*bus_);
    if (hasFocus()) model_->setFocused(true);

    colX_.assign(1, 0);
    for (int c = 0; c < layout_->colCount(); ++c)
        colX_.push_back(colX_.back() + layout_->colWidth(c));
    rowY_.assign(1, 0);
    for (int r = 0; r < layout_->rowCount(); ++r)
        rowY_.push_back(rowY_.back() + layout_->rowHeight(r));

    const int line =
        fonts_
            .of(layout_->basicCell().effectiveFont() ? *layout_->basicCell().effectiveFont()
                                                     : cmcFont{})
            .metrics.height();
    verticalScrollBar()->setSingleStep(std::max(1, line));
    horizontalScrollBar()->setSingleStep(std::max(1, line));
    setEnabled(model_->hasCursor() || parentView_);
    updateScrollBars();
    if (keep) setPosition(*keep);
    shownCurrent_ = model_->current();
    viewport()->update();
}

SheetGridView::Position SheetGridView::position() const {
    const CellSpan span = visibleSpan();
    return {model_->current(), span.left, span.top};
}

void SheetGridView::setPosition(const Position& p) {
    // Kept only where it still lies inside the grid.
    const auto inside = [&](int col, int row) {
        return col >= 0 && row >= 0 && col < layout_->colCount() && row < layout_->rowCount();
    };
    if (inside(p.cell.col, p.cell.row)) model_->select(p.cell.col, p.cell.row, false);
    shownCurrent_ = model_->current();
    if (inside(p.leftCol, 0) && p.leftCol >= layout_->fixedCols())
        horizontalScrollBar()->setValue(colX_[static_cast<std::size_t>(p.leftCol)] -
                                        colX_[static_cast<std::size_t>(layout_->fixedCols())]);
    if (inside(0, p.topRow) && p.topRow >= layout_->fixedRows())
        verticalScrollBar()->setValue(rowY_[static_cast<std::size_t>(p.topRow)] -
                                      rowY_[static_cast<std::size_t>(layout_->fixedRows())]);
    viewport()->update();
}

void SheetGridView::attachBus(cmcEvMan& bus) {
    bus_ = &bus;
    SheetView::BusHooks hooks;
    hooks.redraw = [this](const RefreshRequest& r) { redraw(r); };
    hooks.finishEdits = [this] {
        commitEditor();
        if (choice_) choice_->close();
        if (popupEditor_) popupEditor_->leave();
    };
    model_->attachBus(bus, std::move(hooks));
}

void SheetGridView::setFontScale(int percent) {
    options_.fontScalePercent = percent;
    options_.fontHeight.reset();
    build();
}

void SheetGridView::setFontHeight(std::optional<int> height) {
    options_.fontHeight = height;
    build();
}

int SheetGridView::fixedWidth() const {
    return colX_[static_cast<std::size_t>(layout_->fixedCols())];
}

int SheetGridView::fixedHeight() const {
    return layout_->titleHeight() + rowY_[static_cast<std::size_t>(layout_->fixedRows())];
}

QSize SheetGridView::fullSize() const {
    return {colX_.back(), layout_->titleHeight() + rowY_.back()};
}

void SheetGridView::updateScrollBars() {
    const QSize full = fullSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, full.width() - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width() - fixedWidth()));
    verticalScrollBar()->setRange(0, std::max(0, full.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - fixedHeight()));
}

QRect SheetGridView::cellRect(int col, int row) const {
    int x = colX_[static_cast<std::size_t>(col)];
    int y = layout_->titleHeight() + rowY_[static_cast<std::size_t>(row)];
    if (col >= layout_->fixedCols()) x -= horizontalScrollBar()->value();
    if (row >= layout_->fixedRows()) y -= verticalScrollBar()->value();
    return {x, y, layout_->colWidth(col), layout_->rowHeight(row)};
}

QRect SheetGridView::spanRect(int col, int row, int span) const {
    QRect r = cellRect(col, row);
    r.setRight(cellRect(col + span - 1, row).right());
    return r;
}

CellPos SheetGridView::cellAt(QPoint p) const {
    const int title = layout_->titleHeight();
    if (p.y() < title || p.x() < 0) return {};
    int x = p.x();
    int y = p.y() - title;
    if (x >= fixedWidth()) x += horizontalScrollBar()->value();
    if (y >= fixedHeight() - title) y += verticalScrollBar()->value();
    const auto col = std::upper_bound(colX_.begin(), colX_.end(), x) - colX_.begin() - 1;
    const auto row = std::upper_bound(rowY_.begin(), rowY_.end(), y) - rowY_.begin() - 1;
    if (col < 0 || col >= layout_->colCount() || row < 0 || row >= layout_->rowCount()) return {};
    return {static_cast<int>(col), static_cast<int>(row)};
}

CellSpan SheetGridView::visibleSpan() const {
    const int left = horizontalScrollBar()->value() + fixedWidth();
    const int right = horizontalScrollBar()->value() + viewport()->width();
    const int top = verticalScrollBar()->value() + fixedHeight() - layout_->titleHeight();
    const int bottom = verticalScrollBar()->value() + viewport()->height() - layout_->titleHeight();
    auto index = [](const std::vector<int>& edges, int v) {
        return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin()) -
               1;
    };
    CellSpan s;
    s.left = std::max(layout_->fixedCols(), index(colX_, left));
    s.right = std::min(layout_->colCount() - 1, index(colX_, right));
    s.top = std::max(layout_->fixedRows(), index(rowY_, top));
    s.bottom = std::min(layout_->rowCount() - 1, index(rowY_, bottom));
    return s;
}

void SheetGridView::ensureVisible(CellPos at, bool scrollLeft, bool scrollTop) {
    if (!at.valid()) return;
    if (scrollLeft) horizontalScrollBar()->setValue(0);
    if (scrollTop) verticalScrollBar()->setValue(0);
    const QRect r = cellRect(at.col, at.row);
    if (at.col >= layout_->fixedCols()) {
        QScrollBar* h = horizontalScrollBar();
        if (r.right() >= viewport()->width())
            h->setValue(h->value() + r.right() + 1 - viewport()->width());
        const QRect again = cellRect(at.col, at.row);
        if (again.left() < fixedWidth()) h->setValue(h->value() - (fixedWidth() - again.left()));
    }
    if (at.row >= layout_->fixedRows()) {
        QScrollBar* v = verticalScrollBar();
        if (r.bottom() >= viewport()->height())
            v->setValue(v->value() + r.bottom() + 1 - viewport()->height());
        const QRect again = cellRect(at.col, at.row);
        if (again.top() < fixedHeight()) v->setValue(v->value() - (fixedHeight() - again.top()));
    }
}

void SheetGridView::updateCell(CellPos at) {
    if (!at.valid()) return;
    if (model_->rowShowsCursor(at.row)) {
        viewport()->update(spanRect(0, at.row, layout_->colCount()));
        return;
    }
    const int origin = model_->joinOrigin(at.col, at.row);
    viewport()->update(spanRect(origin, at.row, model_->joinSpan(origin, at.row)));
}

void SheetGridView::redraw(const RefreshRequest& request) {
    std::vector<CellPos> cells;
    model_->refreshCells(request, visibleSpan(), cells);
    QRegion region;
    for (const CellPos& c : cells) {
        const int origin = model_->joinOrigin(c.col, c.row);
        region += spanRect(origin, c.row, model_->joinSpan(origin, c.row));
    }
    if (!region.isEmpty()) viewport()->update(region);
}

void SheetGridView::apply(DispatchOutcome outcome) {
    while (true) {
        for (const RefreshRequest& r : outcome.refresh)
            redraw(r);
        if (outcome.rangeChanged) viewport()->update();
        if (outcome.cursorMoved || model_->current() != shownCurrent_) {
            ensureVisible(model_->current(), outcome.scrollLeft, outcome.scrollTop);
            // The model has moved on already: the cell painted as current is the old one.
            updateCell(shownCurrent_);
            shownCurrent_ = model_->current();
            updateCell(shownCurrent_);
            Q_EMIT currentCellChanged(shownCurrent_.col, shownCurrent_.row);
        }
        if (outcome.closeChoice) {
            if (parentView_ && outcome.parent) parentView_->apply(std::move(*outcome.parent));
            if (auto* popup = qobject_cast<ChoicePopup*>(window())) popup->close();
            return;
        }
        if (outcome.editor) openEditor(*outcome.editor);
        if (outcome.choice) openChoice(*outcome.choice);
        if (outcome.textEntry) {
            auto* popup = new TextEntryWindow(*this, *outcome.textEntry);
            const QScreen* screen =
                this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            popup->fitTo(screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
            openPopupEditor(popup, outcome.textEntry->cell);
        }
        if (!outcome.redeliver) break;
        // The item asked to be called again: it shows the state it has
        // reached first, the waits giving the user time to see it.
        if (outcome.repaintFirst) viewport()->repaint();
        if (outcome.waitMs > 0) QThread::msleep(static_cast<unsigned long>(outcome.waitMs));
        outcome = model_->redeliver(outcome);
    }
    Q_EMIT dispatched();
}

// Painting.

void SheetGridView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    paintCells(p, event->rect());
}

void SheetGridView::paintCells(QPainter& p, const QRect& area) {
    painted_ = 0;
    penFont_ = nullptr;
    penInk_ = kNoInk;
    const QPalette& pal = palette();
    const cmcCell& basic = layout_->basicCell();
    p.fillRect(area, toQColor(basic.color, pal));

    const int title = layout_->titleHeight();
    if (title > 0 && area.top() < title) {
        const cmcSheetStyle& style = layout_->style();
        const QRect r(0, 0, viewport()->width(), title);
        p.fillRect(r, toQColor(style.titleColor, pal));
        const cmcFont* f = style.titleFont ? &*style.titleFont : basic.effectiveFont();
        const CellFonts::Entry& font = fonts_.of(f ? *f : cmcFont{});
        p.setFont(font.font);
        // The caption stays readable while the window waits for a clone or a
        // dialog: the disabled grey would vanish on the grey bar.
        QPalette captionPalette = pal;
        captionPalette.setCurrentColorGroup(QPalette::Active);
        p.setPen(toQColor(f ? f->color : clWindowText, captionPalette));
        p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(style.title));
    }

    const int fixedCols = layout_->fixedCols();
    const int fixedRows = layout_->fixedRows();
    const CellSpan span = visibleSpan();
    const QRect view = viewport()->rect();
    struct Zone {
        int col0, col1, row0, row1;
        QRect clip;
    };
    const int fw = fixedWidth();
    const int fh = fixedHeight();
    const Zone zones[] = {
        {span.left, span.right, span.top, span.bottom, QRect(QPoint(fw, fh), view.bottomRight())},
        {span.left, span.right, 0, fixedRows - 1, QRect(fw, title, view.width() - fw, fh - title)},
        {0, fixedCols - 1, span.top, span.bottom, QRect(0, fh, fw, view.height() - fh)},
        {0, fixedCols - 1, 0, fixedRows - 1, QRect(0, title, fw, fh - title)},
    };
    for (const Zone& z : zones) {
        const QRect clip = z.clip.intersected(area);
        if (clip.isEmpty() || z.col0 > z.col1 || z.row0 > z.row1) continue;
        p.save();
        p.setClipRect(clip);
        for (int r = z.row0; r <= z.row1; ++r) {
            const QRect first = cellRect(z.col0, r);
            if (first.bottom() < clip.top() || first.top() > clip.bottom()) continue;
            for (int c = z.col0; c <= z.col1; ++c) {
                int origin = c;
                if (layout_->cell(c, r).has(kFlagJoin)) {
                    if (c != z.col0) continue;  // its origin drew it
                    origin = model_->joinOrigin(c, r);
                }
                const QRect rect = spanRect(origin, r, model_->joinSpan(origin, r));
                if (rect.width() <= 0 || rect.height() <= 0 || !rect.intersects(clip)) continue;
                paintCell(p, origin, r, rect);
            }
        }
        p.restore();
        penFont_ = nullptr;
        penInk_ = kNoInk;
    }
}

void SheetGridView::paintBlock(QPainter& p, const CellSpan& block) {
    painted_ = 0;
    penFont_ = nullptr;
    penInk_ = kNoInk;
    // The page's columns and rows in order, with their edges on the page.
    const auto lineUp = [](int fixed, int first, int last, auto size) {
        std::pair<std::vector<int>, std::vector<int>> out;
        out.second.push_back(0);
        const auto add = [&](int i) {
            out.first.push_back(i);
            out.second.push_back(out.second.back() + size(i));
        };
        for (int i = 0; i < fixed; ++i)
            add(i);
        for (int i = std::max(first, fixed); i <= last; ++i)
            add(i);
        return out;
    };
    const auto [cols, xs] = lineUp(layout_->fixedCols(), block.left, block.right,
                                   [this](int c) { return layout_->colWidth(c); });
    const auto [rows, ys] = lineUp(layout_->fixedRows(), block.top, block.bottom,
                                   [this](int r) { return layout_->rowHeight(r); });
    p.fillRect(QRect(0, 0, xs.back(), ys.back()), toQColor(layout_->basicCell().color, palette()));
    const auto n = static_cast<int>(cols.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const int r = rows[j];
        for (int i = 0; i < n; ++i) {
            const int c = cols[static_cast<std::size_t>(i)];
            const bool continued = layout_->cell(c, r).has(kFlagJoin);
            // Its origin on this page drew it.
            if (continued && i > 0 && cols[static_cast<std::size_t>(i - 1)] == c - 1) continue;
            int span = 1;
            while (i + span < n && cols[static_cast<std::size_t>(i + span)] == c + span &&
                   layout_->cell(c + span, r).has(kFlagJoin))
                ++span;
            const QRect rect(QPoint(xs[static_cast<std::size_t>(i)], ys[j]),
                             QPoint(xs[static_cast<std::size_t>(i + span)] - 1, ys[j + 1] - 1));
            paintCell(p, continued ? model_->joinOrigin(c, r) : c, r, rect);
        }
    }
    penFont_ = nullptr;
    penInk_ = kNoInk;
}

void SheetGridView::paintCell(QPainter& p, int col, int row, const QRect& rect) {
    ++painted_;
    const QPalette& pal = palette();
    const cmcCell& cell = layout_->cell(col, row);
    CellState state;
    state.printing = printing();
    state.editing = editorOpen() && editorCell_ == CellPos{col, row};
    state.highlighted = !state.printing && model_->highlighted(col, row);
    state.active = hasFocus() || model_->choiceMode() || (editor_ && editor_->hasFocus());

    model_->query(col, row, answer_);
    const cmcFont* f = cell.effectiveFont();
    const cmcFont font = f ? *f : cmcFont{};
    const CellLook look = cellLook(cell, font, answer_, state);
    // The area is already in the grid's colour; most cells are too.
    if (look.fillBackground && look.background != layout_->basicCell().color)
        p.fillRect(rect, toQColor(look.background, pal));
    if (look.rule)
        p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                   toQColor(look.ruleColor, pal));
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

    const int m = layout_->margin();
    const int right = rect.right() + 1;
    const int bottom = rect.bottom() + 1;
    std::string_view text = answer_.text;
    // A line feed ends a line rather than starting one: a member set's text
    // ends with one, and counting an empty line after it pushed the value up
    // out of its cell.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const int lineH = qf.metrics.height();
    int lineCount = 1;
    for (char ch : text)
        lineCount += ch == '\n';
    int y = textTop(cell.vertAlign(), rect.top(), bottom, lineH * lineCount, m);
    int textRight = rect.left();
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        const QStaticText& line = staticText(qf, text.substr(from, to - from));
        const int w = static_cast<int>(line.size().width());
        const int x = lineLeft(cell.horzAlign(), rect.left(), right, w, m);
        if (x < rect.left() || x + w > right || y < rect.top() || y + lineH > bottom) {
            // Text stays in its cell; a cell continued on its right has room there.
            p.save();
            p.setClipRect(rect, Qt::IntersectClip);
            p.drawStaticText(x, y, line);
            p.restore();
        } else {
            p.drawStaticText(x, y, line);
        }
        textRight = std::max(textRight, x + w);
        y += lineH;
        from = to + 1;
    }

    if (answer_.marks & (kMarkWarning | kMarkError)) {
        // On paper the marker grows with the cell; on screen it keeps to a line.
        const int size =
            printing() ? rect.height() / 2 : std::max(6, std::min(rect.height() - 2, 14));
        const int x = markerLeft(answer_.markerPosition, cell.horzAlign(), rect.left(), right,
                                 textRight, size);
        paintMarker(p, QRect(x, bottom - 1 - size, size, size), answer_.marks & kMarkError);
    }
}

const QStaticText& SheetGridView::staticText(const CellFonts::Entry& font, std::string_view line) {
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
    st.prepare(QTransform(), font.font);
    return laidOut_.emplace(textKey_, std::move(st)).first->second;
}

void SheetGridView::paintMarker(QPainter& p, const QRect& box, bool error) {
    const int size = box.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (error) {
        if (printing()) {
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
            p.setPen(
                QPen(QColor(0xD0, 0x20, 0x20), std::max(2, size / 5), Qt::SolidLine, Qt::RoundCap));
            const QRect in = box.adjusted(2, 2, -2, -2);
            p.drawLine(in.topLeft(), in.bottomRight());
            p.drawLine(in.topRight(), in.bottomLeft());
        }
    } else {
        // A warning sign: yellow on screen, white with a black outline on paper.
        QPainterPath tri;
        tri.moveTo(box.center().x() + 0.5, box.top());
        tri.lineTo(box.right() + 1, box.bottom() + 1);
        tri.lineTo(box.left(), box.bottom() + 1);
        tri.closeSubpath();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(printing() ? QColor(Qt::white) : QColor(0xF0, 0xC0, 0x20));
        p.drawPath(tri);
        p.setPen(QPen(Qt::black, std::max(1, size / 8)));
        const int cx = box.center().x();
        p.drawLine(cx, box.top() + size / 3, cx, box.bottom() - size / 4);
        p.drawPoint(cx, box.bottom() - size / 8);
    }
    p.restore();
}

void SheetGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void SheetGridView::scrollContentsBy(int, int) {
    if (editorOpen()) {
        const QRect r = cellRect(editorCell_.col, editorCell_.row);
        editor_->move(r.left(), r.top() + editorOffset_);
    }
    viewport()->update();
}

// Input.

void SheetGridView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int k = event->key();
    if (mods & Qt::ControlModifier) {
        if (k == Qt::Key_Plus || k == Qt::Key_Equal) {
            Q_EMIT fontSizeStepRequested(1);
            return;
        }
        if (k == Qt::Key_Minus) {
            Q_EMIT fontSizeStepRequested(-1);
            return;
        }
    }
    if (k == Qt::Key_Escape && parentView_) {
        if (auto* popup = qobject_cast<ChoicePopup*>(window())) popup->close();
        return;
    }
    if (editorOpen()) closeEditor(true);
    if (!parentView_ && runCommandKey(*event)) return;
    if (k == Qt::Key_Menu && model_->hasCursor()) {
        const CellPos at = model_->current();
        showPopupMenu(viewport()->mapToGlobal(cellRect(at.col, at.row).bottomLeft()));
        return;
    }
    const bool shift = mods & Qt::ShiftModifier;
    int function = 0;
    if (auto key = sheetKeyOf(k, function)) {
        const bool ctrlAlone = (mods & ~Qt::KeypadModifier) == Qt::ControlModifier;
        apply(model_->key(*key, function, shift, ctrlAlone));
        return;
    }
    int code = 0;
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        code = ev::kEnter;
    else if (k == Qt::Key_Backspace)
        code = ev::kBackspace;
    else if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && event->text().size() == 1 &&
             event->text()[0].unicode() >= 32 && event->text()[0].unicode() < 127)
        code = event->text()[0].unicode();
    if (code) {
        apply(model_->character(code));
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void SheetGridView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const CellPos at = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        apply(model_->leftPress(at, event->modifiers() & Qt::ShiftModifier));
    else if (event->button() == Qt::RightButton) {
        apply(model_->rightPress(at));
        showPopupMenu(event->globalPosition().toPoint());
    }
}

void SheetGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        apply(model_->hover(cellAt(pos)));
        return;
    }
    dragPos_ = pos;
    if (dragDirections() != 0) {
        if (!dragTimer_.isActive()) dragTimer_.start();
    } else {
        dragTimer_.stop();
    }
    apply(model_->leftDrag(cellAt(clampedToCells(pos))));
}

void SheetGridView::mouseReleaseEvent(QMouseEvent* event) {
    dragTimer_.stop();
    if (event->button() == Qt::LeftButton)
        apply(model_->leftRelease(cellAt(event->position().toPoint())));
}

int SheetGridView::dragDirections() const {
    int bits = 0;
    if (dragPos_.x() < fixedWidth()) bits |= kScrollLeft;
    if (dragPos_.x() >= viewport()->width()) bits |= kScrollRight;
    if (dragPos_.y() < fixedHeight()) bits |= kScrollUp;
    if (dragPos_.y() >= viewport()->height()) bits |= kScrollDown;
    return bits;
}

QPoint SheetGridView::clampedToCells(QPoint p) const {
    return {std::clamp(p.x(), fixedWidth(), std::max(fixedWidth(), viewport()->width() - 1)),
            std::clamp(p.y(), fixedHeight(), std::max(fixedHeight(), viewport()->height() - 1))};
}

void SheetGridView::timedScroll() {
    // The pointer left the cells with the button down: the grid scrolls
    // towards it and the range follows the cell at the edge.
    const int bits = dragDirections();
    if (bits == 0 || !model_->leftButtonDown()) {
        dragTimer_.stop();
        return;
    }
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (bits & kScrollLeft) h->setValue(h->value() - h->singleStep());
    if (bits & kScrollRight) h->setValue(h->value() + h->singleStep());
    if (bits & kScrollUp) v->setValue(v->value() - v->singleStep());
    if (bits & kScrollDown) v->setValue(v->value() + v->singleStep());
    apply(model_->leftDrag(cellAt(clampedToCells(dragPos_))));
}

void SheetGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        apply(model_->doubleClick(cellAt(event->position().toPoint())));
}

void SheetGridView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    model_->setFocused(true);
    viewport()->update();
}

void SheetGridView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // A context menu over the grid leaves the Edit menu as it is.
    if (event->reason() != Qt::PopupFocusReason) model_->setFocused(false);
    viewport()->update();
}

// The in-place editor.

bool SheetGridView::editorOpen() const {
    return editor_ && editor_->isVisible();
}

void SheetGridView::openEditor(const EditorRequest& request) {
    if (!editor_) {
        editor_ = new QLineEdit(viewport());
        editor_->setFrame(false);
        editor_->installEventFilter(this);
        editor_->hide();
    }
    const cmcCell& cell = layout_->cell(request.cell.col, request.cell.row);
    const cmcFont* f = cell.effectiveFont();
    const CellFonts::Entry& font = fonts_.of(f ? *f : cmcFont{});
    ensureVisible(request.cell, false, false);
    const QRect r = cellRect(request.cell.col, request.cell.row);
    const int lineH = font.metrics.height();
    if (r.width() < 1 || r.height() <= lineH) return;
    int offset = 0;
    if (cell.vertAlign() == Align::Centre)
        offset = (r.height() - lineH) / 2;
    else if (cell.vertAlign() == Align::Far)
        offset = r.height() - lineH;
    editorOffset_ = offset;
    editorCell_ = request.cell;
    editor_->setFont(font.font);
    editor_->setMaxLength(request.limit > 0 ? std::min(request.limit, kEditorMaxLength)
                                            : kEditorMaxLength);
    editor_->setText(QString::fromStdString(request.text));  // also clears the undo history
    editor_->setSelection(request.caretStart, request.caretLength);
    editor_->setGeometry(r.left(), r.top() + offset, r.width(), lineH);
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

bool SheetGridView::closeEditor(bool commit, bool keepOnRefusal) {
    if (!editorOpen() || closingEditor_) return true;
    closingEditor_ = true;
    const std::string text = editor_->text().toStdString();
    const int cursor = editor_->cursorPosition();
    const CellPos at = editorCell_;
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus) setFocus(Qt::OtherFocusReason);
    closingEditor_ = false;
    updateCell(at);
    if (!commit) return true;
    DispatchOutcome outcome = model_->commit(at.col, at.row, text);
    const bool refused = outcome.verdict == Verdict::Refused;
    tell(outcome.notice);
    apply(std::move(outcome));
    // A refused text stays where it was typed, to be mended.
    if (refused && keepOnRefusal && !editorOpen()) {
        openEditor(EditorRequest{at, text, cursor, 0, 0});
        return false;
    }
    return !refused;
}

void SheetGridView::tell(const std::string& notice) {
    if (notice.empty()) return;
    QApplication::beep();
    if (bus_) bus_->sendText(busmsg::kStatus, 0, 0, notice);
    Q_EMIT noticed(QString::fromStdString(notice));
}

void SheetGridView::commitEditor() {
    closeEditor(true);
}

void SheetGridView::cancelEditor() {
    closeEditor(false);
}

bool SheetGridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_) return QAbstractScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                closeEditor(true, true);
                return true;
            case Qt::Key_Escape:
                closeEditor(false);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (closeEditor(true, true))
                    apply(model_->moveCursor(0, key->key() == Qt::Key_Up ? -1 : 1));
                return true;
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                closeEditor(true);
                keyPressEvent(key);
                return true;
            default:
                break;
        }
    } else if (event->type() == QEvent::FocusOut && editorOpen() && !closingEditor_) {
        // Leaving the editor by clicking elsewhere keeps what was typed.
        closeEditor(true);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// The context menu.

void SheetGridView::showPopupMenu(QPoint globalPos) {
    if (popup_) popup_->close();
    const cmcOutline* outline = commandOutline();
    if (!outline) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addPopupEntries(*menu, outline->roots);
    popup_ = menu;
    menu->popup(globalPos);
}

const cmcOutline* SheetGridView::commandOutline() {
    const std::string& key = model_->popupKey();
    if (key.empty()) return nullptr;
    auto it = outlines_.find(key);
    if (it == outlines_.end())
        it = outlines_.emplace(key, buildOutline(key, texts_, parser_)).first;
    return &it->second;
}

const cmcOutlineNode* SheetGridView::findCommand(
    const std::function<bool(const cmcCell&)>& matches) {
    const cmcOutline* outline = commandOutline();
    if (!outline) return nullptr;
    std::function<const cmcOutlineNode*(const std::vector<cmcOutlineNode>&)> find =
        [&](const std::vector<cmcOutlineNode>& nodes) -> const cmcOutlineNode* {
        for (const cmcOutlineNode& node : nodes) {
            if (matches(node.cell)) return &node;
            if (const cmcOutlineNode* inner = find(node.children)) return inner;
        }
        return nullptr;
    };
    return find(outline->roots);
}

bool SheetGridView::runOffered(const cmcCell& entry) {
    // A command the menu would grey out is not run any other way either.
    model_->queryPopupEntry(entry, answer_);
    if (answer_.state & (kStateDisabled | kStateHidden)) return false;
    apply(model_->popupCommand(entry.item));
    return true;
}

bool SheetGridView::runCommand(int item) {
    if (!model_->hasCursor()) return false;
    const cmcOutlineNode* node = findCommand([item](const cmcCell& c) { return c.item == item; });
    return node && runOffered(node->cell);
}

bool SheetGridView::runCommandKey(const QKeyEvent& event) {
    // Enter keeps its own way into the cell; the menu only names it.
    const int k = event.key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || !model_->hasCursor()) return false;
    const QKeySequence pressed(event.keyCombination());
    const cmcOutlineNode* node = findCommand([&pressed](const cmcCell& c) {
        return !c.argument.empty() && QKeySequence(QString::fromStdString(c.argument)) == pressed;
    });
    if (!node) return false;
    runOffered(node->cell);
    return true;
}

QList<QAction*> SheetGridView::addEditEntries(QMenu& menu) {
    const qsizetype before = menu.actions().size();
    if (const cmcOutline* outline = commandOutline()) addPopupEntries(menu, outline->roots);
    return menu.actions().mid(before);
}

void SheetGridView::addPopupEntries(QMenu& menu, const std::vector<cmcOutlineNode>& nodes) {
    for (const cmcOutlineNode& node : nodes) {
        if (node.cell.text == "-") {
            menu.addSeparator();
            continue;
        }
        model_->queryPopupEntry(node.cell, answer_);
        QString caption = QString::fromStdString(answer_.text);
        if (!node.children.empty()) {
            QMenu* sub = menu.addMenu(caption);
            addPopupEntries(*sub, node.children);
            continue;
        }
        if (!node.cell.argument.empty())
            caption += '\t' + QString::fromStdString(node.cell.argument);
        QAction* action = menu.addAction(caption);
        action->setCheckable(answer_.state & kStateChecked);
        action->setChecked(answer_.state & kStateChecked);
        action->setVisible(!(answer_.state & kStateHidden));
        action->setEnabled(!(answer_.state & kStateDisabled));
        const int item = node.cell.item;
        connect(action, &QAction::triggered, this,
                [this, item] { apply(model_->popupCommand(item)); });
    }
}

// Choice windows.

void SheetGridView::openChoice(const ChoiceRequest& request) {
    if (request.bitField) {
        openPopupEditor(new BitFieldWindow(*this, request.cell, request.bits), request.cell);
        return;
    }
    if (choice_) choice_->close();
    auto* popup = new ChoicePopup(request.list, *this, request.cell);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    choice_ = popup;
    const QRect cell = cellRect(request.cell.col, request.cell.row);
    const QRect onScreen(viewport()->mapToGlobal(cell.topLeft()), cell.size());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    popup->place(onScreen, screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    popup->show();
    popup->grid().setFocus(Qt::PopupFocusReason);
}

void SheetGridView::openPopupEditor(PopupEditorWindow* popup, CellPos cell) {
    closePopupEditor();
    popupEditor_ = popup;
    const QRect r = cellRect(cell.col, cell.row);
    const QRect onScreen(viewport()->mapToGlobal(r.topLeft()), r.size());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    popup->adjustSize();
    popup->place(onScreen, screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    popup->show();
}

QFont SheetGridView::cellFont(CellPos cell) {
    const cmcFont* f = layout_->cell(cell.col, cell.row).effectiveFont();
    return fonts_.of(f ? *f : cmcFont{}).font;
}

PopupEditorWindow* SheetGridView::popupEditor() const {
    return popupEditor_;
}

void SheetGridView::closePopupEditor() {
    if (!popupEditor_) return;
    // Its cell belongs to a model about to go: nothing is handed back.
    PopupEditorWindow* popup = popupEditor_;
    popupEditor_ = nullptr;
    popup->ownerGoing();
    // Later: this may run while the popup's own call hands its result back.
    popup->deleteLater();
}

ChoicePopup::ChoicePopup(std::string list, SheetGridView& parentView, CellPos parentCell)
    : QFrame(&parentView, Qt::Popup | Qt::FramelessWindowHint),
      grid_(new SheetGridView(std::move(list), parentView, parentCell, this)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(grid_);
    // A scroll area's own minimum makes room for scroll bars it may never
    // show: a short list would get blank rows below its entries.
    grid_->setMinimumSize(1, 1);
}

void ChoicePopup::place(const QRect& cellOnScreen, const QRect& work) {
    const QSize full = grid_->fullSize();
    bool scroll = false;
    const PixelRect at = placeChoiceWindow(toPixel(cellOnScreen), full.width(), full.height(),
                                           toPixel(work), scroll);
    grid_->model().setScrollBars(scroll);
    const Qt::ScrollBarPolicy policy = scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    grid_->setHorizontalScrollBarPolicy(policy);
    grid_->setVerticalScrollBarPolicy(policy);
    setGeometry(at.x, at.y, at.width, at.height);
}

}  // namespace qx::ui
