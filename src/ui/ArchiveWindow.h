#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

#include "archive/Recorder.h"

namespace qx {
class indMain;
}  // namespace qx

namespace qx::ui {

// Clone > Radio archive: the radios the archive holds, newest first, found
// by part of a serial, a channel name or a bench as the user types; below
// them the chosen radio's history. A version opens as the image, two are
// compared, one is written into a radio through the ordinary clone write.
// Every user action asks the store once, so that a server stays usable;
// when the store cannot be reached the window says why in one line and
// Refresh tries again.
class ArchiveWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowName = "ArchiveWin";

    explicit ArchiveWindow(indMain& app, QWidget* parent = nullptr);

    // Asks the store again for the radios (and the chosen radio's history).
    void refresh();

    // Whether the window waits for an answer of the archive.
    bool asking() const {
        return radiosCall_.pending() || historyCall_.pending() || openCall_.pending();
    }

    QLabel* status() const { return status_; }
    QLineEdit* search() const { return search_; }
    QTreeWidget* radios() const { return radios_; }
    QTreeWidget* history() const { return history_; }
    // The radio chosen in the list, as Store::history takes it; empty for none.
    std::string chosenRadio() const;
    // The numbers of the versions chosen in the history, in list order.
    std::vector<int> chosenVersions() const;

    // The buttons' commands on the chosen version(s): false when nothing
    // was asked of the archive (nothing chosen, the unsaved changes kept),
    // else the version opens (and is written) once the archive answers.
    bool openChosen();
    bool writeChosen();

Q_SIGNALS:
    // Two versions of `radio` to be compared.
    void compare(const std::string& radio, int first, int second);

protected:
    void done(int result) override;

private:
    // The radios found by the search; the chosen one's history too when
    // asked, or when another radio is chosen now. Each asks the archive's
    // thread and shows the answer when it comes.
    void listRadios(bool historyToo);
    void showRadios(const Archived<std::vector<RadioSummary>>& found, bool historyToo);
    void listHistory();
    void showHistory(const Archived<std::vector<HistoryEntry>>& entries);
    void showProblem(const std::string& why);
    void followChoice();

    indMain& app_;
    QLabel* status_;
    QPushButton* refresh_;
    QLineEdit* search_;
    QTreeWidget* radios_;
    QTreeWidget* history_;
    QPushButton* open_;
    QPushButton* compare_;
    QPushButton* write_;
    // The questions under way; their answers go with the window.
    ArchiveCall radiosCall_, historyCall_, openCall_;
};

}  // namespace qx::ui
