#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/BusMessages.h"
#include "items/ItemEvent.h"
#include "overlay/SheetLayout.h"
#include "sheets/Refresh.h"

namespace qx {

class ItemHandler;
class cmcEvMan;
class BusMessage;

// The two calls a sheet makes to items. The item handler answers them in the
// program; tests answer from a script to reach requests no item makes yet.
class SheetItems {
public:
    virtual ~SheetItems() = default;
    virtual void query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) = 0;
    virtual int event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) = 0;
    // Why a cell refused what was committed to it, in the user's words;
    // `detail` is what the cell found wrong with the text, if it told.
    virtual std::string refusalReason(const CellRef&, Refusal, std::string_view /*detail*/) {
        return {};
    }
};

class HandlerItems : public SheetItems {
public:
    explicit HandlerItems(ItemHandler& handler) : handler_(handler) {}
    void query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) override;
    int event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) override;
    std::string refusalReason(const CellRef& cell, Refusal why, std::string_view detail) override;

private:
    ItemHandler& handler_;
};

struct CellPos {
    int col = -1;
    int row = -1;
    bool valid() const { return col >= 0 && row >= 0; }
    bool operator==(const CellPos&) const = default;
};

// Columns left..right and rows top..bottom, both ends included.
struct CellSpan {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool contains(int col, int row) const {
        return col >= left && col <= right && row >= top && row <= bottom;
    }
};

// Keys of a sheet, free of any toolkit's key codes.
enum class SheetKey { Left, Right, Up, Down, PageUp, PageDown, Home, End, Function };

struct EditorRequest {
    CellPos cell;
    std::string text;
    int caretStart = 0;
    int caretLength = 0;
    int limit = 0;  // characters; 0 none
};

struct ChoiceRequest {
    CellPos cell;
    std::string list;  // the selection list's layout key
    bool bitField = false;
    BitFieldSpec bits;  // bitField: what the popup opens with
};

// The text entry popup for a cell: its display codes, how many the field
// holds, and whether the whole text starts selected.
struct TextEntryRequest {
    CellPos cell;
    std::string codes;
    int limit = 0;
    bool selectAll = true;
};

// What one input did, for the view to carry out: cells to repaint, windows to
// open, a re-delivery to wait for.
struct DispatchOutcome {
    int result = kResultNone;
    bool cursorMoved = false;
    bool scrollLeft = false;  // the cursor reached the first selectable column
    bool scrollTop = false;   // ... or row
    bool rangeChanged = false;
    std::vector<RefreshRequest> refresh;
    std::optional<EditorRequest> editor;
    std::optional<ChoiceRequest> choice;
    std::optional<TextEntryRequest> textEntry;
    // Deliver this code again through SheetView::redeliver() after repainting
    // (when `repaintFirst`) and waiting `waitMs`.
    int redeliver = 0;
    int waitMs = 0;
    bool repaintFirst = false;
    int redeliveryStep = 0;
    // A choice window picked its entry: close it; what the pick did to the
    // sheet that opened it is in `parent`.
    bool closeChoice = false;
    std::shared_ptr<DispatchOutcome> parent;
    // Text committed from the editor or a pick: how the cell judged it, and
    // what the user is told at once when it was refused or limited, naming
    // the cell as the sheet shows it ("Rx (MHz), 1-  5: it takes ...").
    Verdict verdict = Verdict::None;
    std::string notice;

    void merge(DispatchOutcome&& later);
};

// A rectangle in pixels: left, top, width, height.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const PixelRect&) const = default;
};

// How a window over a cell may be fitted to the work area: a list scrolls, so
// it is cut to the room below (or above) the cell and leaves the cell in
// sight; a popup editor has no scroll bars and is kept whole, over the cell
// if it must.
enum class PopupFit { Scroll, Whole };

// Where a window of `width` x `height` goes for a cell: just under it, its
// left edge on the cell's, or above it when it fits there and not below;
// moved left no further than the work area's right edge asks. `scrollBars`
// is set when the window had to be cut to fit.
PixelRect placeChoiceWindow(const PixelRect& cell, int width, int height, const PixelRect& work,
                            bool& scrollBars, PopupFit fit = PopupFit::Scroll);

// The wait before re-delivery number `step` (0 first): 30, 24, 18, 12, 6 ms,
// then none.
int redeliveryWait(int step);

// The current cell as a sheet replies to the current-cell query.
struct CurrentCellReply {
    std::int32_t col = -1;
    std::int32_t row = -1;
    std::int32_t cellType = 0;
    std::int32_t item = 0;
    std::int32_t record = 0;
    std::int32_t bank = CellRef::kBankFromSheet;  // the sheet's, for its record cells

    CellRef cell() const { return CellRef::temporary(cellType, item, record, bank); }
};
// Asks the sheets on `bus` which cell an Edit menu filled from `popupKey`
// stands for; none when no sheet has such a menu.
std::optional<CurrentCellReply> queryCurrentCell(cmcEvMan& bus, std::string_view popupKey);

// How a popup or Edit menu entry shows for the cell `parent` it was opened
// for (none: no cell, and no record to act on).
void queryMenuEntry(SheetItems& items, const Cell& entry, const CellRef* parent,
                    ItemAnswer& answer);

// A sheet window's logic without a window: current cell, cursor movement,
// row ranges, event dispatch to the items and which cells to repaint. The
// desktop grid paints what it says and forwards keys and clicks to it; a
// choice window is the same model in choice mode.
class SheetView {
public:
    SheetView(const SheetLayout& layout, SheetItems& items);
    ~SheetView();
    SheetView(const SheetView&) = delete;
    SheetView& operator=(const SheetView&) = delete;

    // On the notification bus: redraw messages reach `redraw` (limited to the
    // visible cells by the view), the finish-edits message `finishEdits`. The
    // sheet then fills the Edit menu while it has the focus, and tells of
    // events and of its closing.
    struct BusHooks {
        std::function<void(const RefreshRequest&)> redraw;
        std::function<void()> finishEdits;
    };
    void attachBus(cmcEvMan& bus, BusHooks hooks);
    // Off the bus without a word, for a bus that goes first.
    void detachBus();

    // Choice mode: the entries pick a value for `parentCell` of `parent`.
    // `list` is the selection list's key, which names the entries' layout.
    void setChoiceMode(SheetView& parent, CellPos parentCell, std::string list);
    bool choiceMode() const { return choiceParent_ != nullptr; }
    // Wrapping needs a window that shows the whole grid.
    void setScrollBars(bool on) { scrollBars_ = on; }
    bool scrollBars() const { return scrollBars_; }
    // Laid out for paper: the items are told, and nothing is current.
    void setPrinting(bool on) { printing_ = on; }
    // A delete command runs: ranges do not grow meanwhile.
    void setDeleting(bool on) { deleting_ = on; }

    // Sheets tell one another apart by this number: it names the sheet that
    // filled the Edit menu and the one that is closing.
    int id() const { return id_; }

    const SheetLayout& layout() const { return layout_; }
    int colCount() const { return layout_.colCount(); }
    int rowCount() const { return layout_.rowCount(); }
    const Cell& cell(int col, int row) const { return layout_.cell(col, row); }
    CellRef cellRef(int col, int row) const { return CellRef::in(layout_, col, row); }

    CellPos firstSelectable() const { return firstSelectable_; }
    CellPos current() const { return current_; }
    bool isCurrent(int col, int row) const { return current_ == CellPos{col, row}; }
    // False when no cell can take the cursor: the view disables the grid.
    bool hasCursor() const { return current_.valid(); }
    CellPos remembered() const { return remembered_; }

    // Whether (col, row) may become current now; `extend` when it would
    // grow the range.
    bool canSelect(int col, int row, bool extend = false) const;
    // Makes (col, row) current as a click or jump does; `extend` when Shift
    // is held. False when the cell may not become current.
    bool select(int col, int row, bool extend, DispatchOutcome* out = nullptr);
    // Puts the cursor on the first selectable cell of this item and record.
    bool placeOn(int item, int record);
    // Choice window: the cursor on the entry showing `text`, the parent's value.
    bool placeOnText(std::string_view text);

    DispatchOutcome moveCursor(int dx, int dy, bool extend = false);
    DispatchOutcome key(SheetKey key, int function = 0, bool shift = false, bool ctrlAlone = false);
    DispatchOutcome character(int code);

    // Mouse, with the cell under the pointer (invalid outside the cells).
    DispatchOutcome leftPress(CellPos at, bool shift);
    DispatchOutcome leftRelease(CellPos at);
    DispatchOutcome leftDrag(CellPos at);
    DispatchOutcome rightPress(CellPos at);
    DispatchOutcome doubleClick(CellPos at);
    DispatchOutcome hover(CellPos at);  // choice windows follow the mouse
    bool leftButtonDown() const { return rangeState_ & kLeftDown; }

    // Delivers one event to the cell's item. `committed` is text from the
    // in-place editor.
    DispatchOutcome dispatch(int col, int row, int code, int command = 0,
                             const std::string* committed = nullptr);
    DispatchOutcome commit(int col, int row, const std::string& text) {
        return dispatch(col, row, ev::kEnter, 0, &text);
    }
    // The next delivery of a re-delivery that `previous` asked for.
    DispatchOutcome redeliver(const DispatchOutcome& previous);
    // A choice window's pick, delivered to the cell that opened it.
    // `entry` is the picked entry's cell.
    DispatchOutcome deliverChoice(CellPos at, std::string_view list, int value,
                                  const CellRef* entry = nullptr);
    // A popup editor's result (ItemEvent::bitFieldResult, textEntryResult),
    // delivered to the cell that opened it.
    DispatchOutcome deliverResult(CellPos at, const ItemEvent& result);

    // What a cell shows. `answer` is the caller's, reused cell to cell.
    void query(int col, int row, ItemAnswer& answer);

    // The context menu of the current cell: the section key of its entries
    // (empty for none), each entry as it shows for the cell, and an entry's
    // command delivered to the cell.
    const std::string& popupKey() const;
    // The grid took or lost the keyboard focus: while it has it, the main
    // Edit menu carries the current cell's popup section.
    void setFocused(bool focused);
    void queryPopupEntry(const Cell& entry, ItemAnswer& answer);
    DispatchOutcome popupCommand(int item);

    // Ranges.
    bool rangeHighlighted() const { return rangeState_ & kRangeOn; }
    CellPos anchor() const { return anchor_; }
    bool inRange(int col, int row) const { return flags(col, row) & kInRange; }
    bool onLine(int col, int row) const { return flags(col, row) & kOnLine; }
    // Current, in the range or on a lit line; a cell marked to show its row's
    // highlight is lit while the cursor is in its row.
    bool highlighted(int col, int row) const {
        return isCurrent(col, row) || (flags(col, row) & (kInRange | kOnLine)) ||
               (row == current_.row && layout_.cell(col, row).showsRowHighlight());
    }
    // Whether a cursor entering or leaving the row changes more than its cell.
    bool rowShowsCursor(int row) const { return rowShowsCursor_[static_cast<std::size_t>(row)]; }
    void clearRange();
    // The records of the first non-fixed cells of the anchor and current rows.
    std::pair<int, int> rangeRecords() const;

    // The visible cells a refresh selects: fixed rows and columns and the
    // scrolled span `visible`. Cleared first.
    void refreshCells(const RefreshRequest& request, const CellSpan& visible,
                      std::vector<CellPos>& out) const;

    // A cell as the sheet shows it to the user: its column's caption and its
    // row's label ("Rx (MHz), 1-  5"), or the setting's caption on a sheet
    // of settings; never an internal name.
    std::string cellName(int col, int row);
    // Its two parts: the caption over the column, and the row's label with
    // whether that is a caption (a setting's) rather than a record's number.
    std::string columnCaption(int col, int row) const;
    std::string rowLabel(int col, int row, bool* isCaption = nullptr);

    // Joined cells: the cell whose content a continued cell shows, and how
    // many cells (itself included) the drawing of `col` covers.
    int joinOrigin(int col, int row) const;
    int joinSpan(int col, int row) const;

private:
    enum CellFlag : std::uint8_t { kInRange = 1, kOnLine = 2 };
    enum RangeState : std::uint8_t { kRangeOn = 2, kLeftDown = 4 };

    std::uint8_t flags(int col, int row) const {
        return flags_[static_cast<std::size_t>(row) * colCount() + col];
    }
    std::uint8_t& flags(int col, int row) {
        return flags_[static_cast<std::size_t>(row) * colCount() + col];
    }
    bool selectable(int col, int row) const { return layout_.cell(col, row).selectable(); }
    bool mayJoin(int row) const { return layout_.mayJoinRange(row); }

    // One unit of movement from `from`; false when it finds no cell.
    bool stepHorizontal(CellPos& at, int dir, bool wrap) const;
    bool stepVertical(CellPos& at, int dir, bool wrap) const;
    int nearestInColumn(int col, int row) const;
    int nearestInRow(int row, int col) const;

    void makeCurrent(CellPos at, bool extend, DispatchOutcome& out);
    void updateRange(int oldRow, bool extend);
    void markLines();
    void reselect(int low, int high);
    void deliver(CellPos at, ItemEvent event, int step, DispatchOutcome& out);
    void pick(CellPos at, DispatchOutcome& out);
    static void onBus(void* self, const BusMessage& message);
    void clearStatus();
    // What a committed value did, in the status line: why it was refused or
    // limited, in dark red; taken as typed, the line is cleared (a refusal
    // told before no longer stands).
    void tellVerdict(const DispatchOutcome& out);
    void refreshEditMenu();

    const int id_;
    const SheetLayout& layout_;
    SheetItems& items_;
    SheetView* choiceParent_ = nullptr;
    CellPos choiceParentCell_;
    std::string choiceList_;
    bool scrollBars_ = true;
    bool deleting_ = false;
    bool printing_ = false;

    CellPos firstSelectable_;
    CellPos current_;
    CellPos remembered_;
    CellPos anchor_;
    std::uint8_t rangeState_ = 0;
    std::vector<std::uint8_t> flags_;
    std::vector<bool> rowShowsCursor_;
    ItemAnswer answer_;
    cmcEvMan* bus_ = nullptr;
    BusHooks hooks_;
    bool focused_ = false;
    std::string editMenuKey_;  // the section the Edit menu was filled from
};

}  // namespace qx
