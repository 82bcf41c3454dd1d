/*
 * Opens and keeps the maker's debug dialogs beside the main window. Each dialog is built on its
 * first request and only raised again on later ones. Requests arrive as bus messages that the
 * static onBus handles, and it defers every open to the event loop; the same listener reloads the
 * EEPROM pane when the tree is rebuilt. The dialogs are held in QPointer members, so a destroyed
 * dialog reads as null and the next request builds it anew. refreshMenu shows or hides the Debug
 * menu and the added reference entry according to maker mode.
 */
#include "ui/DebugWindows.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/DebugCompare.h"
#include "app/Main.h"
#include "comm/BusMessages.h"
#include "overlay/Cell.h"
#include "overlay/ItemIds.h"
#include "overlay/SheetDescriptor.h"
#include "ui/QtText.h"
#include "ui/SheetPane.h"
#include "ui/SideWindows.h"

namespace qx::ui {
namespace {}  // namespace

// Parenting to the main window ties this object's lifetime to it. `this` is registered as the
// context pointer that onBus casts back to a DebugWindows.
DebugWindows::DebugWindows(indMain& app, QMainWindow& main)
    : QObject(&main), app_(app), main_(main) {
    app_.bus.registerListener(&DebugWindows::onBus, this);
}

DebugWindows::~DebugWindows() {
    // Unregisters the same function and context pair, so the bus has no pointer to an object being
    // destroyed.
    app_.bus.unregisterListener(&DebugWindows::onBus, this);
}

// Static so the bus can call it through a plain function pointer. `self` is the context given at
// registration.
void DebugWindows::onBus(void* self, const BusMessage& m) {
    auto* d = static_cast<DebugWindows*>(self);
    // Asked from a menu click: the window opens once the click is done.
    auto later = [d](void (DebugWindows::*open)()) {
        // A zero-delay singleShot runs the open after the current event, the menu click, has been
        // handled. With `d` as context, the call is dropped if this object is destroyed first.
        QTimer::singleShot(0, d, [d, open] { (d->*open)(); });
    };
    // Outside maker mode every message is ignored, the tree-rebuild refresh included.
    if (!d->app_.makerMode()) return;
    switch (m.type()) {
        case busmsg::kFreeDebugWindow:
            return later(&DebugWindows::showFreeWindow);
        case busmsg::kEepromWindow:
            return later(&DebugWindows::showEepromWindow);
        case busmsg::kDebugCompare:
            return later(&DebugWindows::showCompare);
        case busmsg::kTreeRebuild:
            // An undo or another image: the bytes in view may be others.
            if (SheetPane* pane = d->eepromPane()) pane->refresh();
            return;
        default:
            return;
    }
}

SheetPane* DebugWindows::eepromPane() const {
    // findChild looks through the dialog's descendants for the pane built in showEepromWindow. The
    // result is null while no window exists.
    return eeprom_ ? eeprom_->findChild<SheetPane*>() : nullptr;
}

void DebugWindows::showEepromWindow() {
    if (!app_.makerMode()) return;
    // The first call builds the window and its pane. Later calls only reload the pane, so the
    // bytes match the current image before the window is raised.
    if (!eeprom_) {
        QDialog* window = plainWindow(&main_, qs(app_.texts.text("GI_Sys_AppTitle")));
        window->setObjectName(QStringLiteral("eepromWindow"));
        auto* pane = new SheetPane(app_.doc, window);
        pane->setObjectName(QStringLiteral("eepromView"));
        window->layout()->addWidget(pane);
        pane->open(parseSheetDescriptor("GI_Sheet_EeDebugWin"));
        // Pane edits are passed on as this object's own edited signal, so listeners need no access
        // to the pane.
        connect(pane, &SheetPane::edited, this, &DebugWindows::edited);
        window->resize(720, 480);
        eeprom_ = window;
    } else if (SheetPane* pane = eepromPane()) {
        pane->refresh();
    }
    bringUp(eeprom_);
}

void DebugWindows::showFreeWindow() {
    if (!app_.makerMode()) return;
    if (!free_) {
        QDialog* window = plainWindow(&main_, QStringLiteral("Free Debug Window"));
        window->setObjectName(QStringLiteral("freeDebugWindow"));
        auto* text = new QPlainTextEdit(window);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        window->layout()->addWidget(text);
        // The height is 80 percent of the main window's, but never below 100 pixels. A 600-pixel
        // main window gives 480; a 100-pixel one gives 100 instead of 80.
        const int height = std::max(static_cast<int>(0.8 * main_.height()), 100);
        window->resize(std::max(window->sizeHint().width(), 400), height);
        // Moving by the difference of the two centres puts the dialog in the middle of the main
        // window.
        window->move(main_.geometry().center() - window->rect().center());
        free_ = window;
    }
    bringUp(free_);
}

void DebugWindows::showCompare() {
    if (!app_.makerMode()) return;
    if (!compare_) {
        QDialog* window = plainWindow(&main_, QStringLiteral("Debug compare"));
        window->setObjectName(QStringLiteral("debugCompare"));
        // compareText_ is a plain pointer owned by the dialog. It is assigned again whenever the
        // dialog is rebuilt, because compare_ turned null.
        compareText_ = new QPlainTextEdit(window);
        compareText_->setReadOnly(true);
        compareText_->setLineWrapMode(QPlainTextEdit::NoWrap);
        compareText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        window->layout()->addWidget(compareText_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
        connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
        window->layout()->addWidget(buttons);
        window->resize(360, 480);
        compare_ = window;
    }
    // Each compare lists the image as it is now.
    compareText_->setPlainText(qs(debugCompareText(app_.doc.referenceImage(), app_.doc.image())));
    bringUp(compare_);
}

void DebugWindows::addReferenceEntry(QMenu& menu) {
    // The entry does nothing itself: in maker mode a click sends kTakeReference on the bus.
    QAction* take = menu.addAction(tr("Take the image as compare reference"));
    take->setObjectName(QStringLiteral("takeReference"));
    connect(take, &QAction::triggered, this, [this] {
        if (app_.makerMode()) app_.bus.send(busmsg::kTakeReference);
    });
}

void DebugWindows::refreshMenu() {
    // The overlay's entries hide themselves outside maker mode; the menu
    // and the entry this desktop adds follow them.
    for (QAction* top : main_.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        bool debug = false;
        for (QAction* a : menu->actions()) {
            // Each action's data may hold a pointer to the overlay Cell it stands for; an empty
            // variant yields null. A menu counts as the debug menu when any of its entries has an
            // item between CL_Menu_Debug_Compare and CL_Menu_Debug_EeWindow.
            const auto* cell = static_cast<const Cell*>(a->data().value<void*>());
            if (cell && cell->item >= item::CL_Menu_Debug_Compare &&
                cell->item <= item::CL_Menu_Debug_EeWindow)
                debug = true;
        }
        if (!debug) continue;
        // The whole top-level entry is hidden, not the single actions; only the added reference
        // entry is switched on its own below.
        top->setVisible(app_.makerMode());
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("takeReference")) a->setVisible(app_.makerMode());
    }
}

}  // namespace qx::ui
