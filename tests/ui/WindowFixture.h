#pragma once

// The desktop program's main window on a controller of its own, started as
// the program starts it, with the core's scripted screen answering every
// question.
#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QTreeWidget>

#include "app/Main.h"
#include "support/FakeScreen.h"
#include "ui/MainWindow.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"
#include "ui/TreeMirror.h"

namespace qx::ui {

struct WindowFixture {
    explicit WindowFixture(ModelKind kind, bool shown = false) {
        settings.modelType = numberOf(kind);
        controller.start();
        window.refreshTree();
        if (shown) window.show();
    }
    QtTimerHost timers;
    TimerHostScope scope{timers};
    test::FakeScreen screen;
    Settings settings;
    indMain controller{screen, settings};
    MainWindow window{controller};
};

// Runs the event loop until the window has caught up with its controller:
// every message posted on the bus delivered, with those its listeners posted
// in turn, and the tree view following a tree the core built anew; then the
// calls the listeners left to the event loop are made. False when that does
// not happen within the time-out.
inline bool caughtUp(const indMain& controller, const MainWindow& window, int timeoutMs = 5000) {
    const bool done = QTest::qWaitFor(
        [&] {
            return controller.bus.queuedMessages() == 0 &&
                   !window.treeMirror()->treeRefreshPending();
        },
        timeoutMs);
    QCoreApplication::sendPostedEvents();
    return done;
}
inline bool caughtUp(const WindowFixture& w, int timeoutMs = 5000) {
    return caughtUp(w.controller, w.window, timeoutMs);
}

// Whether the tree's first root shows its caption whole, as the window makes
// room for it once it shows.
inline bool rootCaptionShowsWhole(const QTreeWidget& tree) {
    const QTreeWidgetItem* root = tree.topLevelItem(0);
    return root &&
           tree.viewport()->width() >= tree.indentation() + tree.iconSize().width() +
                                           tree.fontMetrics().horizontalAdvance(root->text(0));
}

// The column whose title row shows `caption`; -1 when none does.
inline int columnOf(SheetPane& pane, const QString& caption) {
    for (int c = 0; c < pane.grid()->layout().colCount(); ++c)
        if (pane.textAt(c, 0) == caption) return c;
    return -1;
}

}  // namespace qx::ui
