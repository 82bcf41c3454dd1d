/*
 * Fills the Port menu with one checkable action per serial device, rebuilt each time the menu is
 * about to show and inserted before the Other port action. Picking an entry stores the device's
 * settings path through the document's commands and refreshes the main window. useVirtualRadio
 * starts a simulated radio from the factory memory of the current variant. It points the clone's
 * port at that device without changing the settings.
 */
#include "ui/PortMenu.h"

#include <QAction>
#include <QMenu>

#include "app/Main.h"
#include "common/Paths.h"
#include "image/MemoryMap.h"
#include "overlay/Names.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"

namespace qx::ui {

PortMenu::PortMenu(MainWindow& main)
    : QObject(&main), serialDevices([] { return listSerialDevices(); }), main_(main) {}

PortMenu::~PortMenu() = default;

void PortMenu::follow(QMenu& menu, QAction* otherPort) {
    menu_ = &menu;
    otherPort_ = otherPort;
    connect(menu_, &QMenu::aboutToShow, this, &PortMenu::refreshEntries);
}

void PortMenu::refreshEntries() {
    // The previous entries are removed first, so each opening shows only the devices found now.
    for (QAction* a : std::as_const(entries_)) {
        menu_->removeAction(a);
        a->deleteLater();
    }
    entries_.clear();
    const auto add = [this](const QString& text) {
        auto* a = new QAction(text, menu_);
        menu_->insertAction(otherPort_, a);
        entries_.append(a);
        return a;
    };
    indMain& app = main_.app();
    const std::vector<SerialDevice> devices =
        serialDevices ? serialDevices() : std::vector<SerialDevice>{};
    for (const SerialDevice& d : devices) {
        // Kept by its stable name: the cable is found again in another socket.
        const std::string keep = d.settingsPath();
        QString caption = qs(d.byId.empty() ? d.path : fileNameOf(d.byId));
        // A single & in a name would mark a shortcut, so each one is doubled to show as a plain
        // character.
        QAction* a = add(caption.replace('&', QStringLiteral("&&")));
        const QString names = qs(d.maker + " " + d.product).trimmed();
        a->setStatusTip(names.isEmpty() ? qs(d.path) : qs(d.path) + "  —  " + names);
        a->setCheckable(true);
        // An entry is checked when the saved port matches either its stable name or its device
        // path.
        a->setChecked(app.settings.port == keep || app.settings.port == d.path);
        connect(a, &QAction::triggered, this, [this, keep] {
            usePort(keep);
            main_.refreshStates();
        });
    }
    // When no device is found, a disabled entry stands in its place.
    if (devices.empty()) add(tr("No serial device found"))->setEnabled(false);
}

void PortMenu::usePort(const std::string& path) {
    indMain& app = main_.app();
    app.doc.commands().selectPortPath(path);
    app.shell.showStatus(tr("Port: %1").arg(qs(path)).toStdString());
}

QString PortMenu::modelName() const {
    indMain& app = main_.app();
    std::string name;
    // The model name comes from the GI_AppInd_Model text line numbered by the variant. When that
    // line is missing, the variant's short name is used instead.
    if (app.texts.tryText("GI_AppInd_Model", numberOf(app.kind()), name)) return qs(name);
    return QString::fromLatin1(kindShortName(app.kind()));
}

bool PortMenu::useVirtualRadio() {
    indMain& app = main_.app();
    cmcEeprom memory;
    // A non-zero result from loading factory memory ends here, with no radio started and no
    // message shown.
    if (sim::loadFactoryMemory(app.kind(), memory) != 0) return false;
    virtualRadio_ = std::make_unique<sim::VirtualRadio>(memory);
    std::string error;
    if (!virtualRadio_->start(&error)) {
        app.shell.messageBox(
            app.texts.text("GI_Sys_AppTitle"),
            tr("The virtual radio could not start: %1").arg(qs(error)).toStdString(),
            MsgIcon::Error, MsgButtons::Ok);
        // A radio that failed to start is dropped after its error has been reported.
        virtualRadio_.reset();
        return false;
    }
    // Not kept in the settings: the device is gone when the program ends.
    app.clone.setPort(virtualRadio_->devicePath());
    app.shell.showStatus(tr("Port: virtual radio (%1)").arg(modelName()).toStdString());
    return true;
}

}  // namespace qx::ui
