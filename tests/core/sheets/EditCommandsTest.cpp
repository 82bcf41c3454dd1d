// The editing commands on the channels of factory images: what each leaves in
// the banks at the edges of a bank and of the memory, what it asks, and that
// the image still packs and unpacks to the same channels afterwards.
#include "sheets/EditCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "comm/EvMan.h"
#include "comm/ManualClock.h"
#include "comm/TimerHost.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "items/ChannelBanks.h"
#include "items/RecordStore.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "sheets/SheetView.h"
#include "support/FakeScreen.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

constexpr std::int64_t kBase = 150'000'000;  // channel tags: this plus the slot filled
// Message ids compared with t.error(): no room left, and a delete that touches a priority channel.
constexpr const char* kOverflow = "GI_AppMess_ChErr_Overflow";
constexpr const char* kPriority = "GI_AppMess_ChErr_DelPrio";

using Tags = std::vector<std::int64_t>;

// Builds factory images whose channels carry their slot as a tag. It runs popup commands on sheet
// cells and records what the event bus carries, so tests can check banks, questions, errors and
// status lines.
class Editing : public ::testing::Test {
protected:
    // The listener is registered before any bank is built, so messages from the first useBanks are
    // heard too.
    void SetUp() override {
        bus.registerListener(&Editing::hear, this);
        useBanks({});
    }
    // Unregistering keeps the bus from calling into a fixture that no longer exists.
    void TearDown() override { bus.unregisterListener(&Editing::hear, this); }

    // Static trampoline for the bus: every message type is kept in `heard`, and status texts are
    // also kept in `statuses`.
    static void hear(void* self, const BusMessage& m) {
        auto* t = static_cast<Editing*>(self);
        if (m.type() == busmsg::kStatus) t->statuses.emplace_back(m.text());
        t->heard.push_back(m.type());
    }

    // Banks 0, 1, ... of the given sizes, every channel tuned to its tag.
    void useBanks(const std::vector<int>& counts, ModelKind kind = ModelKind::Lmr) {
        t.useKind(kind);
        FieldAccess fa(image.bytes());
        // The slot counter runs across banks, so bank 1 continues where bank 0 ended. In {8, 8},
        // bank 1 holds slots 8..15 tagged 8..15.
        int slot = 0;
        for (std::size_t b = 0; b < counts.size(); ++b) {
            setBankCount(image.bytes(), static_cast<int>(b), counts[b]);
            for (int i = 0; i < counts[b]; ++i, ++slot) {
                fa.load(RecordKind::LmrChannel, slot);
                fa.setValue(FieldId::Mch_FreqR, kBase + slot);
                fa.store();
            }
        }
        // The freshly built image must pack; a non-zero result fails the fixture before any
        // command runs.
        ASSERT_FALSE(packImage(image, kind, PackMode::File));
        openBank(0);
    }
    void openBank(int bank) { t.openBank(bank); }
    // A command from the popup of channel `record` of the open bank, on the
    // highlighted rows low..high when given.
    ItemAnswer& command(int cmd, int record, int low = -1, int high = -1,
                        int cellType = cell::CT_Mch) {
        // A popup command event; it only carries a highlighted range when `low` is given,
        // otherwise the command acts on `record` alone.
        ItemEvent e = ItemEvent::popup(cmd);
        if (low >= 0) {
            e.range = true;
            e.rangeLow = low;
            e.rangeHigh = high;
        }
        // The cell is always the frequency column of the given record; cellType chooses the table.
        handler.event(CellRef::temporary(cellType, item::CL_Mch_FreqR, record), e, answer);
        return answer;
    }
    // The tags of a bank's channels, as offsets from the base (-1 for blank).
    std::vector<int> bank(int b) {
        FieldAccess fa(image.bytes());
        std::vector<int> out;
        // Bank b's channels lie contiguously from firstSlot, and the count comes from the image
        // itself, so bank(b) follows inserts and deletes.
        const int first = firstSlot(image.bytes(), b);
        for (int s = first; s < first + bankCount(image.bytes(), b); ++s) {
            fa.load(RecordKind::LmrChannel, s);
            const std::int64_t f = fa.value(FieldId::Mch_FreqR);
            // A zero frequency is taken as a blank record. Slot 0 still reads as 0, since its
            // frequency is kBase.
            out.push_back(f == 0 ? -1 : static_cast<int>(f - kBase));
        }
        return out;
    }
    std::int64_t mark(FieldId id, int slot) {
        FieldAccess fa(image.bytes());
        fa.load(RecordKind::LmrChannel, slot);
        return fa.value(id);
    }
    void setMark(FieldId id, int slot) {
        FieldAccess fa(image.bytes());
        fa.load(RecordKind::LmrChannel, slot);
        // Marks are flags, so setting one writes 1 and leaves every other field of the record as
        // it was.
        fa.setValue(id, 1);
        fa.store();
    }
    // The image packs, and unpacking what was packed gives the same banks.
    void expectPacks() {
        // The image is packed and copied, and only the copy is unpacked. Bank counts for every
        // bank and frequencies for every slot in use must then agree.
        ASSERT_FALSE(packImage(image, t.doc.kind(), PackMode::File));
        cmcEeprom back;
        back.copyFrom(image);
        unpackImage(back, t.doc.kind());
        FieldAccess a(image.bytes());
        FieldAccess b(back.bytes());
        for (int bankNo = 0; bankNo < kBanks; ++bankNo)
            ASSERT_EQ(bankCount(back.bytes(), bankNo), bankCount(image.bytes(), bankNo)) << bankNo;
        for (int s = 0; s < banks::channelsInAllBanks(image); ++s) {
            a.load(RecordKind::LmrChannel, s);
            b.load(RecordKind::LmrChannel, s);
            ASSERT_EQ(b.value(FieldId::Mch_FreqR), a.value(FieldId::Mch_FreqR)) << "slot " << s;
        }
    }
    // Inclusive: run(4, 11) is the eight values 4..11.
    static std::vector<int> run(int from, int to) {
        std::vector<int> v(static_cast<std::size_t>(to - from + 1));
        std::iota(v.begin(), v.end(), from);
        return v;
    }

    // Members are built in declaration order, so the clock and timer scope exist before the bus,
    // and the bus exists before the document that takes its address.
    ManualClock clock;
    TimerHostScope scope{clock};
    cmcEvMan bus;
    test::TestDocument t{ModelKind::Lmr, &bus};
    cmcGTex& texts = t.texts;
    test::FakeScreen& screen = t.screen;
    // References into the document, so commands and checks see the live image, the factory image
    // and the clipboard.
    cmcEeprom& image = t.doc.image();
    cmcEeprom& initial = t.doc.initialImage();
    ItemHandler& handler = t.doc.cells();
    const RecordStore& clipboard = t.doc.copiedRecords();
    ItemAnswer answer;
    std::vector<int> heard;
    std::vector<std::string> statuses;
};

// "a copy past the bank's end": rows 6..9 are highlighted on bank 0, which ends at slot 7, so only
// tags 6 and 7 are copied. Pasting them at slot 8 fills the first two places of bank 1.
TEST_F(Editing, CopyAndPasteStayWithinTheBank) {
    // Banks 0 and 1 of 8 channels each (slots 0-7 and 8-15).
    const struct {
        const char* what;
        int copyLow, copyHigh;  // rows highlighted on bank 0
        int pasteAt;            // channel of bank 1
        std::vector<int> bank1;
    } cases[] = {
        {"five onto the second-last write two", 0, 4, 14, {8, 9, 10, 11, 12, 13, 0, 1}},
        {"a copy past the bank's end stops at it", 6, 9, 8, {6, 7, 10, 11, 12, 13, 14, 15}},
        {"one onto the first", 3, 3, 8, {3, 9, 10, 11, 12, 13, 14, 15}},
        {"one onto the last", 0, 0, 15, {8, 9, 10, 11, 12, 13, 14, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBanks({8, 8});
        command(item::CL_PMenu_Copy, c.copyLow, c.copyLow, c.copyHigh);
        // The copied count is the highlighted rows clipped to bank 0's last slot, 7: rows 6..9
        // give 7 - 6 + 1 = 2.
        EXPECT_EQ(clipboard.count(), std::min(c.copyHigh, 7) - c.copyLow + 1);
        EXPECT_TRUE(answer.reselect);
        openBank(1);
        // Paste at the open bank's row; the copied records fill forward from there and stop at the
        // bank's last slot.
        command(item::CL_PMenu_Paste, c.pasteAt);
        EXPECT_EQ(bank(1), c.bank1);
        EXPECT_EQ(bank(0), run(0, 7));
        // Paste only overwrites, so the total channel count stays 16.
        EXPECT_EQ(banks::channelsInAllBanks(image), 16);
        EXPECT_EQ(answer.reselectLow, c.pasteAt);
        expectPacks();
    }
    EXPECT_EQ(statuses.back(), texts.text("GI_AppMess_S_Paste"));
}

TEST_F(Editing, PasteAsksOnceOverUsedRecordsAndCancelKeepsThem) {
    useBanks({4, 4});
    // Growing bank 1 from 4 to 6 adds slots 8 and 9, whose frequencies were never set, so they
    // read as blank.
    setBankCount(image.bytes(), 1, 6);  // slots 8 and 9 are blank channels of bank 1
    openBank(1);
    command(item::CL_PMenu_Copy, 4, 4, 5);
    command(item::CL_PMenu_Paste, 8);
    EXPECT_TRUE(screen.boxes.empty()) << "blank records are pasted without a question";
    EXPECT_EQ(bank(1), (std::vector<int>{4, 5, 6, 7, 4, 5}));

    command(item::CL_PMenu_Copy, 4, 4, 5);
    screen.answer(MsgAnswer::Cancel);
    // Slots 6 and 7 hold tags 6 and 7, so this paste asks once. Cancel must leave them.
    command(item::CL_PMenu_Paste, 6);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].text, texts.message("GI_AppMess_Conv_Overwrite"));
    EXPECT_EQ(screen.boxes[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(bank(1), (std::vector<int>{4, 5, 6, 7, 4, 5}));
    // The repeat asks again, making a second box, and this time writes tags 4 and 5 over slots 6
    // and 7.
    command(item::CL_PMenu_Paste, 6);
    EXPECT_EQ(screen.boxes.size(), 2u);
    EXPECT_EQ(bank(1), (std::vector<int>{4, 5, 4, 5, 4, 5}));
}

TEST_F(Editing, PastedChannelsLeaveThePriorityMarkWithItsSlot) {
    useBanks({6});
    setMark(FieldId::Mch_Mark0, 1);
    command(item::CL_PMenu_Copy, 0, 0, 1);
    // The paste copies tags 0 and 1 onto slots 4 and 5, but Mark0 stays on slot 1 and is not
    // copied to slot 5.
    command(item::CL_PMenu_Paste, 4);
    EXPECT_EQ(bank(0), (std::vector<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(mark(FieldId::Mch_Mark0, 1), 1);
    EXPECT_EQ(mark(FieldId::Mch_Mark0, 5), 0);
}

// Bank 1 holds slots 4..11. Carrying rows 5..7 down moves them to 6..8, and tag 8 drops into the
// freed slot 5. The jump goes to the moved block's leading row: 8 going down, 4 going up. "up over
// the bank's edge" carries only rows 10 and 11 up, and tag 9 drops to slot 11.
TEST_F(Editing, CarryMovesRowsAndTheNeighbourTakesTheFreedPlace) {
    const struct {
        const char* what;
        int cmd, low, high;
        std::vector<int> bank1;  // bank 1 holds slots 4-11
        int jump;
    } cases[] = {
        {"down three", item::CL_PMenu_CarryDown, 5, 7, {4, 8, 5, 6, 7, 9, 10, 11}, 8},
        {"up three", item::CL_PMenu_CarryUp, 5, 7, {5, 6, 7, 4, 8, 9, 10, 11}, 4},
        {"down onto the last", item::CL_PMenu_CarryDown, 10, 10, {4, 5, 6, 7, 8, 9, 11, 10}, 11},
        {"down from the last", item::CL_PMenu_CarryDown, 11, 11, run(4, 11), -1},
        {"up from the first", item::CL_PMenu_CarryUp, 4, 4, run(4, 11), -1},
        {"up over the bank's edge", item::CL_PMenu_CarryUp, 10, 13, {4, 5, 6, 7, 8, 10, 11, 9}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBanks({4, 8, 4});
        // Slot 7 holds tag 7; the mark must end wherever tag 7 ends.
        setMark(FieldId::Mch_Mark1, 7);
        openBank(1);
        command(c.cmd, c.low, c.low, c.high);
        EXPECT_EQ(bank(1), c.bank1);
        EXPECT_EQ(bank(0), run(0, 3));
        EXPECT_EQ(bank(2), run(12, 15));
        // A carry that cannot move, from the last row down or the first row up, leaves the bank
        // unchanged and asks for no jump.
        EXPECT_EQ(answer.jump, c.jump >= 0);
        if (c.jump >= 0) {
            EXPECT_EQ(answer.jumpRecord, c.jump);
            EXPECT_EQ(answer.jumpItem, item::CL_Mch_FreqR);
        }
        // The priority mark travels with channel 7.
        const auto& b = bank(1);
        // The slot is the tag's index in bank 1 plus 4, the first slot of bank 1.
        const int at = static_cast<int>(std::find(b.begin(), b.end(), 7) - b.begin()) + 4;
        EXPECT_EQ(mark(FieldId::Mch_Mark1, at), 1);
        expectPacks();
    }
}

TEST_F(Editing, DeleteTakesTheRowsOutOfTheBankUnlessOneIsAPriorityChannel) {
    useBanks({4, 8, 4});
    openBank(1);
    // The mark on slot 9 lies inside the range 7..10, so the whole delete is refused with one
    // error and no question.
    setMark(FieldId::Mch_Mark0, 9);
    command(item::CL_PMenu_Delete, 8, 7, 10);
    EXPECT_EQ(t.errors(), t.error(kPriority));
    EXPECT_TRUE(screen.boxes.empty()) << "nothing to ask when nothing can go";
    EXPECT_EQ(bank(1), run(4, 11));

    screen.answer(MsgAnswer::Cancel);
    // The first try answers Cancel; the repeat asks a second time and removes tags 5 and 6. Bank 1
    // shrinks to six channels, and bank 2's channels move up to follow it.
    command(item::CL_PMenu_Delete, 5, 5, 6);
    EXPECT_EQ(bank(1), run(4, 11));
    command(item::CL_PMenu_Delete, 5, 5, 6);
    EXPECT_EQ(screen.boxes.size(), 2u);
    EXPECT_EQ(bank(1), (std::vector<int>{4, 7, 8, 9, 10, 11}));
    EXPECT_EQ(bank(2), run(12, 15)) << "the banks behind move up";
    // Tag 9 was at slot 9. After two rows are removed before it, it sits at slot 7 with its mark.
    EXPECT_EQ(mark(FieldId::Mch_Mark0, 7), 1) << "the mark moved with its channel";
    EXPECT_TRUE(answer.jump);
    EXPECT_EQ(answer.jumpRecord, 5);
    EXPECT_FALSE(answer.reselect);
    EXPECT_EQ(statuses.back(), texts.text("GI_AppMess_S_Delete"));
    expectPacks();

    // The new-channel row and rows past the bank's end delete nothing.
    openBank(1);
    // Bank 1 now spans slots 4..9 and slot 10 is the new-channel row. Rows 8..12 remove only tags
    // 10 and 11.
    command(item::CL_PMenu_Delete, 8, 8, 12);
    EXPECT_EQ(bank(1), (std::vector<int>{4, 7, 8, 9}));
    EXPECT_EQ(bank(2), run(12, 15));
    openBank(1);
    // After that, slot 8 is the new-channel row of a four-channel bank, and deleting there changes
    // nothing.
    command(item::CL_PMenu_Delete, 8);
    EXPECT_EQ(bank(2), run(12, 15));
}

TEST_F(Editing, InsertStopsAtTheLimitsKeepingWhatWasInserted) {
    // 200 + 310 = 510 channels. Inserting three rows at the top adds only two before the count
    // reaches kChannelSlots, so memory holds 512 slots.
    useBanks({200, 310});
    openBank(0);
    command(item::CL_PMenu_Insert, 0, 0, 2);
    EXPECT_EQ(t.errors(), t.error(kOverflow));
    EXPECT_EQ(banks::channelsInAllBanks(image), kChannelSlots);
    EXPECT_EQ(bankCount(image.bytes(), 0), 202);
    // The two inserted records are blank and come first; the old channels follow in order.
    std::vector<int> want = {-1, -1};
    for (int s : run(0, 199))
        want.push_back(s);
    EXPECT_EQ(bank(0), want);
    EXPECT_EQ(bank(1), run(200, 509));
    // The reselected range covers the two rows actually inserted, not the three asked for.
    EXPECT_EQ(answer.reselectLow, 0);
    EXPECT_EQ(answer.reselectHigh, 1);
    expectPacks();

    // Full memory: nothing more, not even on the last slot.
    t.errors();
    openBank(1);
    // On the bank's last slot, with memory full, insert still adds nothing.
    command(item::CL_PMenu_Insert, kChannelSlots - 1);
    EXPECT_EQ(t.errors(), t.error(kOverflow));
    EXPECT_EQ(bankCount(image.bytes(), 1), 310);
}

TEST_F(Editing, InsertOnTheNewRowAndInTheMiddleOfTheLastBank) {
    // The last bank gets two slots, which useBanks never tuned, so they are blank.
    useBanks({3});
    setBankCount(image.bytes(), banks::kLastBank, 2);
    openBank(banks::kLastBank);
    // Bank 0 uses slots 0..2 and the last bank slots 3 and 4, so record 5 is its new-channel row.
    // Inserting there and at 4 grows the bank to four.
    command(item::CL_PMenu_Insert, 5);  // the new-channel row
    command(item::CL_PMenu_Insert, 4);
    EXPECT_EQ(bankCount(image.bytes(), banks::kLastBank), 4);
    EXPECT_EQ(bank(banks::kLastBank), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(bankCount(image.bytes(), 0), 3);
    EXPECT_EQ(statuses.back(), texts.text("GI_AppMess_S_Insert"));
    expectPacks();
}

TEST_F(Editing, ClearAlwaysAsksAndRestoresTheFactoryRecords) {
    useBanks({6});
    setMark(FieldId::Mch_Mark0, 2);
    screen.answer(MsgAnswer::Cancel);
    // Cancel leaves rows 1 and 2 untouched; the repeat asks again and restores them to the
    // factory's blank records.
    command(item::CL_PMenu_Clear, 2, 1, 2);
    EXPECT_EQ(bank(0), run(0, 5));
    command(item::CL_PMenu_Clear, 2, 1, 2);
    ASSERT_EQ(screen.boxes.size(), 2u);
    EXPECT_EQ(screen.boxes[1].text, texts.message("GI_AppMess_Conv_Clear"));
    EXPECT_EQ(bank(0), (std::vector<int>{0, -1, -1, 3, 4, 5}));
    EXPECT_EQ(mark(FieldId::Mch_Mark0, 2), 1) << "the slot keeps its mark";
    // A clear on a record already blank still asks, so a third box appears.
    command(item::CL_PMenu_Clear, 1);
    EXPECT_EQ(screen.boxes.size(), 3u) << "asked even over blank records";
    expectPacks();
}

TEST_F(Editing, CarryOnTheBankTableExchangesWholeBanks) {
    // The banks hold slots 0-1, 2-4 and 5. The bank name, flag A and repeater group count are set
    // per bank so the test can check that they travel with it.
    useBanks({2, 3, 1});
    FieldAccess names(image.bytes());
    for (int b = 0; b < 3; ++b) {
        names.load(RecordKind::Bank, b);
        names.setText(FieldId::K15_Text, "BANK" + std::to_string(b));
        names.store();
    }
    setBankFlagA(image.bytes(), 1, true);
    setRepeaterGroupCount(image.bytes(), 0, 1);
    setRepeaterGroupCount(image.bytes(), 1, 2);
    // Carrying bank rows 1..2 up moves banks 1 and 2 to places 0 and 1, and bank 0 goes to place
    // 2. Channels, names, flag and repeater counts all move with their bank.
    command(item::CL_PMenu_CarryUp, 1, 1, 2, cell::CT_BankOp);
    EXPECT_EQ(bank(0), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(bank(1), (std::vector<int>{5}));
    EXPECT_EQ(bank(2), (std::vector<int>{0, 1}));
    names.load(RecordKind::Bank, 0);
    EXPECT_EQ(names.text(FieldId::K15_Text).substr(0, 5), "BANK1");
    names.load(RecordKind::Bank, 2);
    EXPECT_EQ(names.text(FieldId::K15_Text).substr(0, 5), "BANK0");
    EXPECT_TRUE(bankFlagA(image.bytes(), 0));
    EXPECT_FALSE(bankFlagA(image.bytes(), 1));
    EXPECT_EQ(repeaterGroupCount(image.bytes(), 0), 2);
    EXPECT_EQ(repeaterGroupCount(image.bytes(), 2), 1);
    EXPECT_EQ(answer.reselectLow, 0);
    EXPECT_EQ(answer.reselectHigh, 1);
    EXPECT_EQ(answer.jumpRecord, 0);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 37), 3);
    expectPacks();
    // The first bank goes no higher.
    command(item::CL_PMenu_CarryUp, 0, -1, -1, cell::CT_BankOp);
    EXPECT_EQ(bank(0), (std::vector<int>{2, 3, 4}));
}

// Repeater groups 0 and 1 of 3 and 4 repeaters on an LTR set, each tuned to
// its tag, repeater 5 (the third of group 1) marked.
class RepeaterEditing : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        // Starts again from an empty LTR image, so the channel banks of Editing::SetUp are not
        // used here.
        useBanks({}, ModelKind::LmrLtr);
        setRepeaterGroupCount(image.bytes(), 0, 3);
        setRepeaterGroupCount(image.bytes(), 1, 4);
        FieldAccess fa(image.bytes());
        for (int r = 0; r < 7; ++r) {
            fa.load(RecordKind::Repeater, r);
            fa.setValue(FieldId::Rpt_FreqR, kBase + r);
            // Only repeater 5 gets the attribute, so it is the one group() shows as negative.
            fa.setValue(FieldId::Rpt_Atr, r == 5);
            fa.store();
        }
        ASSERT_FALSE(packImage(image, ModelKind::LmrLtr, PackMode::File));
        openGroup(1);
    }
    void openGroup(int g) { t.openGroup(g); }
    // Tags of the group's repeaters, the marked one with a minus sign.
    std::vector<int> group(int g) {
        FieldAccess fa(image.bytes());
        std::vector<int> out;
        const int first = firstRepeater(image.bytes(), g);
        for (int r = first; r < first + repeaterGroupCount(image.bytes(), g); ++r) {
            fa.load(RecordKind::Repeater, r);
            const int tag = static_cast<int>(fa.value(FieldId::Rpt_FreqR) - kBase);
            // Repeater 0 carries tag 0, which cannot show as negative, but it is never marked.
            out.push_back(fa.value(FieldId::Rpt_Atr) ? -tag : tag);
        }
        return out;
    }
};

TEST_F(RepeaterEditing, DeleteClosesTheGroupAndTheMarkStaysOnItsRepeater) {
    // Removing repeater 3, the first of group 1, leaves 4, -5, 6. Group 0 is untouched.
    command(item::CL_PMenu_Delete, 3, -1, -1, cell::CT_Rpt);
    EXPECT_EQ(group(1), (std::vector<int>{4, -5, 6}));
    EXPECT_EQ(group(0), (std::vector<int>{0, 1, 2}));
    openGroup(1);
    // Group 1 now holds repeaters 3..5. Removing rows 4 and 5 leaves one repeater, so group 2
    // starts at repeater 4.
    command(item::CL_PMenu_Delete, 4, 4, 5, cell::CT_Rpt);
    EXPECT_EQ(group(1), (std::vector<int>{4}));
    EXPECT_EQ(firstRepeater(image.bytes(), 2), 4);
    EXPECT_FALSE(packImage(image, ModelKind::LmrLtr, PackMode::File));
}

TEST_F(RepeaterEditing, InsertStopsAtTwentyInTheGroup) {
    openGroup(0);
    // Two repeaters go into group 0, which grows to 5, and group 1's repeaters shift behind it
    // unchanged.
    command(item::CL_PMenu_Insert, 1, 1, 2, cell::CT_Rpt);
    EXPECT_EQ(group(0).size(), 5u);
    EXPECT_EQ(group(1), (std::vector<int>{3, 4, -5, 6}));
    openGroup(1);
    // Group 1 now starts at repeater 5. One insert at its first row puts a blank before tag 3, so
    // the marked repeater moves to index 3.
    command(item::CL_PMenu_Insert, 5, -1, -1, cell::CT_Rpt);
    EXPECT_EQ(group(1).size(), 5u);
    EXPECT_EQ(group(1)[3], -5) << "the mark follows its repeater";
    EXPECT_TRUE(t.errors().empty());
    openGroup(1);
    // A range of 24 rows would pass the group limit, so the group stops at kMaxRepeatersInGroup
    // with an overflow error. Group 0 keeps its five.
    command(item::CL_PMenu_Insert, 7, 7, 30, cell::CT_Rpt);
    EXPECT_EQ(t.errors(), t.error(kOverflow));
    EXPECT_EQ(repeaterGroupCount(image.bytes(), 1), banks::kMaxRepeatersInGroup);
    EXPECT_EQ(group(0).size(), 5u);
}

TEST_F(Editing, FixedTablesCloseUpAndTakeNoRecordOverTheirEnd) {
    // Kind 6: 16 records, every one counted as in use.
    FieldAccess fa(image.bytes());
    auto name = [&](int r) {
        fa.load(RecordKind::CharacterPattern, r);
        return fa.text(FieldId::K6_Text).substr(0, 3);
    };
    // Records 0..15 are named R10..R25, so a record's name shows where it came from.
    for (int r = 0; r < 16; ++r) {
        fa.load(RecordKind::CharacterPattern, r);
        fa.setText(FieldId::K6_Text, "R" + std::to_string(r + 10));
        fa.store();
    }
    // Removing records 3 and 4 (R13 and R14) moves R15..R25 up two places. Record 15 takes the
    // factory image's record 15.
    command(item::CL_PMenu_Delete, 3, 3, 4, cell::CT_CEdit);
    EXPECT_EQ(name(3), "R15");
    EXPECT_EQ(name(13), "R25");
    FieldAccess factory(initial.bytes());
    factory.load(RecordKind::CharacterPattern, 15);
    fa.load(RecordKind::CharacterPattern, 15);
    EXPECT_EQ(fa.text(FieldId::K6_Text), factory.text(FieldId::K6_Text)) << "blank at the end";
    // Only records 14 and 15 are free. Of three inserts at the top, two are made, so R10 moves to
    // record 2 and R25 to record 15, and the overflow is reported.
    command(item::CL_PMenu_Insert, 0, 0, 2, cell::CT_CEdit);
    EXPECT_EQ(t.errors(), t.error(kOverflow)) << "two free records at the end";
    EXPECT_EQ(name(2), "R10");
    EXPECT_EQ(name(15), "R25");
    // R10 at record 2 carries down past R11, and the jump follows it to record 3.
    command(item::CL_PMenu_CarryDown, 2, -1, -1, cell::CT_CEdit);
    EXPECT_EQ(name(2), "R11");
    EXPECT_EQ(name(3), "R10");
    EXPECT_EQ(answer.jumpRecord, 3);
}

TEST_F(Editing, MenuEntriesAreOfferedWhereTheCommandCanAct) {
    useBanks({4, 4});
    openBank(1);  // slots 4-7; 8 is the new-channel row
    // A copy first, so the clipboard holds a channel.
    command(item::CL_PMenu_Copy, 5);
    using C = item::Id;
    const struct {
        int cellType, record;
        std::vector<C> disabled;
    } cases[] = {
        {cell::CT_Mch, 5, {}},
        {cell::CT_Mch, 4, {item::CL_PMenu_CarryUp}},
        {cell::CT_Mch, 7, {item::CL_PMenu_CarryDown}},
        {cell::CT_Mch,
         8,
         {item::CL_PMenu_Copy, item::CL_PMenu_Paste, item::CL_PMenu_CarryUp,
          item::CL_PMenu_CarryDown, item::CL_PMenu_Clear, item::CL_PMenu_Delete}},
        {cell::CT_RX_Code,
         0,
         {item::CL_PMenu_Copy, item::CL_PMenu_Paste, item::CL_PMenu_CarryUp,
          item::CL_PMenu_CarryDown, item::CL_PMenu_Clear, item::CL_PMenu_Delete}},
        {cell::CT_MSK_Msg_Status,
         23,
         {item::CL_PMenu_Copy, item::CL_PMenu_Paste, item::CL_PMenu_CarryUp,
          item::CL_PMenu_CarryDown, item::CL_PMenu_Clear, item::CL_PMenu_Delete}},
        {cell::CT_MSK_Msg_Status, 22, {item::CL_PMenu_Paste, item::CL_PMenu_CarryDown}},
        {cell::CT_BankOp, 0, {item::CL_PMenu_Paste, item::CL_PMenu_CarryUp}},
        {cell::CT_BankOp, 127, {item::CL_PMenu_Paste, item::CL_PMenu_CarryDown}},
    };
    for (const auto& c : cases) {
        const CellRef parent = CellRef::temporary(c.cellType, item::CL_Mch_FreqR, c.record);
        std::vector<C> disabled;
        // Relies on the popup ids running contiguously from Copy to Insert; disabled ids are
        // collected in that order, which the expected lists follow.
        for (int id = item::CL_PMenu_Copy; id <= item::CL_PMenu_Insert; ++id) {
            // The parent tells the popup which cell it was opened for. In the cases below, Insert
            // is never disabled.
            handler.query(CellRef::temporary(cell::CT_PopupMenu, id, 0), answer, &parent);
            if (answer.state & kStateDisabled) disabled.push_back(static_cast<C>(id));
        }
        EXPECT_EQ(disabled, c.disabled) << cellTypeName(c.cellType) << " " << c.record;
    }
    // A menu that was opened for no cell offers none.
    handler.query(CellRef::temporary(cell::CT_PopupMenu, item::CL_PMenu_Insert, 0), answer);
    EXPECT_TRUE(answer.state & kStateDisabled);
}

}  // namespace
}  // namespace qx
