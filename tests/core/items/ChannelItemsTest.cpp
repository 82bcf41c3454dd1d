// Memory channel, bank and repeater cells on factory images with the shipped
// overlay: what they show, what keys and typed text do, and how channels are
// added up to the limits of the bank table and of the packed memory.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "items/ChannelBanks.h"
#include "items/ChannelItems.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ModelTree.h"
#include "sheets/SheetView.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

// Text key of the error the tests expect when a bank, the channel table or a repeater group has no
// room left. It is compared through t.error.
constexpr const char* kOverflow = "GI_AppMess_ChErr_Overflow";

// Each test gets its own TestDocument. The helpers pass events and queries to the document's item
// handler through temporary cell references, and all of them write into the one shared answer.
class Channels : public ::testing::Test {
protected:
    void useKind(ModelKind kind) { t.useKind(kind); }
    // The channel sheet of `bank` is open.
    void openBank(int bank) { t.openBank(bank); }
    // The returned reference is the fixture's own answer. A later send or show overwrites it, so
    // read its fields before the next call.
    ItemAnswer& send(int item, int record, const ItemEvent& e, int cellType = cell::CT_Mch) {
        handler.event(CellRef::temporary(cellType, item, record), e, answer);
        return answer;
    }
    // Only the text is returned, but color and warning stay in answer until the next call, and
    // several tests read them there.
    std::string show(int item, int record, int cellType = cell::CT_Mch) {
        handler.query(CellRef::temporary(cellType, item, record), answer);
        return answer.text;
    }
    // Bank size typed on the bank operation sheet.
    void sizeBank(int bank, int n) {
        // The record is the bank number, and the count goes in as typed text on the bank operation
        // cell type.
        send(item::CL_Mch_Bank, bank, ItemEvent::commit(std::to_string(n)), cell::CT_BankOp);
    }
    // Commits the text to the receive frequency of the given record on the channel sheet. That
    // tunes a blank channel or adds one on the new row.
    void tune(int record, const char* mhz) {
        send(item::CL_Mch_FreqR, record, ItemEvent::commit(mhz));
    }

    // Must stay first among the fields: the references below bind to its members, and fields are
    // set up in declaration order.
    test::TestDocument t;
    cmcGTex& texts = t.texts;
    CellParser& parser = t.doc.parser();
    cmcEeprom& image = t.doc.image();
    ItemHandler& handler = t.doc.cells();
    ItemAnswer answer;
};

// A digit opens the editor on the new row; the channel is added only when the
// frequency typed there is taken, so an editor left with Escape leaves nothing.
TEST_F(Channels, EmptyBankShowsOnlyTheNewRowAndAFrequencyAddsChannelOne) {
    for (ModelKind kind :
         {ModelKind::Lmr, ModelKind::LmrP25, ModelKind::Pmr, ModelKind::PmrZ, ModelKind::Lmr_Mob,
          ModelKind::LmrP25_Mob, ModelKind::Pmr_Mob, ModelKind::PmrZ_Mob}) {
        SCOPED_TRACE(kindShortName(kind));
        useKind(kind);
        // Each kind must start with bank 0 empty, so record 0 is the new-channel row.
        ASSERT_EQ(bankCount(image.bytes(), 0), 0);
        EXPECT_EQ(show(item::CL_Mch_No, 0), "New");
        EXPECT_EQ(show(item::CL_Mch_FreqR, 0), "");
        EXPECT_EQ(show(item::CL_Mch_Text, 0), "");
        // Only an editor holding the typed digit opens. The count check after it shows nothing is
        // written until a commit.
        const ItemAnswer& a = send(item::CL_Mch_FreqR, 0, ItemEvent::key('4'));
        EXPECT_EQ(a.result, kResultEditor);
        EXPECT_EQ(a.text, "4");
        EXPECT_EQ(bankCount(image.bytes(), 0), 0);
        send(item::CL_Mch_FreqR, 0, ItemEvent::commit("440.125"));
        EXPECT_EQ(bankCount(image.bytes(), 0), 1);
        // Reopened so that rows are laid out again. Record 0 is now the channel, shown as bank 0
        // plus one and position 1, and record 1 is the new row.
        openBank(0);
        EXPECT_EQ(show(item::CL_Mch_No, 0), "1-  1");
        EXPECT_EQ(show(item::CL_Mch_No, 1), "New");
    }
}

// The scrambler code means nothing while the channel does not scramble: it
// shows "----" and takes no value, and says why.
TEST_F(Channels, ScramblerCodeTakesNoValueWhileScramblingIsOff) {
    // No useKind here, so this runs on the kind the test document starts with. Sizing the bank
    // gives one blank channel to tune.
    sizeBank(0, 1);
    tune(0, "151.625");
    // Choice 0 turns scrambling off, and choice 1 further down turns it back on.
    send(item::CL_Mch_Scrm_On, 0, ItemEvent::choice("GI_Sheet_Sel_Mch_Scrm_On", 0));
    EXPECT_EQ(show(item::CL_Mch_Scrm_Code, 0), "----");
    // A copy taken so image.equals can prove that the refused commit wrote no byte.
    const cmcEeprom off = image;
    const ItemAnswer& refused = send(item::CL_Mch_Scrm_Code, 0, ItemEvent::commit("5"));
    EXPECT_EQ(refused.verdict, Verdict::Refused);
    EXPECT_EQ(refused.refusal, Refusal::Inactive);
    EXPECT_EQ(refused.why, "it takes no value while scrambling is off");
    EXPECT_TRUE(image.equals(off));

    send(item::CL_Mch_Scrm_On, 0, ItemEvent::choice("GI_Sheet_Sel_Mch_Scrm_On", 1));
    EXPECT_EQ(show(item::CL_Mch_Scrm_Code, 0), "") << "never given a code";
    EXPECT_EQ(send(item::CL_Mch_Scrm_Code, 0, ItemEvent::commit("5")).verdict, Verdict::Taken);
    EXPECT_EQ(show(item::CL_Mch_Scrm_Code, 0), "5");
}

// A channel that keeps no receive frequency is inhibited when its cell takes
// its own 0; the new row takes no 0 at all and adds nothing.
TEST_F(Channels, AReceiveFrequencyOfZeroInhibitsAChannelAndAddsNone) {
    sizeBank(0, 1);
    // A blank channel shows an empty inhibit cell. After the 0 is taken and the channel is tuned,
    // the same cell shows On.
    ASSERT_EQ(show(item::CL_Mch_Inh, 0), "");
    const ItemAnswer& zero = send(item::CL_Mch_FreqR, 0, ItemEvent::commit("0"));
    EXPECT_EQ(zero.verdict, Verdict::Taken);
    tune(0, "151.625");
    EXPECT_EQ(show(item::CL_Mch_Inh, 0), "On");
    send(item::CL_Mch_Inh, 0, ItemEvent::key(ev::kSpace));
    EXPECT_EQ(show(item::CL_Mch_Inh, 0), "Off");
    // A text that is no frequency changes nothing.
    EXPECT_EQ(send(item::CL_Mch_FreqR, 0, ItemEvent::commit("0")).verdict, Verdict::Refused);
    EXPECT_EQ(show(item::CL_Mch_Inh, 0), "Off");

    // Reopened so that record 1 is the new row after the one existing channel.
    openBank(0);
    const cmcEeprom one = image;
    const ItemAnswer& fresh = send(item::CL_Mch_FreqR, 1, ItemEvent::commit("0"));
    EXPECT_EQ(fresh.verdict, Verdict::Refused);
    EXPECT_EQ(fresh.why, "a new channel takes a receive frequency above 0");
    EXPECT_EQ(bankCount(image.bytes(), 0), 1);
    EXPECT_TRUE(image.equals(one));
}

// One step on the channel's cell: the event sent and the text expected before and after. A null
// before skips the first check.
struct KeyCase {
    int item;
    ItemEvent event;
    const char* before;
    const char* after;
};

// One channel tuned in bank 0, then each cell of a conventional channel takes
// a key, typed text or a choice.
TEST_F(Channels, ConventionalCellsTakeKeysTextAndChoices) {
    for (ModelKind kind :
         {ModelKind::Lmr, ModelKind::LmrLtr, ModelKind::LmrP25, ModelKind::Pmr, ModelKind::PmrZ}) {
        SCOPED_TRACE(kindShortName(kind));
        useKind(kind);
        sizeBank(0, 1);
        tune(0, "151.625");
        EXPECT_EQ(show(item::CL_Mch_FreqR, 0), "151.625000");
        // "<-" is what the transmit cells show while they follow the receive value.
        EXPECT_EQ(show(item::CL_Mch_FreqT, 0), "<-");
        // The cases run in order on the same channel. For example, the second inhibit case expects
        // On only because the space of the first one set it.
        const KeyCase cases[] = {
            {item::CL_Mch_FreqT, ItemEvent::commit("156.000"), "<-", "156.000000"},
            {item::CL_Mch_Inh, ItemEvent::key(ev::kSpace), "Off", "On"},
            {item::CL_Mch_Inh, ItemEvent::key(ev::kBackspace), "On", "Off"},
            {item::CL_Mch_Text, ItemEvent::commit("DISPATCH"), "", "DISPATCH"},
            {item::CL_Mch_CTone_R, ItemEvent::commit("71.9"), "Off", "71.9"},
            {item::CL_Mch_CTone_T, ItemEvent::key(ev::kQuery), "<-", "<-"},
            {item::CL_Mch_Nar, ItemEvent::choice("GI_Sheet_Sel_Mch_Nar", 0), "Narrow", "Wide"},
            {item::CL_Mch_RfPo, ItemEvent::choice("GI_Sheet_Sel_Mch_RfPwr", 1), nullptr, "Low"},
            {item::CL_Mch_Atr,
             ItemEvent::choice(
                 kind == ModelKind::LmrP25 ? "GI_Sheet_Sel_Mch_Atr2" : "GI_Sheet_Sel_Mch_Atr", 4),
             nullptr, kind == ModelKind::LmrP25 ? "Home" : "Skip"},
        };
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(itemName(c.item));
            if (c.before) {
                EXPECT_EQ(show(c.item, 0), c.before);
            }
            send(c.item, 0, c.event);
            EXPECT_EQ(show(c.item, 0), c.after);
        }
        // Enter opens an editor on a frequency cell, but on the inhibit cell it opens the named
        // choice list instead.
        EXPECT_EQ(send(item::CL_Mch_FreqR, 0, ItemEvent::key(ev::kEnter)).result, kResultEditor);
        EXPECT_EQ(send(item::CL_Mch_Inh, 0, ItemEvent::key(ev::kEnter)).openList,
                  "GI_Sheet_Sel_Mch_ChInh");
    }
}

// A reading decodes a channel once for all the cells asked of it; the channel
// is read again after an edit made meanwhile, and after any change made
// between two readings.
TEST_F(Channels, AReadingKeepsAChannelOnlyWhileNothingChangesIt) {
    sizeBank(0, 2);
    tune(0, "151.625");
    tune(1, "152.625");
    send(item::CL_Mch_Text, 1, ItemEvent::commit("OTHER"));
    // Writes the name straight into the image through FieldAccess, bypassing the handler. A
    // changed name then shows whether a query decoded the channel again.
    auto rename = [&](const char* text) {
        FieldAccess fa(image.bytes());
        fa.load(RecordKind::LmrChannel, 0);
        fa.setText(FieldId::Mch_Text, text);
        fa.store();
    };
    // Renamed before the reading starts, so even the first decode inside it already sees ONE.
    rename("ONE");
    {
        // The reading lasts until the closing brace, and queries inside it may reuse a decoded
        // channel.
        const ItemHandler::Reading reading(handler);
        EXPECT_EQ(show(item::CL_Mch_Text, 1), "OTHER");
        // An edit through the handler inside the reading must show at once, so it drops the
        // decoded channel.
        send(item::CL_Mch_Text, 1, ItemEvent::commit("TWO"));
        EXPECT_EQ(show(item::CL_Mch_Text, 1), "TWO");
        EXPECT_EQ(show(item::CL_Mch_Text, 0), "ONE");
        EXPECT_EQ(show(item::CL_Mch_FreqR, 0), "151.625000");
    }
    // Changed between two readings, so the second reading must decode afresh and show THREE.
    rename("THREE");
    {
        const ItemHandler::Reading reading(handler);
        EXPECT_EQ(show(item::CL_Mch_Text, 0), "THREE");
    }
    // Outside a reading every query reads the image.
    EXPECT_EQ(show(item::CL_Mch_Text, 0), "THREE");
    rename("FOUR");
    EXPECT_EQ(show(item::CL_Mch_Text, 0), "FOUR");
}

TEST_F(Channels, BlankChannelKeysGoToTheReceiveFrequency) {
    useKind(ModelKind::Lmr);
    sizeBank(0, 2);
    // Sizing to 2 leaves record 1 blank. A key on its name asks the view to jump to the receive
    // frequency of the same record and deliver the key there again.
    const ItemAnswer& a = send(item::CL_Mch_Text, 1, ItemEvent::key('A'));
    EXPECT_TRUE(a.jump);
    EXPECT_EQ(a.jumpItem, item::CL_Mch_FreqR);
    EXPECT_EQ(a.jumpRecord, 1);
    EXPECT_EQ(a.redeliver, 'A');
    // The attribute stays usable on a blank channel.
    EXPECT_FALSE(send(item::CL_Mch_Atr, 1, ItemEvent::key(ev::kSpace)).jump);
}

TEST_F(Channels, GroupBankTakesKeysAtTheReceiveIdAndGreysConventionalCells) {
    useKind(ModelKind::LmrLtr);
    sizeBank(0, 1);
    // Space on the LTR cell of bank 0 turns the bank into a group bank, which the flag check
    // confirms.
    send(item::CL_Mch_LTR, 0, ItemEvent::key(ev::kSpace), cell::CT_BankOp);
    ASSERT_TRUE(bankFlagB(image.bytes(), 0));
    // In a group bank, keys typed on the receive frequency go to the receive group ID instead.
    const ItemAnswer& a = send(item::CL_Mch_FreqR, 0, ItemEvent::key('5'));
    EXPECT_TRUE(a.jump);
    EXPECT_EQ(a.jumpItem, item::CL_Grp_RxId);
    EXPECT_EQ(a.redeliver, '5');
    send(item::CL_Grp_RxId, 0, ItemEvent::commit("12"));
    EXPECT_EQ(show(item::CL_Grp_RxId, 0), "12");
    EXPECT_EQ(show(item::CL_Grp_TxId, 0), "<-") << "transmit ID follows an equal receive ID";
    send(item::CL_Grp_RxId, 0, ItemEvent::commit("0"));
    EXPECT_EQ(show(item::CL_Grp_RxId, 0), "12") << "a change to 0 is ignored";
    send(item::CL_Grp_TxId, 0, ItemEvent::commit("30"));
    EXPECT_EQ(show(item::CL_Grp_TxId, 0), "30");
    // Conventional cells are grey in a group bank, while group cells keep the default color.
    show(item::CL_Mch_Nar, 0);
    EXPECT_EQ(answer.color, ItemColor::Grey);
    show(item::CL_Grp_PhonePriv, 0);
    EXPECT_EQ(answer.color, ItemColor::Default);
}

// A transmit value follows its receive value while the two are equal, and
// keeps its own once they differ.
TEST_F(Channels, TransmitValuesFollowEqualReceiveValues) {
    // The four texts are used in the order 0, 1, 3, 2 below. Both values are first set equal, then
    // the receive value moves, then transmit gets its own value, then receive moves again.
    const struct {
        ModelKind kind;
        item::Id receive;
        const char* texts[4];  // receive and transmit, a new receive, a transmit of its own
    } cases[] = {
        {ModelKind::LmrP25, item::CL_Mch_RxNac, {"123", "456", "789", "ABC"}},
        {ModelKind::LmrLtr, item::CL_Grp_RxId, {"12", "20", "30", "40"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(itemName(c.receive));
        useKind(c.kind);
        sizeBank(0, 1);
        // The row table entry of the receive item names, as follower, the transmit field it pulls
        // along.
        const items::ChannelRow& row = items::channelRows()[items::entryOf(c.receive).row];
        ASSERT_TRUE(row.follower);
        const items::ChannelRow& tx =
            items::channelRows()[items::entryOf(c.receive == item::CL_Mch_RxNac ? item::CL_Mch_TxNac
                                                                                : item::CL_Grp_TxId)
                                     .row];
        ASSERT_EQ(tx.field, *row.follower);
        // Group cells need the bank made a group bank first, while conventional cells need a tuned
        // channel.
        if (items::groupCell(c.receive))
            send(item::CL_Mch_LTR, 0, ItemEvent::key(ev::kSpace), cell::CT_BankOp);
        else
            tune(0, "146.520");
        // Reads the field straight from the image of record 0, using the record kind of the model
        // family, so the check does not depend on how the cells display it.
        const auto value = [&](FieldId field) {
            FieldAccess fa(image.bytes());
            fa.load(channelRecordKind(familyOf(c.kind)), 0);
            return fa.value(field);
        };
        send(c.receive, 0, ItemEvent::commit(c.texts[0]));
        send(tx.item, 0, ItemEvent::commit(c.texts[0]));
        const std::int64_t before = value(row.field);
        send(c.receive, 0, ItemEvent::commit(c.texts[1]));
        EXPECT_NE(value(row.field), before);
        EXPECT_EQ(value(tx.field), value(row.field)) << "an equal transmit value follows";
        send(tx.item, 0, ItemEvent::commit(c.texts[3]));
        const std::int64_t own = value(tx.field);
        send(c.receive, 0, ItemEvent::commit(c.texts[2]));
        EXPECT_NE(value(row.field), own);
        EXPECT_EQ(value(tx.field), own) << "a transmit value of its own stays";
    }
}

TEST_F(Channels, NewRowRefusesWhenAllChannelsAreTaken) {
    useKind(ModelKind::Lmr);
    // Bank 5 takes every slot, so even empty bank 0 has no room for a channel.
    setBankCount(image.bytes(), 5, kChannelSlots);
    openBank(0);
    const cmcEeprom before = image;
    send(item::CL_Mch_FreqR, 0, ItemEvent::key('1'));
    // The first key already reports the overflow, and the image stays as it was.
    EXPECT_EQ(t.errors(), t.error(kOverflow));
    EXPECT_TRUE(image.equals(before));
}

struct MemoryCase {
    int bank;
    int freeA;
    int freeB;
    bool adds;
};

TEST_F(Channels, NewRowNeedsThePackedMemoryOfOneChannel) {
    // Bank 0 adds with 31 bytes free past the end of bank 127 and 58 before the packed end mark,
    // but not with 30 or 57. Bank 127 needs 59 past its end, and bank 126 adds where bank 127
    // would not.
    const MemoryCase cases[] = {
        {0, 31, 58, true},    {0, 30, 58, false},    {0, 100, 57, false},  {127, 59, 58, true},
        {127, 58, 58, false}, {127, 40, 100, false}, {126, 40, 100, true},
    };
    for (const MemoryCase& c : cases) {
        // Combines both numbers into one trace, for example bank 127 with 59 free shows as 127059.
        SCOPED_TRACE(c.bank * 1000 + c.freeA);
        useKind(ModelKind::Lmr);
        // Both ends are written as the EEPROM size minus the free bytes of the case.
        image.SetWord(place::kBank127End, place::kEepromSize - c.freeA);
        image.SetWord(place::kPackedEndMark, place::kEepromSize - c.freeB);
        openBank(c.bank);
        // Called alone to drop errors from earlier steps, so the check below sees only what Enter
        // reports.
        t.errors();
        // The key that opens the editor already says when nothing fits.
        send(item::CL_Mch_FreqR, t.bank().first, ItemEvent::key(ev::kEnter));
        EXPECT_EQ(t.errors().empty(), c.adds);
        // The commit goes to the same new row, and the count shows whether it was added.
        send(item::CL_Mch_FreqR, t.bank().first, ItemEvent::commit("151.000"));
        EXPECT_EQ(bankCount(image.bytes(), c.bank), c.adds ? 1 : 0);
    }
}

TEST_F(Channels, TheLastSlotTakesTheFiveHundredTwelfthChannel) {
    useKind(ModelKind::Lmr);
    // Bank 0 holds all slots but one, so the last bank's first record is the final slot.
    setBankCount(image.bytes(), 0, kChannelSlots - 1);
    // Both end words are set the same, so that the one channel left is judged by its slot.
    image.SetWord(place::kBank127End, 0x0200);
    image.SetWord(place::kPackedEndMark, 0x0200);
    openBank(banks::kLastBank);
    EXPECT_EQ(t.bank().first, kChannelSlots - 1);
    send(item::CL_Mch_FreqR, kChannelSlots - 1, ItemEvent::commit("151.000"));
    EXPECT_EQ(bankCount(image.bytes(), banks::kLastBank), 1);
    EXPECT_EQ(banks::channelsInAllBanks(image), kChannelSlots);
    openBank(banks::kLastBank);
    // Bank kLastBank is shown as 128, and its one channel as position 1.
    EXPECT_EQ(show(item::CL_Mch_No, kChannelSlots - 1), "128-  1");
    t.errors();
    // Record kChannelSlots lies past the table, so this commit can only report overflow.
    send(item::CL_Mch_FreqR, kChannelSlots, ItemEvent::commit("151.000"));
    EXPECT_EQ(t.errors(), t.error(kOverflow));
    EXPECT_EQ(bankCount(image.bytes(), banks::kLastBank), 1);
}

TEST_F(Channels, AddedChannelsMoveTheChannelsBehindThem) {
    useKind(ModelKind::Lmr);
    openBank(1);
    send(item::CL_Mch_FreqR, 0, ItemEvent::key('1'));
    send(item::CL_Mch_FreqR, 0, ItemEvent::commit("440.000"));
    openBank(1);  // the sheet follows the added channel
    // Choice 1 sets the priority mark shown as "Prio A" later. Keys '1' and '3' mark two scan
    // lists, which show as "1_3".
    send(item::CL_Mch_Atr, 0, ItemEvent::choice("GI_Sheet_Sel_Mch_Atr", 1));
    send(item::CL_Mch_Scan_Zeph, 0, ItemEvent::key('1'));
    send(item::CL_Mch_Scan_Zeph, 0, ItemEvent::key('3'));
    EXPECT_EQ(bankCount(image.bytes(), 1), 1);
    openBank(0);
    // Adding to bank 0 inserts a slot before bank 1, so bank 1's channel moves from slot 0 to slot
    // 1.
    send(item::CL_Mch_FreqR, 0, ItemEvent::key('1'));
    send(item::CL_Mch_FreqR, 0, ItemEvent::commit("150.000"));
    openBank(0);
    EXPECT_EQ(show(item::CL_Mch_FreqR, 0), "150.000000");
    openBank(1);
    EXPECT_EQ(t.bank().first, 1);
    EXPECT_EQ(show(item::CL_Mch_FreqR, 1), "440.000000") << "bank 1 moved up by one slot";
    EXPECT_EQ(show(item::CL_Mch_No, 1), "2-  1");
    EXPECT_EQ(show(item::CL_Mch_Atr, 1), "Prio A") << "the priority mark moved with its channel";
    EXPECT_EQ(show(item::CL_Mch_Atr, 0), "-");
    const std::string lists = show(item::CL_Mch_Scan_Zeph, 1);
    EXPECT_EQ(lists.substr(0, 3), "1_3") << "scan lists moved with their channel";
}

TEST_F(Channels, BankSizeGrowsWithBlanksAndShrinksOnlyOverTrailingBlanks) {
    useKind(ModelKind::Lmr);
    sizeBank(0, 10);
    EXPECT_EQ(bankCount(image.bytes(), 0), 10);
    EXPECT_EQ(show(item::CL_Mch_Bank, 128, cell::CT_BankOp), "10");
    // Seven of the ten channels are tuned, and the last three stay blank.
    for (int r = 0; r < 7; ++r)
        tune(r, "151.000");
    EXPECT_EQ(show(item::CL_Mch_UsedCHs, 0, cell::CT_BankOp), "7");
    t.errors();
    // Shrinking to 5 removes only the three trailing blanks and reports NotBlank, so the bank ends
    // at 7, not 5.
    sizeBank(0, 5);
    EXPECT_EQ(t.errors(), t.error("GI_AppMess_ChErr_NotBlank"));
    EXPECT_EQ(bankCount(image.bytes(), 0), 7);
    // Space and backspace stay within what the bank can give and take.
    send(item::CL_Mch_Bank, 0, ItemEvent::key(ev::kBackspace), cell::CT_BankOp);
    EXPECT_EQ(bankCount(image.bytes(), 0), 7);
    send(item::CL_Mch_Bank, 0, ItemEvent::key(ev::kSpace), cell::CT_BankOp);
    EXPECT_EQ(bankCount(image.bytes(), 0), 8);
    t.errors();
    // Asking for 600 reports overflow but leaves the bank grown to what the table allows, so bank
    // 0 has no room left.
    sizeBank(0, 600);
    EXPECT_EQ(t.errors(), t.error(kOverflow));
    EXPECT_LE(banks::channelsInAllBanks(image), kChannelSlots);
    EXPECT_EQ(banks::roomInBank(image, 0), 0);
}

TEST_F(Channels, BankOperationCells) {
    useKind(ModelKind::LmrLtr);
    sizeBank(3, 2);
    send(item::CL_Mch_BankText, 3, ItemEvent::commit("FIRE"), cell::CT_BankOp);
    EXPECT_EQ(show(item::CL_Mch_BankText, 3, cell::CT_BankOp), "FIRE");
    // The repeater cell rests, shown as "---" and grey, until LTR is switched on for bank 3 by
    // choice 1.
    EXPECT_EQ(show(item::CL_Mch_Rpt, 3, cell::CT_BankOp), "---");
    EXPECT_EQ(answer.color, ItemColor::Grey);
    send(item::CL_Mch_LTR, 3, ItemEvent::choice("GI_Sheet_Sel_Misc_OnOff2", 1), cell::CT_BankOp);
    EXPECT_EQ(show(item::CL_Mch_Rpt, 3, cell::CT_BankOp), " 0");
    EXPECT_EQ(show(item::CL_Mch_LTR, 128, cell::CT_BankOp), "----");
    EXPECT_EQ(show(item::CL_Bank_SmarTrunk, 0, cell::CT_Null), "Non");
    // The two blank channels of bank 3 count neither as used nor against what is left.
    EXPECT_EQ(show(item::CL_Bank_UsedTotal, 0, cell::CT_Null), "0");
    EXPECT_EQ(show(item::CL_Bank_UsedLeft, 0, cell::CT_Null), "512");
}

TEST_F(Channels, RepeaterNewRowAddsUpToTwentyInAGroup) {
    useKind(ModelKind::LmrLtr);
    auto openGroup = [&](int g) { t.openGroup(g); };
    openGroup(2);
    const int first = t.group().first;
    // In an empty group the first record is the new row.
    EXPECT_EQ(show(item::CL_Rpt_No, first, cell::CT_Rpt), "New");
    // Keys on other cells of the new row go to the receive frequency first.
    EXPECT_EQ(send(item::CL_Rpt_Nar, first, ItemEvent::key(ev::kSpace), cell::CT_Rpt).jumpItem,
              item::CL_Rpt_FreqR);
    // A digit only opens the editor, and the commit below adds the repeater.
    send(item::CL_Rpt_FreqR, first, ItemEvent::key('4'), cell::CT_Rpt);
    EXPECT_EQ(repeaterGroupCount(image.bytes(), 2), 0) << "an open editor adds nothing";
    send(item::CL_Rpt_FreqR, first, ItemEvent::commit("451.000"), cell::CT_Rpt);
    EXPECT_EQ(repeaterGroupCount(image.bytes(), 2), 1);
    openGroup(2);
    EXPECT_EQ(show(item::CL_Rpt_FreqR, first, cell::CT_Rpt), "451.000000");
    EXPECT_EQ(show(item::CL_Rpt_No, first, cell::CT_Rpt), "  1");
    EXPECT_EQ(show(item::CL_Rpt_RfPo, first, cell::CT_Rpt), "High") << "power bits 0 show as 3";

    // The group is filled to its maximum, so the new row lies at first plus 20 and the key is
    // refused with overflow.
    setRepeaterGroupCount(image.bytes(), 2, banks::kMaxRepeatersInGroup);
    openGroup(2);
    t.errors();
    const cmcEeprom before = image;
    send(item::CL_Rpt_FreqR, t.group().first + 20, ItemEvent::key('4'), cell::CT_Rpt);
    EXPECT_EQ(t.errors(), t.error(kOverflow));
    EXPECT_TRUE(image.equals(before));
}

// Every cell of the channel, bank and repeater sheets of every variant
// answers, with channels in the bank and the new-channel row.
TEST_F(Channels, ChannelAndBankSheetsOfEveryVariantLeaveNothingYet) {
    // Every kind is sized, tuned and walked, and more than 50 item cells must answer in each.
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        useKind(kind);
        sizeBank(0, 2);
        tune(0, "151.625");
        int channelCells = 0;
        auto check = [&](const SheetDescriptor& d) {
            const std::string& key = d.key;
            const HeadlessSheet sheet(key, texts, parser, t.doc.sheet(d, 0).options);
            sheet.forEachCell(handler, [&](int c, int r, const Cell& cell, const ItemAnswer& a) {
                // Cells without a real item carry nothing to check.
                if (cell.item < 0 || cell.item >= kNoItem) return;
                ++channelCells;
                // Fails on any cell whose text holds "*Yet*" or equals "error", naming the sheet,
                // the item and its place.
                EXPECT_EQ(a.text.find("*Yet*"), std::string::npos)
                    << key << " " << itemName(cell.item) << " at " << c << "," << r;
                EXPECT_NE(a.text, "error") << key << " " << itemName(cell.item);
            });
        };
        ModelTree tree(texts, parser, kind, true);
        std::set<std::string> seen;
        tree.forEach([&](const ModelTreeNode& n) {
            const std::string& key = n.sheet.key;
            // The tree can list the same sheet under more than one node, and the set checks each
            // key once.
            if (key.empty() || !seen.insert(key).second) return;
            if (key.find("Mch") != std::string::npos || key.find("Bank") != std::string::npos ||
                key.find("Memory_CH") != std::string::npos)
                check(n.sheet);
        });
        // Only families with LTR groups have a repeater sheet to check.
        if (hasLtrGroups(familyOf(kind))) {
            // A site with one repeater and the row for another.
            send(item::CL_Rpt_FreqR, firstRepeater(image.bytes(), 0), ItemEvent::key('4'),
                 cell::CT_Rpt);
            check(parseSheetDescriptor("GI_Sheet_RptSetWin"));
        }
        EXPECT_GT(channelCells, 50);
    }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// With MSK signalling on, a channel's monitor, selective call, call and PTT
// choices that cannot work are marked, and the bank's check item sees them.
TEST_F(Channels, MskChannelsMarkChoicesTheCheckListSees) {
    // PmrZ is used because its channels carry the MSK and 5-tone cells looked at below.
    useKind(ModelKind::PmrZ);
    sizeBank(0, 1);
    tune(0, "446.000");
    send(item::CL_Mch_Moni, 0, ItemEvent::choice("GI_Sheet_Sel_Mch_Moni", 0));
    show(item::CL_Mch_Moni, 0);
    EXPECT_FALSE(answer.warning()) << "MSK off";
    // With MSK off, the check item shows no mark for bank 0.
    EXPECT_EQ(handler.checkMarks(cell::CT_Mch_Check, item::CL_Check_Mch, 0, 0), 0);
    // Choice 1 turns MSK signalling on, after which the monitor choice made above is marked as a
    // warning.
    send(item::CL_Mch_Msk_Sig, 0, ItemEvent::choice("GI_Sheet_Sel_Misc_OnOff", 1));
    show(item::CL_Mch_Moni, 0);
    EXPECT_TRUE(answer.warning());
    EXPECT_EQ(show(item::CL_Mch_Form_Zeph, 0), "----") << "5-tone cells rest while MSK is on";
    EXPECT_NE(show(item::CL_Mch_Msk_Rpt, 0), "----");
    // Only the warning bit of the check marks is tested, so other bits do not matter here.
    EXPECT_EQ(handler.checkMarks(cell::CT_Mch_Check, item::CL_Check_Mch, 0, 0) & kMarkWarning,
              kMarkWarning);
}

// On the grid: a digit typed into the name of the new-channel row moves the
// cursor to the receive frequency, adds the channel and opens the editor there.
TEST_F(Channels, GridTypingOnTheNewRowAddsTheChannelAtItsFrequency) {
    useKind(ModelKind::Lmr);
    const SheetLayout layout =
        t.doc.buildSheet(parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0"));
    // An empty bank 0 lays out only the caption row and the new row.
    ASSERT_EQ(layout.rowCount(), 2) << "the captions and the new row";
    HandlerItems items(handler);
    SheetView view(layout, items);
    ASSERT_TRUE(view.placeOn(item::CL_Mch_Text, 0));
    // The key starts on the name cell. Each redelivery follows the jump to the next cell until one
    // opens an editor.
    DispatchOutcome out = view.character('4');
    while (out.redeliver != 0 && !out.editor)
        out = view.redeliver(out);
    ASSERT_TRUE(out.editor);
    // The editor ends on the receive frequency of the new row, holding the typed digit.
    EXPECT_EQ(layout.cell(out.editor->cell.col, out.editor->cell.row).item, item::CL_Mch_FreqR);
    EXPECT_EQ(out.editor->text, "4");
    // Still no channel: the commit made through the view is what adds it.
    EXPECT_EQ(bankCount(image.bytes(), 0), 0);
    view.commit(out.editor->cell.col, out.editor->cell.row, "446.000");
    EXPECT_EQ(bankCount(image.bytes(), 0), 1);
}

// What a channel row shows types back into it without changing the image.
TEST_F(Channels, ShownChannelValuesTypeBack) {
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        useKind(kind);
        sizeBank(0, 1);
        tune(0, "151.625");
        const std::string key = std::string("GI_Sheet_Mch_") + kindShortName(kind);
        // The sheet is built from the descriptor of the channel bank sheet of this kind, so its
        // cells use that sheet's options.
        const HeadlessSheet sheet(key, texts, parser,
                                  t.doc.sheet(parseSheetDescriptor("[St_ChBank]" + key)).options);
        const SheetLayout& layout = sheet.layout();
        auto typeBack = [&](bool group) {
            ItemAnswer a;
            for (int r = 0; r < layout.rowCount(); ++r)
                for (int c = 0; c < layout.colCount(); ++c) {
                    const Cell& cell = layout.cell(c, r);
                    // Only selectable first cells of each item are typed into, and the channel
                    // number is left out. Group and conventional cells are run as two separate
                    // passes.
                    if (cell.item < 0 || cell.item >= kNoItem || !cell.selectable() ||
                        cell.index != 0 || cell.item == item::CL_Mch_No ||
                        items::groupCell(cell.item) != group)
                        continue;
                    const CellRef ref = CellRef::in(layout, cell);
                    handler.query(ref, a);
                    const std::string shown = a.text;
                    // Empty or dashed texts are resting cells with no value to type back.
                    if (shown.empty() || shown.find("---") != std::string::npos) continue;
                    const cmcEeprom before = image;
                    const TypedResult typed = typeIntoCell(handler, ref, shown);
                    EXPECT_TRUE(typed.taken)
                        << itemName(cell.item) << " \"" << shown << "\" " << typed.reason;
                    EXPECT_TRUE(image.equals(before))
                        << itemName(cell.item) << " \"" << shown << "\"";
                    // The image is put back, so a cell that did change it cannot sway the cells
                    // after it.
                    image.copyFrom(before);
                }
        };
        typeBack(false);
        if (hasLtrGroups(familyOf(kind))) {
            // The group cells of a channel with a receive group ID.
            send(item::CL_Grp_RxId, 0, ItemEvent::commit("12"));
            send(item::CL_Grp_BlockIdStart, 0, ItemEvent::commit("3"));
            send(item::CL_Grp_BlockIdEnd, 0, ItemEvent::commit("9"));
            typeBack(true);
        }
    }
}

}  // namespace
}  // namespace qx
