#pragma once

#include <QDialog>
#include <QLabel>
#include <QTreeWidget>

namespace qx {
class MessageLog;
struct LoggedMessage;
}  // namespace qx

namespace qx::ui {

// View > Messages: every text the status line showed since the program
// started (refusals and limits in dark red, as the line showed them, and
// what saves, prints and other commands said) and every message box that
// told something, oldest first, so that one gone from sight can be read
// again. Follows the log while open.
class MessagesWindow final : public QDialog {
    Q_OBJECT
public:
    explicit MessagesWindow(MessageLog& log, QWidget* parent = nullptr);
    ~MessagesWindow() override;

    // Lists the log anew.
    void refresh();
    QTreeWidget* list() const { return list_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The entries added since the list was made, at its end; while hidden,
    // nothing until it shows again.
    void follow();
    void addItem(const LoggedMessage& message);
    void showSummary();

    MessageLog& log_;
    QLabel* summary_;
    QTreeWidget* list_;
    std::size_t listed_ = 0;  // the log's total when the list last followed it
};

}  // namespace qx::ui
