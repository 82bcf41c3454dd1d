#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

enum class CellMode : unsigned char {
    Display = 0,  // show the value only
    Commit = 1,   // the user finished typing: parse `typed`
    Typing = 2,   // the in-place editor is still open
};

// Key codes a cell receives; any other printable character arrives as itself.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeySpace = 32;

// Marks of a shown value (colours follow them).
inline constexpr int kMarkSame = 1;    // equals its reference value: "<-"
inline constexpr int kMarkNormal = 2;  // an ordinary value

// The layouts of the two popup editors; a popup hands its result back as a
// pick from the "list" its layout names.
inline constexpr std::string_view kBitFieldLayout = "GI_Sheet_FBitsR";
inline constexpr std::string_view kTextEntryLayout = "GI_Sheet_Sel_Text";

// What the bit-field popup opens with: flags first..last, flag column i
// (1-based) held in bit 26 - i of `value`.
struct BitFieldSpec {
    std::uint32_t value = 0;
    int first = 1;
    int last = 1;
    int labels = 0;           // how the header labels are written (1-6, others decimal)
    int marks = 0;            // 0 a set flag shows "o", 1 a check mark
    std::string_view layout;  // a layout of the overlay; empty: the popup makes its own
};

// How a format judged a committed text or a pick: taken (the value moved),
// unchanged (the text means the value the cell already holds), or refused (the
// text is no value of the cell; nothing was changed). None: nothing was
// committed or picked.
enum class Verdict : unsigned char { None, Taken, Unchanged, Refused };

// What a sheet hands a value format for one cell, and what the format hands
// back. Every format fills `text` on every call; the rest of the output stays
// untouched unless the call asks for an editor or a list. A format returns
// true when it changed the value, and the caller then stores it.
struct CellContext {
    // In.
    CellMode mode = CellMode::Display;
    std::string_view typed;  // Commit and Typing
    // The key pressed on the selected cell; 0 for none. A caller without a
    // grid (printing, menus) passes 0, so a query never opens a window.
    int key = 0;
    // A pick from a choice window: the list it came from and the value.
    bool choice = false;
    std::string_view choiceList;
    int choiceValue = 0;

    // Out.
    std::string text;
    int caretStart = 0;
    int caretLength = 0;
    int mark = 0;
    bool beginEdit = false;     // open the in-place editor on `text`
    int editLimit = 0;          // the editor's length limit; 0 for none
    std::string_view openList;  // open the choice window of this list
    bool openBitField = false;  // open the bit-field selection popup
    BitFieldSpec bitField;
    // Open the text entry popup on `entryText` (display codes).
    bool openTextEntry = false;
    std::string entryText;
    // Set by the format on a commit or a pick.
    Verdict verdict = Verdict::None;
    // What is wrong with a refused text, where the format can tell more than
    // the form it takes: "'l' is not a digit", "above 799.99995 MHz".
    std::string why;
    // The typed value lay beyond what the cell takes and was brought to the
    // nearest value it does (which `text` shows).
    bool limited = false;

    // The item handler's result code: 2 editor, 1 a window was opened, 0 none.
    int result() const {
        if (beginEdit) return 2;
        return openList.empty() && !openBitField && !openTextEntry ? 0 : 1;
    }

    bool keyPressed() const { return key != 0; }
    // The printable character pressed (not space), or 0.
    char keyChar() const { return key > kKeySpace && key < 0x7F ? static_cast<char>(key) : 0; }
    bool committing() const { return mode == CellMode::Commit; }
    bool choiceFrom(std::string_view list) const { return choice && choiceList == list; }
    // The bit-field popup handed back its value (in `choiceValue`).
    bool bitFieldResult() const { return choiceFrom(kBitFieldLayout); }
    // The text entry popup handed back its edit text (in `typed`).
    bool textEntryResult() const { return choiceFrom(kTextEntryLayout); }

    // A call of its own: no input, no output (the text keeps its storage).
    void clear();
    // The input of an event: typed text, a key or a pick.
    void commit(std::string_view text) {
        mode = CellMode::Commit;
        typed = text;
    }

    void show(std::string_view shown);
    // After a format wrote `text` itself.
    void selectAll() {
        caretStart = 0;
        caretLength = static_cast<int>(text.size());
    }
    // The editor opens on `shown`, all of it selected.
    void editText(std::string_view shown);
    // The editor opens on `shown` with the caret at `caret`.
    void editTextAt(std::string_view shown, int caret);
    // The editor opens with the typed character alone, the caret after it.
    void editWith(char c);
    void showList(std::string_view list) { openList = list; }
    // The verdict on a committed text or a pick: `read` when it is a value of
    // the cell, `changed` when that value differs from the one held.
    void judge(bool read, bool changed) {
        verdict = !read ? Verdict::Refused : changed ? Verdict::Taken : Verdict::Unchanged;
    }
    // A refusal and what is wrong with the text.
    void refuse(std::string_view reason) {
        verdict = Verdict::Refused;
        why.assign(reason);
    }
};

}  // namespace qx
