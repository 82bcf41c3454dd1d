/*
 * Drives one sheet's cursor, highlighted range and events without drawing anything. Keys, mouse
 * actions and menu commands become ItemEvents delivered through SheetItems to the cell's item. The
 * item's answer becomes a DispatchOutcome telling the caller what to refresh, which editor or
 * choice list to open, whether to redeliver after a wait, and what status to show. A view in
 * choice mode stands for a pop-up list and hands a pick to its parent view's deliverChoice. With a
 * bus attached, the view answers the current-cell query for its Edit menu section and keeps the
 * menu and status line in step.
 */
#include "sheets/SheetView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "comm/EvMan.h"
#include "common/Screen.h"
#include "formats/TextNumbers.h"
#include "overlay/ItemIds.h"
#include "sheets/CellWords.h"
#include "sheets/ItemHandler.h"

namespace qx {
namespace {

// Key codes the items know: the desktop's virtual keys times 256.
constexpr int kKeyLeftEvent = 0x25 << 8;
constexpr int kKeyRightEvent = 0x27 << 8;
// Function key n (1 to 12) becomes (kFirstFunctionKey + n - 1) << 8; F3, for example, is (0x70 +
// 2) << 8.
constexpr int kFirstFunctionKey = 0x70;
// PageUp and PageDown move the cursor by this many rows.
constexpr int kPageRows = 10;

bool picks(int code) {
    // In choice mode only these codes pick an entry.
    return code == ev::kEnter || code == ev::kSecondClick;
}

}  // namespace

// HandlerItems only forwards each call to its ItemHandler.
void HandlerItems::query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) {
    handler_.query(cell, answer, parent);
}

std::string HandlerItems::refusalReason(const CellRef& cell, Refusal why, std::string_view detail) {
    return qx::refusalReason(handler_, cell, why, detail);
}

int HandlerItems::event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) {
    return handler_.event(cell, event, answer);
}

// Flags that accumulate are OR-ed, and refresh requests are appended. Result, redelivery, wait and
// repaint come from the later outcome alone. Requests, parent, verdict and notice are replaced
// only when the later outcome sets them.
void DispatchOutcome::merge(DispatchOutcome&& later) {
    result = later.result;
    cursorMoved |= later.cursorMoved;
    scrollLeft |= later.scrollLeft;
    scrollTop |= later.scrollTop;
    rangeChanged |= later.rangeChanged;
    refresh.insert(refresh.end(), later.refresh.begin(), later.refresh.end());
    if (later.editor) editor = std::move(later.editor);
    if (later.choice) choice = std::move(later.choice);
    if (later.textEntry) textEntry = std::move(later.textEntry);
    redeliver = later.redeliver;
    waitMs = later.waitMs;
    repaintFirst = later.repaintFirst;
    redeliveryStep = later.redeliveryStep;
    closeChoice |= later.closeChoice;
    if (later.parent) parent = std::move(later.parent);
    if (later.verdict != Verdict::None) verdict = later.verdict;
    if (!later.notice.empty()) notice = std::move(later.notice);
}

// Tries below the cell, then above. Failing both, Scroll mode cuts the list to the larger side,
// and otherwise it is pinned to the work area's bottom. Example: cell from y 400 to 420 in a work
// area from 0 to 700, list height 300: 280 below is too little, 400 above is enough, so y becomes
// 100.
PixelRect placeChoiceWindow(const PixelRect& cell, int width, int height, const PixelRect& work,
                            bool& scrollBars, PopupFit fit) {
    // Its left edge on the cell's: the list reads as the cell's own.
    PixelRect w{cell.x, cell.bottom(), std::min(width, work.width), std::min(height, work.height)};
    const int below = std::max(0, work.bottom() - cell.bottom());
    const int above = std::max(0, cell.y - work.y);
    bool againstBottom = false;
    if (w.height <= below) {
        // Under the cell.
    } else if (w.height <= above) {
        w.y = cell.y - w.height;
    } else if (fit == PopupFit::Scroll) {
        // Cut to the larger room beside the cell, which stays in sight.
        w.height = std::max(below, above);
        w.y = below >= above ? cell.bottom() : cell.y - w.height;
    } else {
        w.y = work.bottom() - w.height;
        againstBottom = true;
    }
    if (w.right() > work.right()) {
        // Against the bottom it covers the cell: beside it, when it fits, the
        // cell stays in sight.
        if (againstBottom && cell.x - w.width >= work.x)
            w.x = cell.x - w.width;
        else
            w.x = work.right() - w.width;
    }
    // A window wider than the work area would otherwise start left of it; its left edge is held at
    // the work area's.
    w.x = std::max(w.x, work.x);
    // Scroll bars are needed whenever either dimension was cut below what was asked.
    scrollBars = w.width < width || w.height < height;
    return w;
}

// Items hand an event on a few cells at most (a blank row's cell to its first
// value); a longer chain is a fault that must not hang the program.
constexpr int kMaxRedeliveries = 16;

// Each redelivery waits less than the one before: step 0 waits 30 ms, step 4 waits 6, and step 5
// on waits nothing.
int redeliveryWait(int step) {
    constexpr int kWaits[] = {30, 24, 18, 12, 6};
    return step >= 0 && step < 5 ? kWaits[step] : 0;
}

std::optional<CurrentCellReply> queryCurrentCell(cmcEvMan& bus, std::string_view popupKey) {
    std::string key(popupKey);
    // The key is sent with its terminating zero. A missing answer, or one whose data is not
    // exactly a CurrentCellReply in size, gives nullopt.
    const cmcEvAns* answer = bus.query(busmsg::kQueryCurrentCell, 0, 0, key.c_str(),
                                       static_cast<std::int32_t>(key.size() + 1));
    if (!answer || answer->dataLength() != static_cast<std::int32_t>(sizeof(CurrentCellReply)))
        return std::nullopt;
    CurrentCellReply reply;
    std::memcpy(&reply, answer->data(), sizeof reply);
    return reply;
}

namespace {

// Each view takes the next id when it is built. The id tags its closing and Edit-menu messages.
int nextSheetId = 0;

}  // namespace

void queryMenuEntry(SheetItems& items, const Cell& entry, const CellRef* parent,
                    ItemAnswer& answer) {
    // Marks are cleared first. A plain text entry shows its layout text. An item entry is asked
    // with the parent cell and falls back to the layout text when it answers nothing.
    answer.marks = 0;
    if (entry.item == kNoItem) {
        answer.reset();
        answer.text.assign(entry.text);
        return;
    }
    items.query(CellRef::of(entry), answer, parent);
    if (answer.text.empty()) answer.text.assign(entry.text);
}

// Keeps one flag per cell and notes the rows that show a row highlight. The first selectable cell
// in row order becomes current, remembered and anchor, so no range is highlighted.
// firstSelectable_ takes its smallest column and smallest row separately over all selectable
// cells.
SheetView::SheetView(const SheetLayout& layout, SheetItems& items)
    : id_(++nextSheetId),
      layout_(layout),
      items_(items),
      flags_(static_cast<std::size_t>(layout.colCount()) * layout.rowCount(), 0),
      rowShowsCursor_(static_cast<std::size_t>(layout.rowCount()), false) {
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < colCount(); ++c) {
            if (layout_.cell(c, r).showsRowHighlight())
                rowShowsCursor_[static_cast<std::size_t>(r)] = true;
            if (!selectable(c, r)) continue;
            if (!current_.valid()) current_ = {c, r};
            firstSelectable_.col = firstSelectable_.col < 0 ? c : std::min(firstSelectable_.col, c);
            firstSelectable_.row = firstSelectable_.row < 0 ? r : std::min(firstSelectable_.row, r);
        }
    }
    remembered_ = current_;
    anchor_ = current_;
}

SheetView::~SheetView() {
    // Unregisters before announcing the close, so no bus message reaches the view while it is
    // being destroyed.
    if (!bus_) return;
    bus_->unregisterListener(&SheetView::onBus, this);
    bus_->send(busmsg::kClosing, id_);
}

void SheetView::attachBus(cmcEvMan& bus, BusHooks hooks) {
    // A second attach drops the earlier registration first, so the listener is registered only
    // once.
    if (bus_) bus_->unregisterListener(&SheetView::onBus, this);
    bus_ = &bus;
    hooks_ = std::move(hooks);
    bus.registerListener(&SheetView::onBus, this);
}

void SheetView::detachBus() {
    if (bus_) bus_->unregisterListener(&SheetView::onBus, this);
    bus_ = nullptr;
    hooks_ = {};
}

void SheetView::onBus(void* self, const BusMessage& message) {
    auto* view = static_cast<SheetView*>(self);
    if (message.type() == busmsg::kQueryCurrentCell) {
        // Only the sheet that filled the Edit menu from that section answers.
        if (!view->hasCursor() || view->editMenuKey_.empty() ||
            message.text() != view->editMenuKey_)
            return;
        const CellPos at = view->current_;
        const CellRef c = view->cellRef(at.col, at.row);
        const CurrentCellReply reply{at.col, at.row, c.cellType, c.item, c.record, c.bank};
        view->bus_->replyData(&reply, static_cast<std::int32_t>(sizeof reply));
    } else if (message.type() == busmsg::kFinishEdits) {
        if (view->hooks_.finishEdits) view->hooks_.finishEdits();
    } else if (auto request = redrawRequest(message.type(), message.first())) {
        if (view->hooks_.redraw) view->hooks_.redraw(*request);
    }
}

void SheetView::setFocused(bool focused) {
    focused_ = focused;
    // Losing focus forgets the menu key and clears the Edit submenu. Gaining focus rebuilds it
    // through refreshEditMenu.
    if (focused) {
        refreshEditMenu();
        return;
    }
    editMenuKey_.clear();
    if (!bus_) return;
    bus_->send(busmsg::kClearSubmenu, item::CL_Menu_Edit_Top);
    bus_->send(busmsg::kMenuStates);
}

void SheetView::refreshEditMenu() {
    const std::string& key = popupKey();
    // An unchanged key sends nothing. editMenuKey_ is updated even without a bus, so that a later
    // query can be matched.
    if (!focused_ || key == editMenuKey_) return;
    editMenuKey_ = key;
    if (!bus_) return;
    bus_->send(busmsg::kClearSubmenu, item::CL_Menu_Edit_Top);
    if (!key.empty()) bus_->sendText(busmsg::kRebuildSubmenu, item::CL_Menu_Edit_Top, id_, key);
}

void SheetView::clearStatus() {
    if (bus_) bus_->sendText(busmsg::kStatus, StatusColours::kSystem, StatusColours::kSystem, "");
}

void SheetView::tellVerdict(const DispatchOutcome& out) {
    if (!bus_) return;
    // A notice wins over the verdict. A taken or unchanged value clears the line, while any other
    // verdict without a notice leaves it as it is.
    if (!out.notice.empty()) {
        const StatusColours colours = StatusColours::notice();
        bus_->sendText(busmsg::kStatus, colours.text, colours.background, out.notice);
    } else if (out.verdict == Verdict::Taken || out.verdict == Verdict::Unchanged) {
        clearStatus();
    }
}

void SheetView::setChoiceMode(SheetView& parent, CellPos parentCell, std::string list) {
    choiceParent_ = &parent;
    choiceParentCell_ = parentCell;
    choiceList_ = std::move(list);
}

bool SheetView::canSelect(int col, int row, bool extend) const {
    if (col < 0 || row < 0 || col >= colCount() || row >= rowCount()) return false;
    if (!selectable(col, row)) return false;
    // While a range grows, rows that may not join it are closed to the cursor;
    // a plain move drops the range anyway, so it may go anywhere.
    return !(extend && rangeHighlighted()) || mayJoin(row);
}

bool SheetView::select(int col, int row, bool extend, DispatchOutcome* out) {
    if (!canSelect(col, row, extend)) return false;
    // A local outcome absorbs the changes when the caller passes none. remembered_ follows every
    // successful select.
    DispatchOutcome local;
    makeCurrent({col, row}, extend, out ? *out : local);
    remembered_ = current_;
    return true;
}

bool SheetView::placeOn(int item, int record) {
    int col = 0;
    int row = 0;
    if (!layout_.findSelectable(item, record, col, row)) return false;
    // Sets current, remembered and anchor together, with no outcome and no range.
    current_ = remembered_ = anchor_ = {col, row};
    return true;
}

bool SheetView::placeOnText(std::string_view text) {
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < colCount(); ++c) {
            if (!selectable(c, r)) continue;
            query(c, r, answer_);
            // The text must match the item's answer exactly, untrimmed. The first match in row
            // order wins.
            if (answer_.text == text) {
                current_ = remembered_ = anchor_ = {c, r};
                return true;
            }
        }
    }
    return false;
}

void SheetView::refreshCells(const RefreshRequest& request, const CellSpan& visible,
                             std::vector<CellPos>& out) const {
    out.clear();
    const int fixedRows = layout_.fixedRows();
    const int fixedCols = layout_.fixedCols();
    // Fixed rows and columns count as shown whatever the scroll position.
    auto shown = [](int i, int fixed, int first, int last) {
        return i < fixed || (i >= first && i <= last);
    };
    for (int r = 0; r < rowCount(); ++r) {
        if (!shown(r, fixedRows, visible.top, visible.bottom)) continue;
        for (int c = 0; c < colCount(); ++c) {
            if (!shown(c, fixedCols, visible.left, visible.right)) continue;
            if (refreshSelects(request.mask, request.cell, layout_.cell(c, r)))
                out.push_back({c, r});
        }
    }
}

std::string SheetView::columnCaption(int col, int row) const {
    // The caption over the column: the nearest text above that is no value.
    for (int r = row - 1; r >= 0; --r) {
        const Cell& c = layout_.cell(col, r);
        if (c.item != kNoItem) continue;
        const std::string column(textnum::trim(c.text));
        if (!column.empty()) return column;
    }
    return {};
}

std::string SheetView::rowLabel(int col, int row, bool* isCaption) {
    // The row's label: the first text left of the cell, a caption or what a
    // fixed cell shows (the channel's number).
    std::string label;
    bool caption = false;
    ItemAnswer a;
    // The search stops at the first non-empty label. A caption cell with empty text lets it go on,
    // and selectable cells outside the fixed columns are skipped.
    for (int c = 0; c < col && label.empty(); ++c) {
        const Cell& cell = layout_.cell(c, row);
        if (cell.item == kNoItem) {
            label = textnum::trim(cell.text);
            caption = !label.empty();
        } else if (!cell.selectable() || c < layout_.fixedCols()) {
            items_.query(cellRef(c, row), a, nullptr);
            label = textnum::trim(a.text);
        }
    }
    if (isCaption) *isCaption = caption;
    return label;
}

std::string SheetView::cellName(int col, int row) {
    const std::string column = columnCaption(col, row);
    bool caption = false;
    const std::string label = rowLabel(col, row, &caption);
    // A setting is named by its caption alone; a record's cell by its
    // column and the record's label.
    if (column.empty() || caption) return label.empty() ? column : label;
    if (label.empty()) return column;
    return column + ", " + label;
}

// kFlagJoin marks a cell that continues the cell to its left. If columns 3 and 4 are joined onto
// 2, the origin of 4 is 2 and the span from 2 is 3.
int SheetView::joinOrigin(int col, int row) const {
    while (col > 0 && layout_.cell(col, row).has(kFlagJoin))
        --col;
    return col;
}

int SheetView::joinSpan(int col, int row) const {
    int n = 1;
    while (col + n < colCount() && layout_.cell(col + n, row).has(kFlagJoin))
        ++n;
    return n;
}

DispatchOutcome SheetView::key(SheetKey key, int function, bool shift, bool ctrlAlone) {
    DispatchOutcome out;
    clearStatus();
    switch (key) {
        case SheetKey::Left:
        case SheetKey::Right: {
            const int dx = key == SheetKey::Left ? -1 : 1;
            out = moveCursor(dx, 0, shift);
            // Left or Right that cannot move the cursor goes to the current cell's item as a key
            // event instead.
            if (!out.cursorMoved && hasCursor())
                out.merge(
                    dispatch(current_.col, current_.row, dx < 0 ? kKeyLeftEvent : kKeyRightEvent));
            break;
        }
        case SheetKey::Up:
        case SheetKey::Down:
            // Up and Down do nothing while Ctrl is held alone.
            if (!ctrlAlone) out = moveCursor(0, key == SheetKey::Up ? -1 : 1, shift);
            break;
        case SheetKey::PageUp:
        case SheetKey::PageDown:
            out = moveCursor(0, key == SheetKey::PageUp ? -kPageRows : kPageRows, shift);
            break;
        case SheetKey::Home:
        // Home and End are accepted but change nothing.
        case SheetKey::End:
            break;
        case SheetKey::Function:
            if (function >= 1 && function <= 12 && hasCursor())
                out = dispatch(current_.col, current_.row, (kFirstFunctionKey + function - 1) << 8);
            break;
    }
    return out;
}

DispatchOutcome SheetView::character(int code) {
    clearStatus();
    if (!hasCursor()) return {};
    return dispatch(current_.col, current_.row, code);
}

DispatchOutcome SheetView::leftPress(CellPos at, bool shift) {
    DispatchOutcome out;
    if (at.valid()) select(at.col, at.row, shift, &out);
    // The button is marked down even when the press missed every cell. leftDrag extends the range
    // only while this bit is set.
    rangeState_ |= kLeftDown;
    return out;
}

DispatchOutcome SheetView::leftDrag(CellPos at) {
    DispatchOutcome out;
    if (leftButtonDown() && at.valid() && at != current_) select(at.col, at.row, true, &out);
    return out;
}

DispatchOutcome SheetView::leftRelease(CellPos at) {
    rangeState_ &= ~kLeftDown;
    // In choice mode, releasing on the entry under the cursor picks it, so a single click chooses.
    if (choiceMode() && at.valid() && at == current_)
        return dispatch(at.col, at.row, ev::kSecondClick);
    return {};
}

DispatchOutcome SheetView::rightPress(CellPos at) {
    DispatchOutcome out;
    if (!at.valid() || at.row >= rowCount() || at.col >= colCount()) return out;
    // As in a spreadsheet: a click inside the highlighted rows keeps them for
    // the menu's commands; anywhere else the menu is about the row clicked,
    // which becomes current first (on its nearest cell when the click was on
    // its number).
    if (rangeHighlighted()) {
        const int top = std::min(anchor_.row, current_.row);
        const int bottom = std::max(anchor_.row, current_.row);
        if (at.row >= top && at.row <= bottom) return out;
    }
    if (!selectable(at.col, at.row)) {
        // A click on a cell that takes no cursor lands on the row's nearest selectable cell. If
        // the row has none, nothing changes.
        const int col = nearestInRow(at.row, at.col);
        if (col < 0) return out;
        at.col = col;
    }
    select(at.col, at.row, false, &out);
    return out;
}

DispatchOutcome SheetView::doubleClick(CellPos at) {
    if (at.valid() && at == current_) return dispatch(at.col, at.row, ev::kSecondClick);
    return {};
}

DispatchOutcome SheetView::hover(CellPos at) {
    DispatchOutcome out;
    // In choice mode the cursor follows the mouse without extending a range.
    if (choiceMode() && at.valid() && at != current_) select(at.col, at.row, false, &out);
    return out;
}

void SheetView::query(int col, int row, ItemAnswer& answer) {
    const Cell& c = layout_.cell(col, row);
    if (c.item == kNoItem) {
        answer.reset();
        answer.text.assign(c.text);
        return;
    }
    // Printing takes precedence over the current-cell mark.
    answer.marks = printing_ ? kMarkPrinting : highlighted(col, row) ? kMarkCurrent : 0;
    if (choiceMode()) {
        const CellRef parent = choiceParent_->cellRef(choiceParentCell_.col, choiceParentCell_.row);
        if (c.item == parent.item) {
            // A list may name its items' own ids; asked, such an entry would
            // show the parent's value instead of the choice it stands for.
            answer.reset();
            answer.text.assign(c.text);
            return;
        }
        items_.query(CellRef::in(layout_, c), answer, &parent);
    } else {
        items_.query(CellRef::in(layout_, c), answer, nullptr);
    }
}

const std::string& SheetView::popupKey() const {
    static const std::string none;
    if (!hasCursor()) return none;
    return layout_.cell(current_.col, current_.row).popupMenuKey();
}

void SheetView::queryPopupEntry(const Cell& entry, ItemAnswer& answer) {
    if (!hasCursor()) return queryMenuEntry(items_, entry, nullptr, answer);
    const CellRef parent = cellRef(current_.col, current_.row);
    queryMenuEntry(items_, entry, &parent, answer);
}

DispatchOutcome SheetView::popupCommand(int item) {
    if (!hasCursor()) return {};
    // A command moves on from whatever the line said; it tells its own.
    clearStatus();
    // Menu commands reach the item as a query event carrying the command number.
    return dispatch(current_.col, current_.row, ev::kQuery, item);
}

DispatchOutcome SheetView::dispatch(int col, int row, int code, int command,
                                    const std::string* committed) {
    DispatchOutcome out;
    if (choiceMode()) {
        // Entries are no items of their own: only picking one does anything.
        if (!committed && command == 0 && picks(code)) pick({col, row}, out);
        return out;
    }
    ItemEvent e = ItemEvent::key(code);
    e.command = command;
    // Committed editor text turns the event into a commit, whose code is always kQuery.
    if (committed) {
        e.kind = CallKind::Commit;
        e.code = ev::kQuery;
        e.input = *committed;
    }
    deliver({col, row}, e, 0, out);
    return out;
}

DispatchOutcome SheetView::redeliver(const DispatchOutcome& previous) {
    DispatchOutcome out;
    if (previous.redeliver == 0 || !hasCursor()) return out;
    // The key code the item asked for is sent to the current cell, one step further along the
    // chain.
    deliver(current_, ItemEvent::key(previous.redeliver), previous.redeliveryStep + 1, out);
    return out;
}

DispatchOutcome SheetView::deliverChoice(CellPos at, std::string_view list, int value,
                                         const CellRef* entry) {
    DispatchOutcome out;
    ItemEvent e = ItemEvent::choice(list, value);
    e.parent = entry;
    deliver(at, e, 0, out);
    return out;
}

DispatchOutcome SheetView::deliverResult(CellPos at, const ItemEvent& result) {
    DispatchOutcome out;
    deliver(at, result, 0, out);
    return out;
}

void SheetView::pick(CellPos at, DispatchOutcome& out) {
    const Cell& entry = layout_.cell(at.col, at.row);
    const CellRef ref = CellRef::of(entry);
    // Picking always closes the list. The parent's own outcome travels along for the caller to
    // apply.
    out.closeChoice = true;
    out.parent = std::make_shared<DispatchOutcome>(
        choiceParent_->deliverChoice(choiceParentCell_, choiceList_, entry.index, &ref));
}

void SheetView::deliver(CellPos at, ItemEvent e, int step, DispatchOutcome& out) {
    const CellRef ref = cellRef(at.col, at.row);
    // With a range highlighted, the event carries the lowest and highest records of the range.
    if (rangeHighlighted()) {
        e.range = true;
        std::tie(e.rangeLow, e.rangeHigh) = rangeRecords();
    }
    // The mark is set before the event, so the item knows whether it is answering for the current
    // cell.
    answer_.marks = at == current_ ? kMarkCurrent : 0;
    items_.event(ref, e, answer_);
    const ItemAnswer& a = answer_;
    out.result = a.result;
    if (a.refresh) out.refresh.push_back({a.refresh, ref});

    bool lost = false;
    // The jump target is looked up by cell type, item and record. The first cell in row order that
    // matches becomes current.
    if (a.jump) {
        bool found = false;
        for (int r = 0; r < rowCount() && !found; ++r) {
            for (int c = 0; c < colCount() && !found; ++c) {
                const Cell& x = layout_.cell(c, r);
                if (x.cellType == a.jumpCellType && x.item == a.jumpItem &&
                    x.index == a.jumpRecord) {
                    makeCurrent({c, r}, false, out);
                    remembered_ = current_;
                    found = true;
                }
            }
        }
        // A cell the sheet does not show cannot take the event in its place:
        // delivered here again it would only ask to go there again.
        lost = !found;
    }

    // Opening a window or an editor drops the range. A choice list or bit field, or a text entry,
    // is requested for this cell.
    if (a.result == kResultWindow) {
        clearRange();
        out.rangeChanged = true;
        if (!a.openList.empty() || a.openBitField)
            out.choice = ChoiceRequest{at, std::string(a.openList), a.openBitField, a.bitField};
        if (a.openTextEntry) out.textEntry = TextEntryRequest{at, a.entryText, a.editLimit, true};
    } else if (a.result == kResultEditor) {
        clearRange();
        out.rangeChanged = true;
        if (at != current_) {
            makeCurrent(at, false, out);
            remembered_ = current_;
        }
        out.editor = EditorRequest{at, a.text, a.caretStart, a.caretLength, a.editLimit};
    }

    // Only events other than plain keys give a verdict and a status line. A refusal's reason takes
    // precedence over the note on a limited value.
    if (e.kind != CallKind::Plain) {
        out.verdict = a.verdict;
        if (a.refused())
            out.notice =
                cellName(at.col, at.row) + ": " + items_.refusalReason(ref, a.refusal, a.why);
        else if (a.limited)
            out.notice = cellName(at.col, at.row) + ": " + limitedNote(a.text);
        tellVerdict(out);
    }
    // Redelivery stops when a jump found no cell, and at step kMaxRedeliveries (16), whatever the
    // item asks.
    out.redeliver = lost || step >= kMaxRedeliveries ? 0 : a.redeliver;
    out.redeliveryStep = step;
    out.waitMs = a.redeliver ? redeliveryWait(step) : 0;
    out.repaintFirst = out.waitMs > 0;

    // An item's request to reselect is honoured only on layouts that allow multiple selection.
    // Otherwise any event that opened no window or editor drops the range and moves the anchor to
    // the current cell.
    if (layout_.style().multiSelect != MultiSelect::None && a.reselect) {
        reselect(std::min(a.reselectLow, a.reselectHigh), std::max(a.reselectLow, a.reselectHigh));
        out.rangeChanged = true;
    } else if (a.result != kResultWindow && a.result != kResultEditor) {
        if (rangeHighlighted()) out.rangeChanged = true;
        anchor_ = current_;
        clearRange();
    }
    // Menu states are asked for again after every delivery, with or without a range.
    if (bus_) bus_->send(busmsg::kMenuStates);
}

}  // namespace qx
