#pragma once

#include <cstdint>
#include <span>

#include "image/Kinds.h"

// Banks of memory channels and groups of repeaters in the working area of a
// full memory image. The 512 channel slots follow the banks in order (bank g
// holds the slots from the sum of the counts before it), and the 2560 repeater
// slots follow the repeater groups the same way.
namespace qx {

class cmcEeprom;

inline constexpr int kBanks = 128;
inline constexpr int kNoBank = 128;  // bankOfSlot and groupOfRepeater when none holds the slot
inline constexpr int kChannelSlots = 512;
inline constexpr int kRepeaterSlots = 2560;

// The number a person reads for bank `g`, counted from 1 wherever a bank is
// shown or typed: the tree, the channel rows ("3-  1"), print titles, plans,
// the command line.
inline constexpr int bankNumber(int g) {
    return g + 1;
}
// The bank a person's number names; kNoBank when it names none.
inline constexpr int bankOfNumber(long number) {
    return number >= 1 && number <= kBanks ? static_cast<int>(number - 1) : kNoBank;
}

// 0 outside 0..127.
int bankCount(const std::uint8_t* image, int g);
// Ignored outside 0..127; n is clamped to 0..65535. Only for images made
// from nothing (tests, generators) and for the bookkeeping below: a count
// changed alone leaves the channels behind it in the wrong banks.
void setBankCount(std::uint8_t* image, int g, int n);
// Sum of the counts of banks 0..g-1 (all 128 for g above 127, 0 for g <= 0).
int firstSlot(const std::uint8_t* image, int g);
// The first bank whose slots contain s; kNoBank if none.
int bankOfSlot(const std::uint8_t* image, int s);

// Bit g of the bitmaps at 0x16CE4 and 0x16E6C; false and ignored outside 0..127.
bool bankFlagA(const std::uint8_t* image, int g);
void setBankFlagA(std::uint8_t* image, int g, bool on);
bool bankFlagB(const std::uint8_t* image, int g);
void setBankFlagB(std::uint8_t* image, int g, bool on);

// The area bit of repeater group g; false and ignored outside 0..127.
bool groupAreaBit(const std::uint8_t* image, int g);
void setGroupAreaBit(std::uint8_t* image, int g, bool on);

// 0 outside 0..127.
int repeaterGroupCount(const std::uint8_t* image, int g);
// Ignored outside 0..127; n is clamped to 0..255. The same caution as for
// setBankCount.
void setRepeaterGroupCount(std::uint8_t* image, int g, int n);
int firstRepeater(const std::uint8_t* image, int g);
int groupOfRepeater(const std::uint8_t* image, int r);

// The channels of bank g whose status bit 0 ("in use") is set, loaded with the
// channel kind of the model's family: how many, and the 1-based position of
// the last one (0 when none). Slots beyond the 512 channels hold nothing.
int usedInBank(std::uint8_t* image, int g, RecordKind channelKind);
int lastUsedInBank(std::uint8_t* image, int g, RecordKind channelKind);

// Adding and removing the channels of banks and the repeaters of groups.
// Every operation keeps by itself what hangs on the slots: a channel takes
// its three records, its scan list bits and its marks along when it moves,
// the bank flags stay with the banks, a group's marked repeater stays marked,
// and the counts follow. New records are the blank records of the same slots
// of `initial` (the factory data; cleared records when there is none).
// These are the steps; they pack nothing. What a user does to the banks runs
// through banks::Editor below, which asks for room, takes the steps and
// packs, so that the room the next operation sees is true.
namespace banks {

inline constexpr int kMaxRepeatersInGroup = 20;
inline constexpr int kLastBank = 127;

// What an operation changed, for the sheets and the tree to follow.
struct Change {
    enum class What : std::uint8_t {
        None,
        ChannelsAdded,
        ChannelsRemoved,
        RepeatersAdded,
        RepeatersRemoved,
        BanksSwapped,
    };
    What what = What::None;
    int owner = -1;      // the bank or group whose count changed; the lower bank of a swap
    int lastOwner = -1;  // the upper bank of a swap, else the owner
    int first = -1;      // the first slot whose record moved, came or went
    int records = 0;     // records added or removed

    bool changed() const { return what != What::None; }
    // Two changes of one command as one: the banks and slots of both.
    void merge(const Change& other);
};

// Channels in all banks together (at most 512).
int channelsInAllBanks(const cmcEeprom& image);
int repeatersInAllGroups(const cmcEeprom& image);

// n blank channels at `position` of the bank, clamped into the bank (at the
// latest right behind its last channel) and to the free slots.
Change insertChannels(cmcEeprom& image, const cmcEeprom* initial, int bank, int position, int n);
// n blank channels behind the bank's last (at slot 0 when it and every bank
// before it are empty).
Change appendChannels(cmcEeprom& image, const cmcEeprom* initial, int bank, int n = 1);
// The channels from `position` on, at most to the bank's last; the channels
// behind move down and blank records fill the top slots. A mark whose channel
// goes holds no channel afterwards.
Change deleteChannels(cmcEeprom& image, const cmcEeprom* initial, int bank, int position,
                      int n = 1);
// The bank's last n channels, or all of them.
Change shrinkBank(cmcEeprom& image, const cmcEeprom* initial, int bank, int n = 1);
Change clearBank(cmcEeprom& image, const cmcEeprom* initial, int bank);
// Banks `lower` and lower + 1 change places with all they hold: channels,
// counts, flags, name, repeater group record and repeaters.
Change swapBanks(cmcEeprom& image, int lower);

// The same for the repeaters of a group; a group holds at most 20.
Change insertRepeaters(cmcEeprom& image, const cmcEeprom* initial, int group, int position,
                       int n = 1);
Change appendRepeaters(cmcEeprom& image, const cmcEeprom* initial, int group, int n = 1);
Change deleteRepeaters(cmcEeprom& image, const cmcEeprom* initial, int group, int position,
                       int n = 1);

// Room. The packed EEPROM data has two ends that the packer records: behind
// the bank-127 channel blocks (area A) and behind the closing maker text
// (area B); a record of each kind costs bytes in both.
enum class Record : std::uint8_t { Channel, LastBankChannel, Repeater };
struct PackedCost {
    int a;  // area A must keep more than this per record
    int b;  // area B must keep at least this per record
};
inline constexpr PackedCost kPackedCost[] = {{30, 58}, {58, 58}, {0, 10}};
constexpr PackedCost packedCost(Record r) {
    return kPackedCost[static_cast<int>(r)];
}

// The free bytes behind the two ends, as the last pack recorded them.
int freeA(const cmcEeprom& image);
int freeB(const cmcEeprom& image);
// Whether the packed data takes so many more records of each kind.
struct Records {
    int channels = 0;  // in banks 0-126
    int lastBankChannels = 0;
    int repeaters = 0;
};
bool packedRoom(const cmcEeprom& image, const Records& more);

// Whether n more channels fit into the bank, or n more repeaters into the
// group: free slots, room in the group, and room in the packed data.
bool roomForChannels(const cmcEeprom& image, int bank, int n = 1);
bool roomForRepeaters(const cmcEeprom& image, int group, int n = 1);
// The most channels that can still be added to the bank (-1 when not even
// the packed data as it is fits), and the most repeaters to the group (0 when
// none).
int roomInBank(const cmcEeprom& image, int bank);
int roomInGroup(const cmcEeprom& image, int group);

// Used channel records among all 512 slots, loaded with `channelKind`.
int usedChannels(const cmcEeprom& image, RecordKind channelKind);
// A channel that is not in use and carries no priority or skip mark.
bool blankChannel(const cmcEeprom& image, RecordKind channelKind, int slot);
// Blank channels at the end of the bank, counted from its last channel.
int trailingBlanks(const cmcEeprom& image, RecordKind channelKind, int bank);

// The counts the bank can be given: down to its last channel that is not
// blank, up to as many as fit (the count itself when none fits).
struct CountRange {
    int low = 0;
    int high = 0;
};
CountRange countRange(const cmcEeprom& image, RecordKind channelKind, int bank);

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
