#pragma once

#include <QDialog>
#include <QLabel>
#include <QTreeWidget>
#include <vector>

#include "app/CheckReport.h"

namespace qx {
class Document;
}

namespace qx::ui {

// View > Warnings: every error and warning of the checks, a line a marked
// cell, as the command-line check prints them. A double click asks for the
// cell; the window stays open beside the sheets and follows every new run
// of the checks.
class WarningsWindow final : public QDialog {
    Q_OBJECT
public:
    explicit WarningsWindow(Document& doc, QWidget* parent = nullptr);

    // Runs the checks again and lists what they find.
    void refresh();
    const std::vector<FindingLine>& lines() const { return lines_; }
    QTreeWidget* list() const { return list_; }

Q_SIGNALS:
    // The user asked to see the cell of this finding.
    void goTo(const qx::FindingLine& line);

private:
    Document& doc_;
    std::vector<FindingLine> lines_;
    QLabel* summary_;
    QTreeWidget* list_;
};

}  // namespace qx::ui
