#pragma once

#include <span>

#include "image/Banks.h"
#include "image/Kinds.h"

namespace qx {

class cmcEeprom;

namespace banks {

// What a user does to the banks and repeater groups, one call an operation:
// the room is asked first, the steps taken, and the packed data follows for
// the model kind, so that the room the next operation asks about is the room
// this one left. An undo step records whatever bytes the call moved, packed
// data included. New records are the blank records of `initial` (the factory
// data; cleared records when there is none).
class Editor {
public:
    Editor(cmcEeprom& image, const cmcEeprom* initial, ModelKind kind);

    // One blank channel behind the bank's last (repeater behind the group's);
    // no change when it does not fit.
    Change addChannel(int bank);
    Change addRepeater(int group);
    // Up to n blank records at `position`, one at a time: each one's room is
    // what the packing of the one before left. The change's `records` says
    // how many came; fewer than n when the rest did not fit.
    Change insertChannels(int bank, int position, int n);
    Change insertRepeaters(int group, int position, int n);
    Change deleteChannels(int bank, int position, int n);
    Change deleteRepeaters(int group, int position, int n);
    // Banks first..last move one place up (step -1) or down (step 1) with all
    // they hold; the bank beside them takes the place they left.
    Change carryBanks(int first, int last, int step);
    // Every channel of the banks goes.
    Change clearBanks(std::span<const int> banks);

    // Why a bank did not get the count asked for.
    enum class Limit : std::uint8_t {
        None,
        Room,        // no more channels fit
        NoChannels,  // a count below 0
        NotBlank,    // the channels that would go are not blank
    };
    struct Resize {
        Change change;
        int count = 0;  // the count the bank has now
        Limit limit = Limit::None;
    };
    // The bank's count becomes `wanted`, brought within countRange: blank
    // channels come or go at its end.
    Resize resizeBank(int bank, long long wanted);

    // Any other change of the working area (records pasted, cleared or moved
    // in place, a plan of channels stored): `change` makes it and says
    // whether it changed anything; the packed data then follows. False when
    // the packed data no longer fits.
    template <typename Step>
    bool apply(Step&& change) {
        if (change()) pack();
        return fits_;
    }

    // Whether the last packing fitted (true before the first).
    bool fits() const { return fits_; }

private:
    Change packed(const Change& change);
    void pack();

    cmcEeprom& image_;
    const cmcEeprom* initial_;
    ModelKind kind_;
    bool fits_ = true;
};

}  // namespace banks
}  // namespace qx
