/*
 * Provides a toolbar that searches every sheet of the model tree for typed text and steps through
 * the matching cells. Typing restarts a single-shot timer, and its timeout counts the hits.
 * Stepping stops that timer, builds a fresh search, and asks it for the hit after the place the
 * `place` callback reports. Results go to a label, and goTo carries the sheet descriptor and cell
 * for the window to open.
 */
#include "ui/FindBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

#include "app/Main.h"
#include "ui/QtText.h"

namespace qx::ui {
namespace {

// While typing: the cells are counted once the keys pause.
constexpr int kCountAfterMs = 250;

}  // namespace

FindBar::FindBar(indMain& app, QWidget* parent)
    : QToolBar(tr("Find"), parent),
      app_(app),
      edit_(new QLineEdit(this)),
      report_(new QLabel(this)) {
    setObjectName(QStringLiteral("findBar"));
    setMovable(false);
    addWidget(new QLabel(tr("Find:"), this));
    edit_->setObjectName(QStringLiteral("findText"));
    edit_->setPlaceholderText(tr("a name, frequency, tone or any text"));
    edit_->setClearButtonEnabled(true);
    // The field is as wide as its whole placeholder text plus 40 pixels for the clear button and
    // margins.
    edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(edit_->placeholderText()) + 40);
    // The filter catches Enter and Escape in the field before the field itself handles them.
    edit_->installEventFilter(this);
    addWidget(edit_);
    QAction* previous =
        addAction(style()->standardIcon(QStyle::SP_ArrowUp), tr("Previous (Shift+F3)"));
    previous->setObjectName(QStringLiteral("findPrevious"));
    connect(previous, &QAction::triggered, this, [this] { findNext(true); });
    QAction* next = addAction(style()->standardIcon(QStyle::SP_ArrowDown), tr("Next (F3)"));
    next->setObjectName(QStringLiteral("findNext"));
    connect(next, &QAction::triggered, this, [this] { findNext(false); });
    report_->setObjectName(QStringLiteral("findReport"));
    report_->setContentsMargins(8, 0, 8, 0);
    addWidget(report_);
    QAction* close =
        addAction(style()->standardIcon(QStyle::SP_TitleBarCloseButton), tr("Close (Escape)"));
    connect(close, &QAction::triggered, this, [this] {
        hide();
        Q_EMIT closed();
    });

    counting_.setSingleShot(true);
    counting_.setInterval(kCountAfterMs);
    connect(&counting_, &QTimer::timeout, this, &FindBar::count);
    // textEdited fires for typing but not for setText, so text set in code starts no count.
    connect(edit_, &QLineEdit::textEdited, this, [this] { counting_.start(); });
}

void FindBar::open() {
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
    // When the field already holds text, the count shows at once instead of waiting for a key.
    if (!edit_->text().isEmpty()) count();
}

void FindBar::count() {
    // Stopping the timer keeps a pending count from running the search a second time.
    counting_.stop();
    const std::string text = edit_->text().toStdString();
    // Without a tree, or when FindText leaves nothing to look for, the report is cleared instead
    // of counting.
    if (!app_.tree || FindText(text).empty()) {
        report_->clear();
        return;
    }
    const std::size_t n = CellSearch(app_.doc, *app_.tree, text).hits().size();
    report_->setText(n == 0   ? tr("No cell shows it")
                     : n == 1 ? tr("1 cell shows it")
                              : tr("%1 cells show it").arg(n));
}

bool FindBar::findNext(bool backwards) {
    counting_.stop();
    const std::string text = edit_->text().toStdString();
    if (!app_.tree || FindText(text).empty()) return false;
    const CellSearch search(app_.doc, *app_.tree, text);
    // Without a place callback the search starts from a default place. A negative result means no
    // cell matched.
    const int at = search.step(place ? place() : FindPlace{}, backwards);
    if (at < 0) {
        report_->setText(tr("No cell shows \u201c%1\u201d").arg(edit_->text().trimmed()));
        QApplication::beep();
        return false;
    }
    const CellHit& hit = search.hits()[static_cast<std::size_t>(at)];
    const SearchedSheet& sheet = search.sheetOf(hit);
    // Hits are reported from one: index 0 of 5 hits reads "1 of 5".
    report_->setText(tr("%1 of %2 \u2014 %3: %4")
                         .arg(at + 1)
                         .arg(search.hits().size())
                         .arg(qs(sheet.caption), qs(hit.cell)));
    Q_EMIT goTo(qs(sheet.descriptor), hit.col, hit.row);
    return true;
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift with Enter steps backwards, as Shift+F3 does.
            findNext(key->modifiers() & Qt::ShiftModifier);
            // Returning true consumes the key, so the field and the window never see it.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hide();
            Q_EMIT closed();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

}  // namespace qx::ui
