/*
 * Builds the serial-port chooser: a list of this machine's serial devices, plus one virtual-radio
 * entry, above a line for the device path. Choosing a real device copies its settings path into
 * the line. The virtual entry leaves the line alone and makes chosenPath() empty. A timer rebuilds
 * the list every two seconds and keeps both the selection and the typed path.
 */
#include "ui/PortDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "comm/SerialDevices.h"

namespace qx::ui {
namespace {

// This role marks the virtual entry, while Qt::UserRole holds a device's settings path.
constexpr int kVirtualRole = Qt::UserRole + 1;
constexpr int kRefreshMs = 2000;

}  // namespace

PortDialog::PortDialog(const QString& current, const QString& virtualLabel, QWidget* parent)
    : QDialog(parent),
      list_(new QListWidget(this)),
      path_(new QLineEdit(current, this)),
      virtualLabel_(virtualLabel) {
    setWindowTitle(tr("Serial port"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("The radio is on:"), this));
    layout->addWidget(list_);
    layout->addWidget(new QLabel(tr("Device path:"), this));
    layout->addWidget(path_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && !item->data(kVirtualRole).toBool())
            path_->setText(item->data(Qt::UserRole).toString());
    });
    // The click that begins a double click has already made the item current and filled the path,
    // so the double click only accepts.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(&timer_, &QTimer::timeout, this, &PortDialog::refresh);
    timer_.start(kRefreshMs);
    refresh();
    resize(560, 320);
}

void PortDialog::refresh() {
    // clear() drops both the selection and the text, so the selection is kept by its shown text
    // and the path by what was typed.
    const QString selected = list_->currentItem() ? list_->currentItem()->text() : QString();
    const QString typed = path_->text();
    list_->clear();
    for (const SerialDevice& d : listSerialDevices()) {
        QString text = QString::fromStdString(d.path);
        const QString names = QString::fromStdString(d.maker + " " + d.product).trimmed();
        if (!names.isEmpty()) text += "  —  " + names;
        if (!d.byId.empty()) text += "\n    " + QString::fromStdString(d.byId);
        auto* item = new QListWidgetItem(text, list_);
        item->setData(Qt::UserRole, QString::fromStdString(d.settingsPath()));
    }
    auto* virtualRadio = new QListWidgetItem(virtualLabel_, list_);
    virtualRadio->setData(kVirtualRole, true);
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        // An item is selected again when its text is equal to the old one. With nothing selected
        // before, the device whose path equals the typed one is chosen.
        if (item->text() == selected ||
            (selected.isEmpty() && item->data(Qt::UserRole).toString() == typed))
            list_->setCurrentItem(item);
    }
    // Selecting an item again fills the line with that item's path. The typed text is put back, so
    // a refresh never overwrites an edit.
    path_->setText(typed);
}

bool PortDialog::virtualChosen() const {
    return list_->currentItem() && list_->currentItem()->data(kVirtualRole).toBool();
}

QString PortDialog::chosenPath() const {
    return virtualChosen() ? QString() : path_->text().trimmed();
}

}  // namespace qx::ui
