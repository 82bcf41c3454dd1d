/*
 * Provides the bit-field popup's flag logic and the layout it builds when no overlay layout is
 * named. The constructor clamps the flag range and either keeps the named layout key or generates
 * lines that `ownTexts_` reads. The sheet then asks `query` and `event` about each cell: CL_FBits
 * cells are answered from `value_`, and everything else goes to the wrapped `items_`. `ok`,
 * `cancel` and `leave` all end in `finish`, which hands the value to the owner at most once and
 * then runs `done_`; `ownerClosing` closes that path without calling either.
 */
#include "sheets/BitFieldPopup.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "overlay/ItemIds.h"

namespace qx {
namespace {

enum LabelKind {
    kHex = 1,
    kTenIsZero = 2,
    kTenZeroElevenZ = 3,
    kLetter = 4,
    kSentence = 5,
    kFromTop = 6
};

constexpr const char* kSentences[] = {"RMC", "GGA", "GLL", "GSA", "VTG"};
// More set sentences than this and the radio refuses the setting.
constexpr int kMaxSentences = 3;
constexpr char kPlainMark[] = "o";

}  // namespace

// Labels the flag numbered `a`: style 4 maps 1 to A, style 6 counts down from the top, so with
// last 7 flag 0 reads B7, and unknown styles print the plain number.
std::string bitFieldLabel(int style, int a, int last) {
    char buf[16];
    switch (style) {
        case kHex:
            std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(a));
            return buf;
        case kTenIsZero:
            return a == 10 ? "0" : std::to_string(a);
        case kTenZeroElevenZ:
            return a == 10 ? "0" : a == 11 ? "Z" : std::to_string(a);
        case kLetter:
            return std::string(1, static_cast<char>(a + 64));
        case kSentence:
            if (a >= 1 && a <= 5) return kSentences[a - 1];
            return std::to_string(a);
        case kFromTop:
            return "B" + std::to_string(last - a);
        default:
            return std::to_string(a);
    }
}

// Builds the flag row so that column b carries CL_FBits record b, counted from 1 whatever `first`
// is. This is the record that `isFlag` and `bit` expect.
std::vector<std::string> bitFieldLayoutLines(int first, int last, int labelKind) {
    const std::string key(kBitFieldLayout);
    std::string header, flags;
    for (int a = first; a <= last; ++a)
        header += "|{($iChI)}" + bitFieldLabel(labelKind, a, last) + "|";
    for (int b = 1; b <= last - first + 1; ++b) {
        if (b > 1) flags += "{($iQp)}";
        flags += "|{($eWh)^(%CL_FBits[" + std::to_string(b) + "])}9|";
    }
    return {"#" + key + "_Style",
            "(FixedCols=1)(FixedRows=1)",
            "#" + key + "_BasicCell",
            "{($Basic)(PopupMenu=GI_PMenu_NoItem)}",
            "#" + key + "_Cells",
            "",
            header,
            "",
            flags,
            "",
            "",
            "#",
            "#CellModel_iChI",
            "^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)",
            "#CellModel_eWh",
            "S<_WHB",
            "#CellModel_iQp",
            "(%CT_Null.CL_Misc_QuarterPillar)",
            "#CellModel_Basic",
            "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)"
            "(PopupMenu=GI_PMenu_Edit)",
            "#GI_PMenu_NoItem_BasicCell",
            "{($Basic)}",
            "#GI_PMenu_NoItem_Body",
            "+No item\t{(%CT_PopupMenu.CL_PMenu_NoItem)}",
            "#",
            "#GI_PMenu_Edit_BasicCell",
            "{($Basic)(%CT_PopupMenu.)}",
            "#GI_PMenu_Edit_Body",
            "+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
            "#",
            "#End_Of_Ovl",
            ""};
}

BitFieldPopup::BitFieldPopup(SheetView& owner, CellPos ownerCell, const BitFieldSpec& spec,
                             SheetItems& items, Done done)
    : owner_(owner),
      ownerCell_(ownerCell),
      items_(items),
      done_(std::move(done)),
      value_(spec.value),
      first_(spec.first),
      // Beyond 26 columns a flag would have no bit of its own.
      last_(std::clamp(spec.last, spec.first, spec.first + kMaxBitFieldColumns - 1)),
      labels_(spec.labels),
      marks_(spec.marks) {
    // `ownTexts_` keeps a pointer to the member `ownLines_`, which stays put because the popup
    // cannot be copied.
    if (!spec.layout.empty()) {
        layoutKey_ = spec.layout;
    } else {
        layoutKey_ = kBitFieldLayout;
        ownLines_ = bitFieldLayoutLines(first_, last_, labels_);
        ownTexts_.setLineSource(&ownLines_);
    }
}

// Columns outside 1..columns() read as clear without touching the value.
bool BitFieldPopup::flagSet(int column) const {
    return column >= 1 && column <= columns() && (value_ & bit(column));
}

int BitFieldPopup::flagsSet() const {
    return std::popcount(value_);
}

// Only the sentence label style has a limit; four set sentences make it true.
bool BitFieldPopup::tooMany() const {
    return labels_ == kSentence && flagsSet() > kMaxSentences;
}

bool BitFieldPopup::okEnabled() const {
    return !finished_ && !tooMany();
}

bool BitFieldPopup::isFlag(const CellRef& cell) const {
    return cell.item == item::CL_FBits && cell.record >= 1 && cell.record <= columns();
}

// Answers a flag itself and leaves every other cell to the sheet items, including their parent
// link.
void BitFieldPopup::query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) {
    if (!isFlag(cell)) return items_.query(cell, answer, parent);
    answer.reset();
    answer.state = kStateSelectable;
    if (flagSet(cell.record)) {
        // A marks setting of 0 shows a text mark instead of a check box.
        if (marks_ == 0)
            answer.text = kPlainMark;
        else
            answer.checkMark = true;
    }
    if (tooMany()) answer.marks |= kMarkError;
}

int BitFieldPopup::event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) {
    if (!isFlag(cell)) return items_.event(cell, event, answer);
    // Only a plain space or second click toggles, and only before the popup has finished; other
    // events just report the current state.
    const bool toggle = !finished_ && event.command == 0 &&
                        (event.code == ev::kSpace || event.code == ev::kSecondClick);
    if (toggle) value_ ^= bit(cell.record);
    query(cell, answer, event.parent);
    // The error marks of every flag follow the count of sentences.
    if (toggle) answer.refresh = labels_ == kSentence ? kRefreshAll : kRefreshCell;
    return answer.result;
}

// The `finished_` guard makes a second OK, Cancel or leave do nothing. With no hand-back, `done_`
// still runs, with a default outcome.
void BitFieldPopup::finish(bool handBack) {
    if (finished_) return;
    finished_ = true;
    DispatchOutcome out;
    if (handBack) out = owner_.deliverResult(ownerCell_, ItemEvent::bitFieldResult(value_));
    if (done_) done_(std::move(out));
}

void BitFieldPopup::ok() {
    if (okEnabled()) finish(true);
}

void BitFieldPopup::cancel() {
    finish(false);
}

// This ignores `okEnabled`'s finished check, which `finish` repeats anyway.
void BitFieldPopup::leave() {
    // The same rule as OK: a click elsewhere must not slip past it.
    finish(!tooMany());
}

// Sets the flag without running `done_`, so any later `ok`, `cancel` or `leave` returns at once.
void BitFieldPopup::ownerClosing() {
    finished_ = true;
}

}  // namespace qx
