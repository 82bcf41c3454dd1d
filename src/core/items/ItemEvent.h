#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "overlay/Cell.h"
#include "overlay/ItemIds.h"
#include "overlay/NameTable.h"
#include "overlay/SheetLayout.h"

namespace qx {

// Event codes an item receives. Any other printable character starts typing.
namespace ev {
inline constexpr int kQuery = 0;
inline constexpr int kBackspace = 8;
inline constexpr int kEnter = 13;
inline constexpr int kSpace = 32;
inline constexpr int kSecondClick = 256;  // taken as Enter
// The last code that blank-record redirection and typing look at.
inline constexpr int kLastCharacter = 127;
}  // namespace ev

// State flags of an item (menus and cells).
enum ItemState : std::uint8_t {
    kStateSelectable = 0x01,
    kStateJoined = 0x02,
    kStateChecked = 0x04,
    kStateHidden = 0x08,
    kStateDisabled = 0x10,
    kStateCaptionChanged = 0x20,
};

// Marks of a shown cell: bits 0 and 1 come from the caller, 2 and 3 from the item.
enum ItemMark : std::uint8_t {
    kMarkCurrent = 0x01,
    kMarkPrinting = 0x02,
    kMarkWarning = 0x04,
    kMarkError = 0x08,
};

// Which cells the sheet redraws after an event.
enum RefreshBit : std::uint8_t {
    kRefreshCell = 0x01,
    kRefreshCellType = 0x02,
    kRefreshColumn = 0x04,
    kRefreshRow = 0x08,
    kRefreshNeighbours = 0x10,
    kRefreshAll = 0x20,
    kRefreshBelow = 0x40,
    kRefreshAbove = 0x80,
};

// The item handler's result codes.
enum ItemResult : int {
    kResultNone = 0,
    kResultWindow = 1,  // a choice window opened: the caller drops a row-range highlight
    kResultEditor = 2,  // open the in-place editor on the answer's text and caret
};

// Why a cell refused a committed text or a pick, so that the user is told the
// true reason and not only the form a value would take.
enum class Refusal : std::uint8_t {
    None,
    Form,        // the text is no value of the cell (the form says what is)
    NotOnModel,  // the item has no place on this model variant
    ReadOnly,    // the cell shows a value that is not typed
    FirstValue,  // a blank channel or repeater takes its first value first
    NoRoom,      // no other channel or repeater fits
    NoValue,     // a caption, a command or a menu entry
    Inactive,    // "----": the setting the cell follows is off (the answer's `why` says which)
};

// The colour an item asks for; Default leaves the cell's own.
enum class ItemColor : std::uint8_t { Default, Grey };

// Cells of memory channels, which a channel sheet counts within its bank.
constexpr bool isChannelCell(int cellType) {
    return cellType == cell::CT_Mch || cellType == cell::CT_Mch_Check;
}

// Title cells: a cell of no record.
inline constexpr int kTitleCellType = kNoCellType;

// One cell as the item handler sees it: the overlay's cell record, the record
// it shows, and for check queries the bank that holds the record. A cell
// reference is cheap to make; temporary ones (check items, commands) need no
// cell record at all.
struct CellRef {
    int cellType = kTitleCellType;
    int item = kNoItem;
    int record = 0;
    // The bank (or repeater group) that holds the record when the caller
    // knows it; kBankFromSheet asks the open sheet.
    static constexpr int kBankFromSheet = -1;
    int bank = kBankFromSheet;
    // Caption and argument text; null for temporary references.
    const Cell* cell = nullptr;

    static CellRef of(const Cell& c) { return {c.cellType, c.item, c.index, kBankFromSheet, &c}; }
    static CellRef temporary(int cellType, int item, int record, int bank = kBankFromSheet) {
        return {cellType, item, record, bank, nullptr};
    }
    // A cell of a built sheet. Its channel or repeater cells name the bank
    // (or repeater group) the sheet shows, so that they are answered from
    // their own records whichever sheet is on screen: a sheet on paper, in
    // the command-line tool or in a second window is not the open one.
    static CellRef in(const SheetLayout& sheet, const Cell& c) {
        CellRef ref = of(c);
        if (sheet.bank() >= 0 && (isChannelCell(c.cellType) || c.cellType == cell::CT_Rpt))
            ref.bank = sheet.bank();
        return ref;
    }
    static CellRef in(const SheetLayout& sheet, int col, int row) {
        return in(sheet, sheet.cell(col, row));
    }
    std::string_view caption() const { return cell ? std::string_view(cell->text) : ""; }
    std::string_view argument() const { return cell ? std::string_view(cell->argument) : ""; }
};

enum class CallKind : std::uint8_t {
    Plain = 0,
    Commit = 1,  // text committed from the in-place editor
    Choice = 2,  // an entry picked in a choice window
};

// What happened to a cell. A query carries nothing; the other fields are
// read only when they apply.
struct ItemEvent {
    int code = ev::kQuery;
    // A popup-menu command: the command's item id (82-91), 0 for none.
    int command = 0;
    CallKind kind = CallKind::Plain;
    std::string_view input;  // Commit: the typed text; a text entry popup's edit text
    // Choice: the list the picked entry belongs to and its value.
    std::string_view choiceList;
    int choiceValue = 0;
    // The cell a popup or choice window was opened for; null otherwise.
    const CellRef* parent = nullptr;
    // False for callers without a grid (printing, menus, the command-line
    // tool): nothing may ask for a window then.
    bool grid = true;
    // A selected range of rows (record numbers), for the editing commands.
    bool range = false;
    int rangeLow = 0;
    int rangeHigh = 0;

    static ItemEvent key(int code) {
        ItemEvent e;
        e.code = code;
        return e;
    }
    static ItemEvent commit(std::string_view text) {
        ItemEvent e;
        e.kind = CallKind::Commit;
        e.input = text;
        return e;
    }
    static ItemEvent choice(std::string_view list, int value) {
        ItemEvent e;
        e.kind = CallKind::Choice;
        e.choiceList = list;
        e.choiceValue = value;
        return e;
    }
    // The popup editors hand back their result as a pick.
    static ItemEvent bitFieldResult(std::uint32_t value) {
        return choice(kBitFieldLayout, static_cast<int>(value));
    }
    static ItemEvent textEntryResult(std::string_view editText) {
        ItemEvent e = choice(kTextEntryLayout, 0);
        e.input = editText;
        return e;
    }
    static ItemEvent popup(int command) {
        ItemEvent e;
        e.command = command;
        return e;
    }
    // Whether the call may change anything.
    bool acts() const { return code != ev::kQuery || kind != CallKind::Plain || command != 0; }
};

// What the handler answers. It is the value format's cell context as well:
// the handler hands it to a format, which reads the event's input from it and
// writes the text, the caret, the window to open and its verdict straight in.
// The caller keeps one answer and hands it in again and again: its text keeps
// its storage, so a screenful of queries does not allocate once warmed up.
struct ItemAnswer : CellContext {
    std::uint8_t state = 0;  // ItemState
    std::uint8_t marks = 0;  // ItemMark: the caller's bits 0-1 are kept
    // 0 default (1 for right-aligned cells, 3 otherwise), 1 left edge,
    // 3 right after the text, others the right edge.
    std::uint8_t markerPosition = 0;
    ItemColor color = ItemColor::Default;
    // Draw a check mark in the ink colour (CellDrawing.h) besides any text.
    bool checkMark = false;
    int result = kResultNone;
    int refresh = 0;  // RefreshBit
    // A request to move the cursor to another cell.
    bool jump = false;
    int jumpCellType = 0;
    int jumpItem = 0;
    int jumpRecord = 0;
    // Deliver this event code again at the (possibly new) current cell; 0 none.
    int redeliver = 0;
    // An editing command asks the sheet to select these records again.
    bool reselect = false;
    int reselectLow = 0;
    int reselectHigh = 0;
    // Why a committed text or a pick was refused (`verdict`).
    Refusal refusal = Refusal::None;
    // A small picture the cell shows before its text (a character pattern as
    // the display shows it): '1' a dot on, '0' off, row by row; none while
    // its width is 0.
    struct Picture {
        int width = 0;
        int height = 0;
        std::string dots;
    } picture;

    // Ready for the next call: outputs cleared, the caller's marks kept.
    void reset() {
        clear();
        state = 0;
        marks &= kMarkCurrent | kMarkPrinting;
        markerPosition = 0;
        color = ItemColor::Default;
        checkMark = false;
        result = kResultNone;
        refresh = 0;
        jump = false;
        redeliver = 0;
        reselect = false;
        reselectLow = reselectHigh = 0;
        refusal = Refusal::None;
        picture.width = picture.height = 0;
        picture.dots.clear();
    }
    bool refused() const { return verdict == Verdict::Refused; }
    bool warning() const { return marks & kMarkWarning; }
    bool error() const { return marks & kMarkError; }
};

}  // namespace qx
