#pragma once

#include <functional>
#include <string>

#include "sheets/SheetView.h"

namespace qx {

// What a display code looks like on screen (UTF-8): a printable character
// as itself; the radio's other characters (user patterns among them) have
// no glyph here and show as a box.
std::string displayGlyph(unsigned char code);
// A text of display codes as the radio's display shows it, cut to `limit`.
std::string displayPreview(std::string_view codes, int limit);

// The text entry popup without its window: the edit line (its text in edit
// form, each character one code, with caret and selection), the preview,
// the character sheet (the Flex0 cells of its layout, which it answers
// itself) and what OK, Cancel and leaving hand back to the cell that opened
// it. The text goes back at most once.
class TextEntryPopup : public SheetItems {
public:
    struct Hooks {
        // The edit line must show editText() with its caret and selection.
        std::function<void()> editChanged;
        // The keyboard goes back to the edit line.
        std::function<void()> focusEdit;
        // Runs once when the popup finishes, with what handing the text back
        // did to the owner's sheet (nothing for Cancel and a closing owner).
        std::function<void(DispatchOutcome)> done;
    };
    TextEntryPopup(SheetView& owner, CellPos ownerCell, const CellRef& ownerItem,
                   const TextEntryRequest& request, SheetItems& items, Hooks hooks);
    TextEntryPopup(const TextEntryPopup&) = delete;
    TextEntryPopup& operator=(const TextEntryPopup&) = delete;

    const std::string& editText() const { return edit_; }
    int caret() const { return caret_; }
    int selectionStart() const { return selStart_; }
    int selectionLength() const { return selLength_; }
    // The text as display codes, and as the radio shows it.
    const std::string& codes() const { return codes_; }
    std::string preview() const { return displayPreview(codes_, limit_); }
    int limit() const { return limit_; }
    bool finished() const { return finished_; }

    // The user changed the edit line. Refused (false, the line unchanged)
    // when the text would hold more characters than the field.
    bool setEdit(std::string text, int caret, int selectionStart = 0, int selectionLength = 0);
    // Caret and selection moved without a change of text.
    void setCaret(int caret, int selectionStart = 0, int selectionLength = 0);
    // Puts a code at the caret, replacing the selection; false when the
    // field is full.
    bool insert(unsigned char code);

    void query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) override;
    int event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) override;

    // OK (and Enter) hands the text back, Cancel (and Escape) drops it,
    // leaving (a click elsewhere, finish-edits) hands it back.
    void ok();
    void cancel();
    void leave() { ok(); }
    // The owner's window goes: nothing may reach it any more.
    void ownerClosing() { finished_ = true; }

private:
    bool isCharacter(const CellRef& cell) const;
    void finish(bool handBack);

    SheetView& owner_;
    CellPos ownerCell_;
    int ownerItem_;
    SheetItems& items_;
    Hooks hooks_;
    int limit_;
    std::string edit_;
    std::string codes_;
    int caret_ = 0;
    int selStart_ = 0;
    int selLength_ = 0;
    bool finished_ = false;
};

}  // namespace qx
