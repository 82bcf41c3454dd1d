/*
 * Runs every banks::Editor operation on a copy of each model kind's factory image. Each run checks
 * the reported Change, that the result still fits, and that repacking a copy changes no byte. A
 * second test fills bank 0 to its room and checks that inserts, adds and resizes stop there with
 * the right limit.
 */
#include "image/BankEditor.h"

#include <gtest/gtest.h>

#include <functional>

#include "image/Eeprom.h"
#include "image/MemoryMap.h"
#include "support/Images.h"

namespace qx {
namespace {

using banks::Change;
using banks::Editor;
using What = Change::What;

// Every operation leaves the packed data as packing for the model kind makes
// it, so that the room the next one asks about is the room this one left.
// Bank 127 packs into blocks of its own, repeaters only on some kinds.
TEST(BankEditor, EveryOperationPacksForTheModelKind) {
    struct Case {
        const char* name;
        std::function<Change(Editor&, cmcEeprom&)> run;
        What what;
        int records;
    };
    // The slot is computed from the current image, because earlier calls in the same case move
    // where a bank starts.
    const auto slot = [](const cmcEeprom& image, int bank, int position) {
        return firstSlot(image.bytes(), bank) + position;
    };
    // records counts only the final call. Delete channels inserts three and reports the two
    // removed from position 1, and clear banks reports 2 + 3 = 5 from the two resized banks.
    const Case cases[] = {
        {"add a channel", [](Editor& e, cmcEeprom&) { return e.addChannel(3); },
         What::ChannelsAdded, 1},
        {"add a channel to the last bank",
         [](Editor& e, cmcEeprom&) { return e.addChannel(banks::kLastBank); }, What::ChannelsAdded,
         1},
        {"add a repeater", [](Editor& e, cmcEeprom&) { return e.addRepeater(3); },
         What::RepeatersAdded, 1},
        {"insert channels",
         [&](Editor& e, cmcEeprom& image) { return e.insertChannels(0, slot(image, 0, 0), 3); },
         What::ChannelsAdded, 3},
        {"delete channels",
         [&](Editor& e, cmcEeprom& image) {
             e.insertChannels(0, slot(image, 0, 0), 3);
             return e.deleteChannels(0, slot(image, 0, 1), 2);
         },
         What::ChannelsRemoved, 2},
        {"delete repeaters",
         [&](Editor& e, cmcEeprom& image) {
             e.insertRepeaters(2, firstRepeater(image.bytes(), 2), 4);
             return e.deleteRepeaters(2, firstRepeater(image.bytes(), 2), 3);
         },
         What::RepeatersRemoved, 3},
        {"carry banks",
         [](Editor& e, cmcEeprom&) {
             e.addChannel(5);
             return e.carryBanks(4, 5, -1);
         },
         What::BanksSwapped, 0},
        {"resize a bank", [](Editor& e, cmcEeprom&) { return e.resizeBank(7, 4).change; },
         What::ChannelsAdded, 4},
        {"clear banks",
         [](Editor& e, cmcEeprom&) {
             e.resizeBank(1, 2);
             e.resizeBank(9, 3);
             const int banks[] = {1, 9};
             return e.clearBanks(banks);
         },
         What::ChannelsRemoved, 5},
    };
    for (const ModelKind kind : allModelKinds()) {
        const cmcEeprom initial = test::factoryImage(kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + kindShortName(kind));
            // A fresh copy for each case keeps the cases apart, and the copy must end up different
            // from initial, so no case may be a no-op.
            cmcEeprom image = initial;
            Editor edit(image, &initial, kind);
            const Change change = c.run(edit, image);
            EXPECT_EQ(change.what, c.what);
            EXPECT_EQ(change.records, c.records);
            EXPECT_FALSE(image.equals(initial));
            EXPECT_TRUE(edit.fits());
            cmcEeprom repacked = image;
            // Packing the result again must return false and change no byte, which holds only if
            // the editor already left the data packed for this kind.
            ASSERT_FALSE(packImage(repacked, kind, PackMode::File));
            EXPECT_TRUE(repacked.equals(image)) << "the packed data lags behind the change";
        }
    }
}

// Records come one at a time while they fit: the rest are left out, the
// resize is held at the room and the message's reason is given.
TEST(BankEditor, OperationsStopAtTheRoom) {
    const ModelKind kind = ModelKind::Lmr;
    const cmcEeprom initial = test::factoryImage(kind);
    cmcEeprom image = initial;
    Editor edit(image, &initial, kind);
    const int room = banks::roomInBank(image, 0);
    ASSERT_GT(room, 0);

    // Asking for two more than the room adds exactly room channels.
    const Change added = edit.insertChannels(0, firstSlot(image.bytes(), 0), room + 2);
    EXPECT_EQ(added.records, room);
    EXPECT_EQ(bankCount(image.bytes(), 0), room);
    // With bank 0 holding the room, adding to bank 0 or to the last bank changes nothing.
    EXPECT_FALSE(edit.addChannel(0).changed());
    EXPECT_FALSE(edit.addChannel(banks::kLastBank).changed());

    const struct {
        long long wanted;
        int count;
        Editor::Limit limit;
    } resizes[] = {
        {room + 1, room, Editor::Limit::Room},
        {room - 1, room - 1, Editor::Limit::None},
        {-1, 0, Editor::Limit::NoChannels},
    };
    // Above the room, the count is held at room with Limit::Room. A smaller size applies with
    // Limit::None, and a negative size gives 0 with Limit::NoChannels.
    for (const auto& r : resizes) {
        const Editor::Resize resized = edit.resizeBank(0, r.wanted);
        EXPECT_EQ(resized.count, r.count) << r.wanted;
        EXPECT_EQ(bankCount(image.bytes(), 0), r.count) << r.wanted;
        EXPECT_EQ(resized.limit, r.limit) << r.wanted;
    }
}

}  // namespace
}  // namespace qx
