#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "app/ImageCompare.h"

namespace qx {
class Document;
}

namespace qx::ui {

// File > Compare with...: every setting in which another image differs from
// the one being edited, a line a cell (sheet, row, column, this image's
// text, the other's), sortable by any column and filtered by a typed text. A
// double click asks for the cell in the main window. The other image is the
// window's own document on the same overlay texts. Two images of the
// window's own (two versions from the archive) are compared alike, without
// cells to go to. Print asks for the differences as a report on paper.
class CompareWindow final : public QDialog {
    Q_OBJECT
public:
    CompareWindow(Document& mine, std::unique_ptr<Document> other, const std::string& otherName,
                  QWidget* parent = nullptr);
    CompareWindow(std::unique_ptr<Document> mine, const std::string& mineName,
                  std::unique_ptr<Document> other, const std::string& otherName,
                  QWidget* parent = nullptr);
    ~CompareWindow() override;

    // Compares again: the image being edited may have changed.
    void refresh();
    const ImageComparison& comparison() const { return comparison_; }
    QTreeWidget* list() const { return list_; }
    QLineEdit* filter() const { return filter_; }
    QLabel* summary() const { return summary_; }
    // What Print prints.
    ComparisonReport report() const;

Q_SIGNALS:
    // The user asked to see the cell of this difference.
    void goTo(const qx::SettingDifference& difference);
    // The user asked for the differences on paper.
    void print(const qx::ComparisonReport& report);

private:
    // `mine` null: the image compared is the window's own.
    CompareWindow(std::unique_ptr<Document> ownMine, Document* mine, const std::string& mineName,
                  std::unique_ptr<Document> other, const std::string& otherName, QWidget* parent);
    void applyFilter();

    std::unique_ptr<Document> ownMine_;  // when the window compares two images of its own
    Document& mine_;
    std::unique_ptr<Document> other_;
    std::string mineName_;
    std::string otherName_;
    ImageComparison comparison_;
    QLabel* summary_;
    QLineEdit* filter_;
    QTreeWidget* list_;
};

}  // namespace qx::ui
