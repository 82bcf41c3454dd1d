#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include "app/Shell.h"

namespace qx::ui {

// The desktop program's shell: message boxes over the main window, the busy
// cursor, the main window taking no input while the radio is talked to, and
// the progress windows of a clone read or write and of printing. The other
// windows are the main window's, which attaches itself as the desktop.
class QtScreen final : public Shell {
public:
    explicit QtScreen(QWidget* mainWindow = nullptr) : main_(mainWindow) {}
    void setMainWindow(QWidget* mainWindow) { main_ = mainWindow; }

    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override;
    int ask(const std::string& caption, const std::string& text, MsgIcon icon,
            const std::vector<std::string>& buttons, int defaultButton, int escapeButton) override;
    void setBusy(bool busy) override;
    void setMainEnabled(bool enabled) override;
    void showProgress(std::int64_t done, std::int64_t total) override;
    void endProgress() override;
    void setProgressText(const std::string& text) override;
    void showCancellableProgress(const std::string& caption, const std::string& label,
                                 const std::string& button, std::function<void()> cancel) override;

private:
    QPointer<QWidget> main_;
    QPointer<QProgressDialog> progress_;
};

}  // namespace qx::ui
