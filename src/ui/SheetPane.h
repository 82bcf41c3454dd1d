#pragma once

#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <optional>

#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"

namespace qx {
class indMain;
}

namespace qx::ui {

// The sheet pane of the main window: the open sheet built from its layout
// and every cell answered by the item handler. A double click or Enter on a
// cell lets the user type its value, which goes to the cell as the in-place
// editor would hand it over.
class SheetPane final : public QWidget {
    Q_OBJECT
public:
    explicit SheetPane(indMain& app, QWidget* parent = nullptr);

    void open(const cmcSheetDescriptor& sheet);
    void close();
    // Asks every cell again.
    void refresh();
    bool isOpen() const { return sheet_.has_value(); }
    const cmcSheetDescriptor& descriptor() const { return descriptor_; }
    QTableWidget* grid() const { return grid_; }

    // Types `text` into the cell at (col, row); false when the cell refused it.
    bool typeInto(int col, int row, const QString& text);

Q_SIGNALS:
    void edited();

private:
    void edit(int row, int col);

    indMain& app_;
    QTableWidget* grid_;
    cmcSheetDescriptor descriptor_;
    std::optional<HeadlessSheet> sheet_;
    int bank_ = 0;
};

}  // namespace qx::ui
