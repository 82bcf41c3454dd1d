#pragma once

#include <QFrame>
#include <memory>

#include "overlay/CellParser.h"
#include "sheets/BitFieldPopup.h"
#include "sheets/TextEntryPopup.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::ui {

class SheetGridView;

// A borderless popup editor over a cell of a sheet. It closes itself when it
// is done; clicking elsewhere closes it as leaving does.
class PopupEditorWindow : public QFrame {
    Q_OBJECT
public:
    explicit PopupEditorWindow(SheetGridView& owner);
    // Under the cell (8 pixels right of its left edge), kept inside `work`.
    void place(const QRect& cellOnScreen, const QRect& work);
    // Finish-edits: hand back as a click elsewhere does.
    virtual void leave() = 0;
    // The owner's sheet goes (or is rebuilt): close without handing back.
    virtual void ownerGoing() = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The popup finished: what it did to the owner's sheet is carried out.
    void finished(DispatchOutcome outcome);
    QPushButton* addButtons(QWidget* panel);
    virtual bool done() const = 0;

    SheetGridView* owner_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;

private:
    bool closing_ = false;
};

// Check boxes for the flags of a bit field, with OK and Cancel. A click, a
// double click or Space toggles a flag, Enter is OK, Escape is Cancel.
class BitFieldWindow : public PopupEditorWindow {
    Q_OBJECT
public:
    BitFieldWindow(SheetGridView& owner, CellPos ownerCell, const BitFieldSpec& spec);
    ~BitFieldWindow() override;
    BitFieldPopup& popup() { return *popup_; }
    SheetGridView& grid() { return *grid_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    void leave() override { popup_->leave(); }
    void ownerGoing() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool done() const override { return popup_->finished(); }

private:
    // A click toggles the flag it went to; the double click it may begin
    // toggles nothing more.
    bool clicked(QEvent* event);

    std::unique_ptr<BitFieldPopup> popup_;
    std::unique_ptr<CellParser> ownParser_;
    SheetGridView* grid_ = nullptr;
    CellPos pressed_;
    CellPos toggled_;
    bool secondClick_ = false;
};

// An edit line, a preview as the radio shows the text, and a sheet of the
// characters the radio has. Enter or OK hand the text back, Escape or Cancel
// drop it; in the sheet space or a double click puts the character in.
class TextEntryWindow : public PopupEditorWindow {
    Q_OBJECT
public:
    TextEntryWindow(SheetGridView& owner, const TextEntryRequest& request);
    ~TextEntryWindow() override;
    TextEntryPopup& popup() { return *popup_; }
    QLineEdit* edit() const { return edit_; }
    QLabel* preview() const { return preview_; }
    SheetGridView& grid() { return *grid_; }
    QPushButton* okButton() const { return ok_; }
    void leave() override { popup_->leave(); }
    void ownerGoing() override;
    // The sheet's height: a third of the work area.
    void fitTo(const QRect& work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool done() const override { return popup_->finished(); }

private:
    void showEdit();
    void edited();

    std::unique_ptr<TextEntryPopup> popup_;
    QLineEdit* edit_ = nullptr;
    QLabel* preview_ = nullptr;
    SheetGridView* grid_ = nullptr;
    bool showing_ = false;
};

}  // namespace qx::ui
