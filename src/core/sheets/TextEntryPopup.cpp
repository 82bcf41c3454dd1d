/*
 * Runs the text entry popup's logic without its window. The edit line holds text in edit form, and
 * each accepted change converts it to display codes. Caret and selection are clamped to that text.
 * Character cells (Flex0 items) are answered and handled here, the opener's item gets empty
 * answers, and every other cell goes to the wrapped SheetItems. Clicks and keys on a character go
 * through insert and setEdit like typing, then call the editChanged and focusEdit hooks. OK,
 * Cancel and leaving all end in finish, which hands the edit text to the owner view at most once
 * and then calls done.
 */
#include "sheets/TextEntryPopup.h"

#include <algorithm>

#include "formats/TextFormat.h"
#include "overlay/ItemIds.h"

namespace qx {
namespace {

// The most codes an edit text converts to.
constexpr int kMaxCodes = 255;
// The box shown for every code outside printable ASCII.
constexpr char kNoGlyph[] = "\u25A1";

// Codes a key on a character cell types in: above ev::kSpace and below 127, or 127 to 255.
bool typedCode(int code) {
    return (code > ev::kSpace && code < 127) || (code >= 127 && code <= 255);
}

}  // namespace

// Only 32 to 126 show as themselves: 65 gives "A", while 0, 127 or 200 give the box.
std::string displayGlyph(unsigned char code) {
    if (code >= 32 && code <= 126) return std::string(1, static_cast<char>(code));
    return kNoGlyph;
}

std::string displayPreview(std::string_view codes, int limit) {
    std::string out;
    // A negative limit counts as 0 and gives an empty preview; 10 codes with limit 8 show the
    // first 8.
    const std::size_t n = std::min(codes.size(), static_cast<std::size_t>(std::max(limit, 0)));
    for (std::size_t i = 0; i < n; ++i)
        out += displayGlyph(static_cast<unsigned char>(codes[i]));
    return out;
}

// The limit falls back to kMaxCodes when the request gives 0 or less, and is capped by it: 0 gives
// 255, 300 gives 255, 16 stays 16. codes_ is taken from edit_ so that the two agree from the
// start.
TextEntryPopup::TextEntryPopup(SheetView& owner, CellPos ownerCell, const CellRef& ownerItem,
                               const TextEntryRequest& request, SheetItems& items, Hooks hooks)
    : owner_(owner),
      ownerCell_(ownerCell),
      ownerItem_(ownerItem.item),
      items_(items),
      hooks_(std::move(hooks)),
      limit_(request.limit > 0 ? std::min(request.limit, kMaxCodes) : kMaxCodes),
      edit_(textEditForm(request.codes)),
      codes_(textFromEditForm(edit_)) {
    // The caret starts at the end; selectAll selects from 0, where selStart_ already is.
    caret_ = static_cast<int>(edit_.size());
    if (request.selectAll) selLength_ = caret_;
}

bool TextEntryPopup::setEdit(std::string text, int caret, int selectionStart, int selectionLength) {
    std::string codes = textFromEditForm(text);
    // A code past the field's end would be cut off unseen when stored.
    if (static_cast<int>(codes.size()) > limit_ && codes.size() > codes_.size()) return false;
    edit_ = std::move(text);
    codes_ = std::move(codes);
    setCaret(caret, selectionStart, selectionLength);
    return true;
}

void TextEntryPopup::setCaret(int caret, int selectionStart, int selectionLength) {
    const int n = static_cast<int>(edit_.size());
    caret_ = std::clamp(caret, 0, n);
    selStart_ = std::clamp(selectionStart, 0, n);
    // The selection may not run past the text: with 5 edit characters and a start of 3, a length
    // of 10 becomes 2.
    selLength_ = std::clamp(selectionLength, 0, n - selStart_);
}

bool TextEntryPopup::insert(unsigned char code) {
    if (finished_) return false;
    // The edit form of one code may be several characters; the caret goes after the whole piece.
    const std::string piece = textEditForm(std::string(1, static_cast<char>(code)));
    std::string text = edit_;
    int at = caret_;
    // A selection is replaced: it is removed and the code goes where it began, wherever the caret
    // was.
    if (selLength_ > 0) {
        text.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
        at = selStart_;
    }
    text.insert(static_cast<std::size_t>(at), piece);
    // setEdit's defaults clear the selection. A refused insert calls no hook.
    if (!setEdit(std::move(text), at + static_cast<int>(piece.size()))) return false;
    if (hooks_.editChanged) hooks_.editChanged();
    return true;
}

bool TextEntryPopup::isCharacter(const CellRef& cell) const {
    // A character cell's record is the code it stands for.
    return cell.item == item::Flex0 && cell.record >= 0 && cell.record <= 255;
}

void TextEntryPopup::query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) {
    if (cell.item == ownerItem_) {
        answer.reset();
        return;
    }
    if (!isCharacter(cell)) return items_.query(cell, answer, parent);
    answer.reset();
    answer.state = kStateSelectable;
    answer.text = displayGlyph(static_cast<unsigned char>(cell.record));
}

int TextEntryPopup::event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) {
    if (cell.item == ownerItem_) {
        answer.reset();
        return kResultNone;
    }
    if (!isCharacter(cell)) return items_.event(cell, event, answer);
    // The answer is filled for every event on a character, before deciding whether to act.
    query(cell, answer, event.parent);
    // Only plain events without a command act, and none once the popup has finished.
    if (finished_ || event.command != 0 || event.kind != CallKind::Plain) return kResultNone;
    const auto code = static_cast<unsigned char>(cell.record);
    switch (event.code) {
        case ev::kSpace:
            insert(code);
            break;
        case ev::kSecondClick:
            insert(code);
            if (hooks_.focusEdit) hooks_.focusEdit();
            break;
        case ev::kEnter:
            ok();
            break;
        // Backspace on a character only returns the keyboard to the edit line.
        case ev::kBackspace:
            if (hooks_.focusEdit) hooks_.focusEdit();
            break;
        default:
            // Any other typed code goes in as itself, not as the cell's code.
            if (typedCode(event.code)) {
                insert(static_cast<unsigned char>(event.code));
                if (hooks_.focusEdit) hooks_.focusEdit();
            }
            break;
    }
    return kResultNone;
}

void TextEntryPopup::finish(bool handBack) {
    if (finished_) return;
    // Set before handing back, so any later finish returns at once, including one reached from
    // deliverResult or the done hook.
    finished_ = true;
    DispatchOutcome out;
    // Cancel leaves the outcome default-constructed; done still runs with it.
    if (handBack) out = owner_.deliverResult(ownerCell_, ItemEvent::textEntryResult(edit_));
    if (hooks_.done) hooks_.done(std::move(out));
}

void TextEntryPopup::ok() {
    finish(true);
}

void TextEntryPopup::cancel() {
    finish(false);
}

}  // namespace qx
