#include "ui/Redelivery.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include "ui/SheetGridView.h"

namespace qx::ui {
namespace {

// Input that must not overtake a waiting delivery: what the user does next
// acts on what the earlier input left. A key is caught as it is pressed, or
// as it fires a shortcut; not as it is offered to the shortcuts first, so
// that the press goes to the widget that has the focus once the deliveries
// are through.
bool isInput(const QEvent& e) {
    switch (e.type()) {
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        case QEvent::MouseMove:
            return static_cast<const QMouseEvent&>(e).buttons() != Qt::NoButton;
        default:
            return false;
    }
}

}  // namespace

Redelivery::Redelivery(SheetGridView& grid) : QObject(&grid), grid_(grid) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Redelivery::next);
}

Redelivery::~Redelivery() {
    cancel();
}

void Redelivery::cancel() {
    if (!pending_) return;
    timer_.stop();
    qApp->removeEventFilter(this);
    pending_.reset();
}

void Redelivery::wait(DispatchOutcome outcome) {
    // The item shows the state it has reached first; the wait gives the user
    // time to see it.
    if (outcome.repaintFirst) grid_.viewport()->repaint();
    const int ms = outcome.waitMs;
    if (!pending_) qApp->installEventFilter(this);
    pending_ = std::move(outcome);
    timer_.start(ms);
}

void Redelivery::next() {
    if (!pending_) return;
    timer_.stop();
    qApp->removeEventFilter(this);
    const DispatchOutcome previous = std::move(*pending_);
    pending_.reset();
    grid_.apply(grid_.model().redeliver(previous));
}

void Redelivery::rush() {
    if (!pending_ || rushing_) return;
    rushing_ = true;
    next();
    rushing_ = false;
}

bool Redelivery::eventFilter(QObject* watched, QEvent* event) {
    if (!pending_ || !isInput(*event)) return false;
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    const bool editorBefore = grid_.editorOpen();
    rush();
    // A key meant for the grid goes where the deliveries put the focus (the
    // in-place editor they opened, say), as it would have a moment later.
    if (event->type() == QEvent::KeyPress && (watched == &grid_ || watched == grid_.viewport())) {
        QWidget* now = QApplication::focusWidget();
        if (!now && !editorBefore && grid_.editorOpen()) now = grid_.editor();
        if (now && now != watched && now != focusBefore) {
            QApplication::sendEvent(now, event);
            return true;
        }
    }
    return false;
}

}  // namespace qx::ui
