#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/CellContext.h"
#include "overlay/GTex.h"
#include "sheets/SheetView.h"

namespace qx {

// The most flags one popup shows: flag column i lives in bit 26 - i.
inline constexpr int kMaxBitFieldColumns = 26;

// The header label of flag `a` of first..last, written in label style `style`.
std::string bitFieldLabel(int style, int a, int last);
// The popup's own layout for flags first..last, one line per element, read
// through a line-array text table under kBitFieldLayout.
std::vector<std::string> bitFieldLayoutLines(int first, int last, int labelKind);

// The bit-field selection popup without its window: a check box per flag
// (the CL_FBits cells of its sheet, which it answers itself; every other
// cell goes to the sheet items as usual), the working value, and what OK,
// Cancel and leaving hand back to the cell that opened it. The value goes
// back at most once.
class BitFieldPopup : public SheetItems {
public:
    // `done` runs once when the popup finishes, with what handing the value
    // back did to the owner's sheet (nothing for Cancel and a closing owner).
    using Done = std::function<void(DispatchOutcome)>;
    BitFieldPopup(SheetView& owner, CellPos ownerCell, const BitFieldSpec& spec, SheetItems& items,
                  Done done);
    BitFieldPopup(const BitFieldPopup&) = delete;
    BitFieldPopup& operator=(const BitFieldPopup&) = delete;

    // Where the popup's sheet comes from: the overlay's layout that the item
    // named (`ownTexts()` null), or the popup's own under kBitFieldLayout.
    const std::string& layoutKey() const { return layoutKey_; }
    cmcGTex* ownTexts() { return ownLines_.empty() ? nullptr : &ownTexts_; }

    std::uint32_t value() const { return value_; }
    int columns() const { return last_ - first_ + 1; }
    bool flagSet(int column) const;
    int flagsSet() const;
    // GPS sentences: the radio sends at most three, so OK waits until no
    // more are chosen.
    bool okEnabled() const;
    bool finished() const { return finished_; }

    void query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) override;
    int event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) override;

    // OK hands the value back (refused while OK is disabled), Cancel drops
    // it, leaving (a click elsewhere, finish-edits) hands it back unless OK
    // is disabled.
    void ok();
    void cancel();
    void leave();
    // The owner's window goes: nothing may reach it any more.
    void ownerClosing();

private:
    std::uint32_t bit(int column) const { return std::uint32_t{1} << (26 - column); }
    bool isFlag(const CellRef& cell) const;
    bool tooMany() const;
    void finish(bool handBack);

    SheetView& owner_;
    CellPos ownerCell_;
    SheetItems& items_;
    Done done_;
    std::uint32_t value_;
    int first_;
    int last_;
    int labels_;
    int marks_;
    std::string layoutKey_;
    std::vector<std::string> ownLines_;
    cmcGTex ownTexts_;
    bool finished_ = false;
};

}  // namespace qx
