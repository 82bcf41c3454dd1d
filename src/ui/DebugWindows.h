#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

class QMainWindow;
class QMenu;
class QPlainTextEdit;

namespace qx {
class indMain;
class BusMessage;
}  // namespace qx

namespace qx::ui {

class SheetPane;

// The maker's debug windows beside the main window: the EEPROM view (a sheet
// window like the clone information's), the free debug window and the debug
// compare. The debug menu's entries ask for them on the bus; outside maker
// mode the menu is not offered and nothing here opens.
class DebugWindows final : public QObject {
    Q_OBJECT
public:
    DebugWindows(indMain& app, QMainWindow& main);
    ~DebugWindows() override;

    void showEepromWindow();
    void showFreeWindow();
    void showCompare();

    // The Debug menu shows in maker mode only; `takeReference` is this
    // desktop's entry that makes the image the compare's reference.
    void addReferenceEntry(QMenu& menu);
    void refreshMenu();

    QDialog* eepromWindow() const { return eeprom_; }
    SheetPane* eepromPane() const;
    QDialog* freeWindow() const { return free_; }
    QDialog* compareWindow() const { return compare_; }

Q_SIGNALS:
    // A byte typed in the EEPROM view changed the image.
    void edited();

private:
    static void onBus(void* self, const BusMessage& message);

    indMain& app_;
    QMainWindow& main_;
    QPointer<QDialog> eeprom_;
    QPointer<QDialog> free_;
    QPointer<QDialog> compare_;
    QPlainTextEdit* compareText_ = nullptr;
};

}  // namespace qx::ui
