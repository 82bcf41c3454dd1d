#pragma once

// The desktop program's main window on a controller of its own, started as
// the program starts it, with the core's scripted screen answering every
// question.
#include <QString>

#include "app/Controller.h"
#include "support/FakeScreen.h"
#include "ui/MainWindow.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"

namespace qx::ui {

struct WindowFixture {
    explicit WindowFixture(ModelKind kind, bool shown = false) {
        settings.modelType = numberOf(kind);
        controller.start();
        window.refreshTree();
        if (shown) window.show();
    }
    QtTimerHost timers;
    cmcTimerHostScope scope{timers};
    test::FakeScreen screen;
    cmcSettings settings;
    indMain controller{screen, settings};
    MainWindow window{controller};
};

// The column whose title row shows `caption`; -1 when none does.
inline int columnOf(SheetPane& pane, const QString& caption) {
    for (int c = 0; c < pane.grid()->layout().colCount(); ++c)
        if (pane.textAt(c, 0) == caption) return c;
    return -1;
}

}  // namespace qx::ui
