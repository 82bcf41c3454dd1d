#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "comm/SerialDevices.h"

class QAction;
class QMenu;

namespace qx::sim {
class VirtualRadio;
}  // namespace qx::sim

namespace qx::ui {

class MainWindow;

// The Port menu: the serial devices there are now, each kept by its stable
// name, in place of numbered ports that may not exist; and the virtual radio
// the port dialog offers for trying the program without a radio.
class PortMenu final : public QObject {
    Q_OBJECT
public:
    explicit PortMenu(MainWindow& main);
    ~PortMenu() override;

    // The menu's device entries go before `otherPort` ("Other port...") and
    // are read again each time the menu opens.
    void follow(QMenu& menu, QAction* otherPort);
    QMenu* menu() const { return menu_; }
    // The serial devices the menu offers, as the port dialog lists them;
    // tests give their own.
    std::function<std::vector<SerialDevice>()> serialDevices;

    // Makes the device at `path` the port, kept in the settings, and says so.
    void usePort(const std::string& path);
    // Serves the virtual radio (a new radio of the current variant) and
    // makes it the port; false when the system has no pseudo-terminal.
    bool useVirtualRadio();
    // The name the model menu and the tree give the variant, not its code.
    QString modelName() const;

private:
    void refreshEntries();

    MainWindow& main_;
    QMenu* menu_ = nullptr;
    QAction* otherPort_ = nullptr;
    QList<QAction*> entries_;
    std::unique_ptr<sim::VirtualRadio> virtualRadio_;
};

}  // namespace qx::ui
