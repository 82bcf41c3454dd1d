#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

#include "sheets/SheetView.h"

namespace qx::ui {

class SheetGridView;

// The re-deliveries an item asks for, each after its wait on a timer, so the
// program goes on meanwhile. Input that arrives during a wait, anywhere in
// the program, first lets the waiting deliveries through at once: queued
// instead, keys typed meanwhile would reach a widget the deliveries have not
// opened yet; dropped, the deliveries would lose the keystroke they carry.
class Redelivery : public QObject {
    Q_OBJECT
public:
    explicit Redelivery(SheetGridView& grid);
    ~Redelivery() override;

    bool pending() const { return pending_.has_value(); }
    // The deliveries run one after another without waits.
    bool rushing() const { return rushing_; }
    // Repaints first when the outcome asks for it, then waits its time.
    void wait(DispatchOutcome outcome);
    // What waits runs now, and every delivery after it.
    void rush();
    // The grid goes: what waits is dropped.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();

    SheetGridView& grid_;
    std::optional<DispatchOutcome> pending_;
    QTimer timer_;
    bool rushing_ = false;
};

}  // namespace qx::ui
