#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace qx::ui {

// Where the radio is: the serial devices of this machine, each with its
// stable name and the adapter's maker and product, kept current while the
// dialog is open (a cable plugged in shows up), the virtual radio for trying
// the program without hardware, and any path typed in.
class PortDialog final : public QDialog {
    Q_OBJECT
public:
    // `current` is the port now in use; `virtualLabel` names the virtual
    // radio's entry ("Virtual radio — no hardware (Lmr)").
    PortDialog(const QString& current, const QString& virtualLabel, QWidget* parent = nullptr);

    // The device path chosen (a stable /dev/serial/by-id name where the
    // device has one); empty with the virtual radio chosen.
    QString chosenPath() const;
    bool virtualChosen() const;

    // Reads the devices again; called every two seconds while open.
    void refresh();
    QListWidget* list() const { return list_; }
    QLineEdit* pathEdit() const { return path_; }

private:
    QListWidget* list_;
    QLineEdit* path_;
    QTimer timer_;
    QString virtualLabel_;
};

}  // namespace qx::ui
