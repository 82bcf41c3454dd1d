/*
 * Implements the Shell's user dialogs with Qt widgets parented to the main window: modal message
 * boxes, boxes with caller-named buttons, the override cursor, enabling the main window, and one
 * progress window at a time. The main window and the progress window are held through QPointer.
 * Once the progress window is closed and deleted, progress_ reads as null and the next progress
 * call makes a new one. Every box is explicitly enabled, so it takes input even while
 * setMainEnabled(false) has disabled its parent.
 */
#include "ui/QtScreen.h"

#include <algorithm>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qx::ui {

namespace {

// Maps the shell's icon kinds to Qt's. None, and any value the switch does not list, gives no
// icon.
QMessageBox::Icon iconOf(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Error:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MsgAnswer QtScreen::messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                               MsgButtons buttons) {
    // What the box tells can be read again once it is closed.
    messages.addBox(text, icon, buttons);
    QMessageBox box(main_);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setIcon(iconOf(icon));
    switch (buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // A box over a disabled main window must still take input.
    box.setEnabled(true);
    // Any result other than Ok, Yes or No, including Cancel, reads as Cancel.
    switch (box.exec()) {
        case QMessageBox::Ok:
            return MsgAnswer::Ok;
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        default:
            return MsgAnswer::Cancel;
    }
}

// Returns the index in `buttons` of the button clicked, or escapeButton when none of the added
// buttons was clicked.
int QtScreen::ask(const std::string& caption, const std::string& text, MsgIcon icon,
                  const std::vector<std::string>& buttons, int defaultButton, int escapeButton) {
    QMessageBox box(main_);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setIcon(iconOf(icon));
    std::vector<QPushButton*> added;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int at = int(i);
        // When one index is both escape and default, the escape role wins; every other button gets
        // ActionRole. Example: {Save, Discard, Cancel} with default 0 and escape 2 gives Accept,
        // Action and Reject roles.
        const auto role = at == escapeButton    ? QMessageBox::RejectRole
                          : at == defaultButton ? QMessageBox::AcceptRole
                                                : QMessageBox::ActionRole;
        added.push_back(box.addButton(QString::fromStdString(buttons[i]), role));
    }
    // Out-of-range indices, such as -1, set no default or escape button.
    if (defaultButton >= 0 && defaultButton < int(added.size()))
        box.setDefaultButton(added[std::size_t(defaultButton)]);
    if (escapeButton >= 0 && escapeButton < int(added.size()))
        box.setEscapeButton(added[std::size_t(escapeButton)]);
    box.setEnabled(true);
    box.exec();
    const auto chosen = std::find(added.begin(), added.end(), box.clickedButton());
    // escapeButton is returned as given, even when it names no button.
    return chosen == added.end() ? escapeButton : int(chosen - added.begin());
}

void QtScreen::setBusy(bool busy) {
    // Calls must be paired: Qt stacks override cursors, so each true pushes one and each false
    // pops one.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtScreen::setMainEnabled(bool enabled) {
    if (main_) main_->setEnabled(enabled);
}

void QtScreen::showProgress(std::int64_t done, std::int64_t total) {
    if (!progress_) {
        progress_ = new QProgressDialog(main_);
        progress_->setWindowTitle(QApplication::applicationDisplayName());
        progress_->setCancelButton(nullptr);  // a clone cannot be stopped half-way safely
        progress_->setMinimumDuration(0);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setWindowModality(Qt::NonModal);
        // The window is deleted on close. progress_ then becomes null, and the next call builds a
        // fresh window.
        progress_->setAttribute(Qt::WA_DeleteOnClose);
        progress_->setEnabled(true);
    }
    // Progress counts bytes; the dialog's range is an int, so keep it in
    // thousandths.
    progress_->setRange(0, 1000);
    // Example: 3 MiB done of 12 MiB sets 250, a quarter of the bar. A total of zero or less shows
    // 0.
    progress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    progress_->show();
}

void QtScreen::endProgress() {
    if (progress_) progress_->close();
}

void QtScreen::setProgressText(const std::string& text) {
    if (progress_) progress_->setLabelText(QString::fromStdString(text));
}

void QtScreen::showCancellableProgress(const std::string& caption, const std::string& label,
                                       const std::string& button, std::function<void()> cancel) {
    // Any earlier progress window is closed first, so only the new one remains.
    if (progress_) progress_->close();
    progress_ = new QProgressDialog(main_);
    progress_->setWindowTitle(QString::fromStdString(caption));
    progress_->setLabelText(QString::fromStdString(label));
    progress_->setCancelButtonText(QString::fromStdString(button));
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // The job runs on timer ticks: the window must take the button's click
    // while the main window takes no input.
    progress_->setWindowModality(Qt::NonModal);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    progress_->setEnabled(true);
    // The cancel callback is moved into a lambda whose context is the dialog, so the connection
    // ends when the dialog is deleted. An empty callback is skipped.
    QObject::connect(progress_, &QProgressDialog::canceled, progress_,
                     [cancel = std::move(cancel)] {
                         if (cancel) cancel();
                     });
    progress_->show();
}

}  // namespace qx::ui
