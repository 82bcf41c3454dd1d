/*
 * Hosts two sheet popups, a bit-field editor and a text-entry editor, as frameless Qt popups over
 * a cell of a SheetGridView. Each window owns its popup model and shows it in a nested
 * SheetGridView. OK, Cancel, Enter and Escape go to the model, which calls back into finished();
 * there the outcome is applied to the owner's sheet and the window closes. closeEvent hands the
 * edit back through leave() when the close came from outside before the model finished. The
 * destructors delete the grid before telling the model its owner is closing, because the grid
 * reads the model's cells.
 */
#include "ui/PopupEditors.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "ui/SheetGridView.h"

namespace qx::ui {
namespace {

constexpr int kPanelBorder = 5;
constexpr int kButtonGap = 8;
constexpr char kButtonTexts[] = "GI_AppInd_Button_OkCancel";

QString buttonText(cmcGTex& texts, int line, const char* fallback) {
    std::string s;
    return texts.tryText(kButtonTexts, line, s) ? QString::fromStdString(s)
                                                : QString::fromLatin1(fallback);
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The edit line holds one character per code: Latin-1 is that mapping.
std::string codesOfLine(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // A character above 255 has no code and is dropped rather than truncated, so the string keeps
    // one byte for each character that remains.
    for (QChar c : text)
        if (c.unicode() < 256) out += static_cast<char>(c.unicode());
    return out;
}

}  // namespace

PopupEditorWindow::PopupEditorWindow(SheetGridView& owner)
    : QFrame(&owner, Qt::Popup | Qt::FramelessWindowHint), owner_(&owner) {
    // Closing schedules the window's deletion, so the destructors below run after every close,
    // including the close in ownerGoing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
}

QPushButton* PopupEditorWindow::addButtons(QWidget* panel) {
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder);
    row->setSpacing(kButtonGap);
    row->addStretch(1);
    ok_ = new QPushButton(buttonText(owner_->texts(), 0, "OK"), panel);
    cancel_ = new QPushButton(buttonText(owner_->texts(), 1, "Cancel"), panel);
    // Neither button becomes the default, so Enter reaches the event filters, which send it to the
    // model's ok().
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    row->addWidget(ok_);
    row->addWidget(cancel_);
    return ok_;
}

void PopupEditorWindow::place(const QRect& cellOnScreen, const QRect& work) {
    // The wanted size is the larger of the size hint and the minimum hint in each direction.
    // placeChoiceWindow fits it to the work area with PopupFit::Whole; its clipped flag is not
    // read.
    const QSize want = sizeHint().expandedTo(minimumSizeHint());
    bool clipped = false;
    const PixelRect at = placeChoiceWindow(
        {cellOnScreen.x(), cellOnScreen.y(), cellOnScreen.width(), cellOnScreen.height()},
        want.width(), want.height(), {work.x(), work.y(), work.width(), work.height()}, clipped,
        PopupFit::Whole);
    setGeometry(at.x, at.y, at.width, at.height);
}

void PopupEditorWindow::closeEvent(QCloseEvent* event) {
    // closing_ is set first. When leave() makes the model finish, finished() then applies the
    // outcome but does not call close() again from inside this close.
    closing_ = true;
    // Closed by a click elsewhere rather than by the popup itself.
    if (!done()) leave();
    QFrame::closeEvent(event);
}

void PopupEditorWindow::finished(DispatchOutcome outcome) {
    // owner_ is null after ownerGoing, so an outcome that arrives late is dropped instead of being
    // applied to a sheet that is going.
    if (owner_) owner_->apply(std::move(outcome));
    if (!closing_) close();
}

// The bit-field popup.

BitFieldWindow::BitFieldWindow(SheetGridView& owner, CellPos ownerCell, const BitFieldSpec& spec)
    : PopupEditorWindow(owner) {
    // The model reports its end through finished(). The lambda captures this, so the destructor
    // tells the model that its owner is closing.
    popup_ =
        std::make_unique<BitFieldPopup>(owner.model(), ownerCell, spec, owner.items(),
                                        [this](DispatchOutcome out) { finished(std::move(out)); });
    cmcGTex* texts = popup_->ownTexts();
    // A model that brings its own texts gets a parser over them. Otherwise the grid borrows the
    // owner's texts and parser. The grid is deleted in the destructor before ownParser_ and popup_
    // are destroyed.
    if (texts) ownParser_ = std::make_unique<CellParser>(*texts);
    SheetOptions options = owner.options();
    options.kind = SheetKind::Plain;
    grid_ = new SheetGridView(popup_->layoutKey(), texts ? *texts : owner.texts(),
                              ownParser_ ? *ownParser_ : owner.parser(), *popup_, options, this);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars off and the size fixed to the full table, every flag shows at once.
    grid_->setFixedSize(grid_->fullSize());
    // Keys arrive at the grid and mouse events at its viewport, so both need the filter.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(0);
    auto* sheetPanel = new QWidget(this);
    auto* sheetBox = new QVBoxLayout(sheetPanel);
    sheetBox->setContentsMargins(kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder);
    sheetBox->addWidget(grid_);
    box->addWidget(sheetPanel);
    auto* buttons = new QWidget(this);
    addButtons(buttons);
    box->addWidget(buttons);

    connect(ok_, &QPushButton::clicked, this, [this] { popup_->ok(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { popup_->cancel(); });
    // After each dispatch from the grid, OK is enabled only while the model allows it.
    connect(grid_, &SheetGridView::dispatched, this,
            [this] { ok_->setEnabled(popup_->okEnabled()); });
    ok_->setEnabled(popup_->okEnabled());
    grid_->setFocus(Qt::PopupFocusReason);
}

BitFieldWindow::~BitFieldWindow() {
    // The grid asks the popup for its cells until it goes.
    delete grid_;
    popup_->ownerClosing();
}

void BitFieldWindow::ownerGoing() {
    popup_->ownerClosing();
    owner_ = nullptr;
    close();
}

// Only left-button events on the viewport come here. Every path returns false except a double
// click on a flag that was just toggled, so the grid still sees the press and makes the cell
// current. Example: a press and release on flag cell (2,3) records pressed_; the release types a
// space and records toggled_. A double click following at (2,3) is swallowed, and its release is
// skipped through secondClick_, so the flag toggles once.
bool BitFieldWindow::clicked(QEvent* event) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const CellPos at = grid_->cellAt(mouse->position().toPoint());
    // A cell counts as a flag only when it is valid and holds a CL_FBits item; any other cell
    // never toggles here.
    const bool flag = at.valid() && grid_->model().cellRef(at.col, at.row).item == item::CL_FBits;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressed_ = at;
            toggled_ = {};
            secondClick_ = false;
            return false;
        case QEvent::MouseButtonDblClick:
            // Its first click toggled the flag already; without that click
            // the double click toggles it, as it always has.
            secondClick_ = true;
            return flag && at == toggled_;
        case QEvent::MouseButtonRelease:
            // The release that ends a double click clears secondClick_ and toggles nothing.
            if (std::exchange(secondClick_, false)) return false;
            // Released where it was pressed: the press made the cell current.
            if (flag && at == pressed_ && at == grid_->model().current()) {
                // A space typed on the current flag cell toggles it, the same way the keyboard
                // does.
                grid_->apply(grid_->model().character(' '));
                toggled_ = at;
            }
            return false;
        default:
            return false;
    }
}

bool BitFieldWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick) &&
        watched == grid_->viewport())
        return clicked(event);
    // Enter and Escape on the grid are consumed here; every other key goes on to the grid.
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isEnter(key)) {
            popup_->ok();
            return true;
        }
        if (key == Qt::Key_Escape) {
            popup_->cancel();
            return true;
        }
    }
    return PopupEditorWindow::eventFilter(watched, event);
}

// The text entry popup.

TextEntryWindow::TextEntryWindow(SheetGridView& owner, const TextEntryRequest& request)
    : PopupEditorWindow(owner) {
    TextEntryPopup::Hooks hooks;
    // The model calls back when its text changes, to put focus on the edit line, and when it
    // finishes.
    hooks.editChanged = [this] { showEdit(); };
    hooks.focusEdit = [this] { edit_->setFocus(Qt::OtherFocusReason); };
    hooks.done = [this](DispatchOutcome out) { finished(std::move(out)); };
    popup_ = std::make_unique<TextEntryPopup>(
        owner.model(), request.cell, owner.model().cellRef(request.cell.col, request.cell.row),
        request, owner.items(), std::move(hooks));

    edit_ = new QLineEdit(this);
    edit_->setFont(owner.cellFont(request.cell));
    edit_->installEventFilter(this);
    // The preview is at least three lines of the edit font tall, plus 2 pixels for its 1-pixel
    // border at top and bottom.
    const int lineHeight = QFontMetrics(edit_->font()).height();
    preview_ = new QLabel(this);
    preview_->setFrameStyle(QFrame::Box | QFrame::Plain);
    preview_->setStyleSheet(QStringLiteral("QLabel { border: 1px solid black; }"));
    preview_->setFont(edit_->font());
    preview_->setMinimumHeight(3 * lineHeight + 2);

    SheetOptions options = owner.options();
    options.kind = SheetKind::Plain;
    // The grid uses the owner's texts and parser, and its layout is the one named by
    // kTextEntryLayout.
    grid_ = new SheetGridView(std::string(kTextEntryLayout), owner.texts(), owner.parser(), *popup_,
                              options, this);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The width is the full table plus the always-on vertical bar, so no column is hidden. The
    // height is set in fitTo.
    grid_->setFixedWidth(grid_->fullSize().width() +
                         grid_->verticalScrollBar()->sizeHint().width());
    grid_->installEventFilter(this);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(0);
    // The edit line, the preview and the grid each sit in their own panel, with the same border as
    // the buttons.
    for (QWidget* w : {static_cast<QWidget*>(edit_), static_cast<QWidget*>(preview_),
                       static_cast<QWidget*>(grid_)}) {
        auto* panel = new QWidget(this);
        auto* panelBox = new QVBoxLayout(panel);
        panelBox->setContentsMargins(kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder);
        panelBox->addWidget(w);
        box->addWidget(panel);
    }
    auto* buttons = new QWidget(this);
    addButtons(buttons);
    box->addWidget(buttons);

    connect(ok_, &QPushButton::clicked, this, [this] { popup_->ok(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { popup_->cancel(); });
    connect(edit_, &QLineEdit::textEdited, this, [this] { edited(); });
    // Caret and selection moves reach the model only when the user makes them; showing_ mutes the
    // echo of showEdit's own setText and setCursorPosition. With no selection, the start and the
    // length are both sent as 0.
    connect(edit_, &QLineEdit::cursorPositionChanged, this, [this] {
        if (showing_) return;
        const bool sel = edit_->hasSelectedText();
        popup_->setCaret(edit_->cursorPosition(), sel ? edit_->selectionStart() : 0,
                         sel ? static_cast<int>(edit_->selectedText().size()) : 0);
    });
    connect(edit_, &QLineEdit::selectionChanged, this, [this] {
        if (showing_) return;
        const bool sel = edit_->hasSelectedText();
        popup_->setCaret(edit_->cursorPosition(), sel ? edit_->selectionStart() : 0,
                         sel ? static_cast<int>(edit_->selectedText().size()) : 0);
    });
    showEdit();
    // Text the model starts with selected is selected in the line too, and showing_ keeps that
    // selection from being sent back to the model.
    if (popup_->selectionLength() > 0) {
        showing_ = true;
        edit_->selectAll();
        showing_ = false;
    }
    edit_->setFocus(Qt::PopupFocusReason);
}

TextEntryWindow::~TextEntryWindow() {
    delete grid_;
    popup_->ownerClosing();
}

void TextEntryWindow::fitTo(const QRect& work) {
    // A third of the work area, unless the whole table takes less.
    grid_->setFixedHeight(std::min(grid_->fullSize().height(), work.height() / 3));
}

void TextEntryWindow::ownerGoing() {
    popup_->ownerClosing();
    owner_ = nullptr;
    close();
}

void TextEntryWindow::showEdit() {
    showing_ = true;
    // The model's text holds one byte per character, so Latin-1 turns each code into the same
    // QChar. This is the reverse of codesOfLine.
    edit_->setText(QString::fromLatin1(popup_->editText().data(),
                                       static_cast<qsizetype>(popup_->editText().size())));
    edit_->setCursorPosition(popup_->caret());
    showing_ = false;
    preview_->setText(QString::fromStdString(popup_->preview()));
}

void TextEntryWindow::edited() {
    const bool sel = edit_->hasSelectedText();
    // The model may refuse the new text. In that case showEdit writes the model's text back into
    // the line.
    if (!popup_->setEdit(codesOfLine(edit_->text()), edit_->cursorPosition(),
                         sel ? edit_->selectionStart() : 0,
                         sel ? static_cast<int>(edit_->selectedText().size()) : 0)) {
        // Beyond the field's length: the line goes back to what it held.
        showEdit();
        return;
    }
    // When the text is accepted, only the preview changes, since the line already shows what was
    // typed.
    preview_->setText(QString::fromStdString(popup_->preview()));
}

bool TextEntryWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here; every other event goes to the base filter.
    if (event->type() != QEvent::KeyPress) return PopupEditorWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == edit_) {
        if (isEnter(key->key())) {
            popup_->ok();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            popup_->cancel();
            return true;
        }
    } else if (watched == grid_) {
        // Escape in the grid sends focus back to the edit line rather than cancelling.
        if (key->key() == Qt::Key_Escape) {
            edit_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // The radio's characters above 126 come from the keyboard as Latin-1.
        const QString text = key->text();
        // Example: é typed on the keyboard arrives as code 233, which is in range, and is applied
        // as character 233. Plain ASCII keys go on to the grid.
        if (text.size() == 1 && text[0].unicode() >= 127 && text[0].unicode() <= 255) {
            grid_->apply(grid_->model().character(text[0].unicode()));
            return true;
        }
    }
    return PopupEditorWindow::eventFilter(watched, event);
}

}  // namespace qx::ui
