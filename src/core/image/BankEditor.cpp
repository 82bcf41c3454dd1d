/*
 * Carries out bank and repeater-group operations on an EEPROM image and repacks the image for the
 * model kind after each one. Each public method calls steps from the banks namespace, merges the
 * Changes they return and then packs. pack() records in fits_ whether the packed data fitted,
 * which apply() and fits() report.
 */
#include "image/BankEditor.h"

#include <algorithm>

#include "image/Eeprom.h"
#include "image/MemoryMap.h"

namespace qx::banks {

Editor::Editor(cmcEeprom& image, const cmcEeprom* initial, ModelKind kind)
    : image_(image), initial_(initial), kind_(kind) {}

void Editor::pack() {
    // fits_ is the negation of packImage's result, so a true result from packImage marks the
    // packed data as not fitting.
    fits_ = !packImage(image_, kind_, PackMode::File);
}

Change Editor::packed(const Change& change) {
    pack();
    return change;
}

Change Editor::addChannel(int bank) {
    if (!roomForChannels(image_, bank)) return {};
    return packed(appendChannels(image_, initial_, bank));
}

Change Editor::addRepeater(int group) {
    if (!roomForRepeaters(image_, group)) return {};
    return packed(appendRepeaters(image_, initial_, group));
}

Change Editor::insertChannels(int bank, int position, int n) {
    Change added;
    // Room is asked again before each record, after the packing of the one before, so the loop
    // stops at the first record that does not fit.
    for (int i = 0; i < n && roomForChannels(image_, bank); ++i)
        added.merge(packed(banks::insertChannels(image_, initial_, bank, position, 1)));
    return added;
}

Change Editor::insertRepeaters(int group, int position, int n) {
    Change added;
    for (int i = 0; i < n && roomForRepeaters(image_, group); ++i)
        added.merge(packed(banks::insertRepeaters(image_, initial_, group, position, 1)));
    return added;
}

Change Editor::deleteChannels(int bank, int position, int n) {
    // Deletes ask no room and repack every time.
    return packed(banks::deleteChannels(image_, initial_, bank, position, n));
}

Change Editor::deleteRepeaters(int group, int position, int n) {
    return packed(banks::deleteRepeaters(image_, initial_, group, position, n));
}

Change Editor::carryBanks(int first, int last, int step) {
    // For banks 2..4 with step -1 the calls are swapBanks(1), (2), (3) in that order; with step 1
    // they are swapBanks(4), (3), (2). A step of 0 takes the second order. Packing runs once,
    // after all swaps.
    Change moved;
    // Each bank of the run changes places with the one beside it, the one
    // nearest that neighbour first.
    if (step < 0)
        for (int k = first; k <= last; ++k)
            moved.merge(swapBanks(image_, k - 1));
    else
        for (int k = last; k >= first; --k)
            moved.merge(swapBanks(image_, k));
    return packed(moved);
}

Change Editor::clearBanks(std::span<const int> banks) {
    Change emptied;
    for (int g : banks)
        emptied.merge(clearBank(image_, initial_, g));
    // Packs only when some bank changed; otherwise fits_ keeps the last packing's result.
    if (emptied.changed()) pack();
    return emptied;
}

Editor::Resize Editor::resizeBank(int bank, long long wanted) {
    const int count = bankCount(image_.bytes(), bank);
    const CountRange range = countRange(image_, channelRecordKind(familyOf(kind_)), bank);
    Resize r;
    // With a range of 3..10 and 5 channels, wanted 12 becomes 10 with Limit::Room and 5 channels
    // appended; wanted -1 becomes 3 with Limit::NoChannels and 2 channels removed by shrinkBank.
    if (wanted > range.high) {
        r.limit = Limit::Room;
        wanted = range.high;
    } else if (wanted < range.low) {
        r.limit = wanted < 0 ? Limit::NoChannels : Limit::NotBlank;
        wanted = range.low;
    }
    const int n = static_cast<int>(wanted);
    if (n > count) r.change = appendChannels(image_, initial_, bank, n - count);
    if (n < count) r.change = shrinkBank(image_, initial_, bank, count - n);
    // Packing runs even when the count stays the same; r.change then stays a default Change.
    pack();
    r.count = n;
    return r;
}

}  // namespace qx::banks
