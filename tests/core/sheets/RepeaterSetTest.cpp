// The repeater set window's logic on an LTR factory image with the shipped
// overlay: it answers the group query its sheet's cells ask, and Cancel puts
// the image back byte for byte after repeaters were added and edited.
#include "sheets/RepeaterSet.h"

#include <gtest/gtest.h>

#include "comm/EvMan.h"
#include "comm/ManualClock.h"
#include "image/Banks.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "items/ChannelBanks.h"
#include "overlay/GTex.h"
#include "support/FakeScreen.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

constexpr ModelKind kLtrRadio = ModelKind::LmrLtr;

class Repeaters : public ::testing::Test {
protected:
    ItemAnswer& send(int item, int record, const ItemEvent& e) {
        handler.event(CellRef::temporary(cell::CT_Rpt, item, record), e, answer);
        return answer;
    }
    std::string show(int item, int record) {
        handler.query(CellRef::temporary(cell::CT_Rpt, item, record), answer);
        return answer.text;
    }
    RepeaterSet open(int group) { return RepeaterSet(image, texts, screen, &bus, group); }
    // A repeater typed into the new row of the open group.
    void add(const RepeaterSet& set, const char* mhz) {
        const int row = set.range().first + set.range().count;
        send(item::CL_Rpt_FreqR, row, ItemEvent::key('4'));
        send(item::CL_Rpt_FreqR, row, ItemEvent::commit(mhz));
    }

    ManualClock clock;
    TimerHostScope scope{clock};
    cmcEvMan bus;
    test::TestDocument t{kLtrRadio, &bus};
    test::FakeScreen& screen = t.screen;
    cmcGTex& texts = t.texts;
    cmcEeprom& image = t.doc.image();
    ItemHandler& handler = t.doc.cells();
    ItemAnswer answer;
};

TEST_F(Repeaters, TheOpenSetIsTheCurrentGroupAndTitlesIt) {
    EXPECT_TRUE(t.doc.currentGroup().empty()) << "no window, no group";
    {
        RepeaterSet set = open(2);
        EXPECT_EQ(t.doc.currentGroup().number, 2);
        EXPECT_EQ(show(item::CL_Rpt_No, set.range().first), "New");
        EXPECT_EQ(show(item::CL_Rpt_No, set.range().first + 1), "") << "one new row only";
        add(set, "451.125");
        add(set, "452.250");
        EXPECT_EQ(t.doc.currentGroup().count, 2);
        EXPECT_EQ(show(item::CL_Rpt_No, set.range().first + 1), "  2");
        EXPECT_EQ(show(item::CL_Rpt_FreqR, set.range().first + 1), "452.250000");
        EXPECT_EQ(set.sheetTitle("Repeaters"), " Repeaters - Site:  3  (Left CH -   18)");
        EXPECT_EQ(set.areaText(), "Area 0");
        send(item::CL_Rpt_Text, set.range().first, ItemEvent::commit("HILLTOP"));
        EXPECT_EQ(set.siteName(), "HILLTOP");
        // Nothing asked when nothing changed since it opened.
        RepeaterSet again = open(2);
        EXPECT_TRUE(again.cancel());
        EXPECT_TRUE(screen.boxes.empty());
    }
    EXPECT_TRUE(t.doc.currentGroup().empty()) << "closed: the query goes unanswered";
}

// The area bit is bit 7 of the group record's first byte, the one the radio
// reads: the bank sheet sets it, the window and the site sheet show it, and
// the rows below the new row show nothing.
TEST_F(Repeaters, TheAreaBitIsBitSevenOfTheGroupRecord) {
    const int group = 3;
    setBankFlagB(image.bytes(), group, true);
    const std::int32_t byte0 = place::kGroupRecords + place::kGroupRecordBytes * group;
    image.SetByte(byte0, 0x01);  // a bit beside it is not the area bit
    RepeaterSet set = open(group);
    EXPECT_EQ(set.areaText(), "Area 0");
    handler.event(CellRef::temporary(cell::CT_BankOp, item::CL_Mch_AreaBit, group),
                  ItemEvent::choice("GI_Sheet_Sel_Misc_OnOff2", 1), answer);
    EXPECT_EQ(image.GetByte(byte0), 0x81);
    EXPECT_EQ(set.areaText(), "Area 1");
    const int first = set.range().first;
    EXPECT_EQ(show(item::CL_Rpt_AreaBit, first), "Area 1") << "beside the new row";
    EXPECT_EQ(show(item::CL_Rpt_AreaBit, first + 1), "") << "below it";
}

TEST_F(Repeaters, CancelAsksThenRestoresEverythingItsSheetChanged) {
    {
        RepeaterSet set = open(5);
        add(set, "451.125");
        add(set, "452.250");
    }
    packImage(image, kLtrRadio, PackMode::File);
    const cmcEeprom opened = image;

    RepeaterSet set = open(5);
    const int first = set.range().first;
    add(set, "453.500");
    send(item::CL_Rpt_FreqT, first, ItemEvent::commit("456.125"));
    send(item::CL_Rpt_Nar, first + 1, ItemEvent::key(ev::kSpace));
    send(item::CL_Rpt_Text, first, ItemEvent::commit("RIDGE"));
    send(item::CL_Rpt_Atr, first + 1, ItemEvent::choice("GI_Sheet_Sel_Rpt_Atr", 1));
    ASSERT_EQ(repeaterGroupCount(image.bytes(), 5), 3);
    ASSERT_TRUE(set.changed());

    screen.choose("Keep");
    EXPECT_FALSE(set.cancel()) << "Keep in the question keeps the window and the changes";
    EXPECT_EQ(repeaterGroupCount(image.bytes(), 5), 3);
    ASSERT_EQ(screen.questions.size(), 1u);
    EXPECT_EQ(screen.questions[0].icon, MsgIcon::Warning);
    EXPECT_EQ(screen.questions[0].buttons, (std::vector<std::string>{"Discard", "Keep"}));
    EXPECT_EQ(screen.questions[0].buttons[std::size_t(screen.questions[0].defaultButton)], "Keep")
        << "Enter loses no work";
    EXPECT_EQ(screen.questions[0].buttons[std::size_t(screen.questions[0].escapeButton)], "Keep");
    EXPECT_EQ(screen.questions[0].text, texts.message("GI_Mess_Confirm_Repeater"));
    // The question asks what its button does: the changes go.
    EXPECT_NE(screen.questions[0].text.find("Discard the changes"), std::string::npos);

    screen.choose("Discard");
    EXPECT_TRUE(set.cancel());
    EXPECT_TRUE(image.equals(opened)) << "records, counts, name, mark and the packed copy";
    EXPECT_FALSE(set.changed());
    EXPECT_EQ(show(item::CL_Rpt_No, first + 2), "New");
}

// A group full to its twenty, or a radio with no room left, has no room.
TEST_F(Repeaters, RoomLeftFollowsTheLimits) {
    RepeaterSet set = open(0);
    EXPECT_EQ(set.roomLeft(), banks::kMaxRepeatersInGroup);
    setRepeaterGroupCount(image.bytes(), 0, banks::kMaxRepeatersInGroup);
    EXPECT_EQ(set.roomLeft(), 0);
    setRepeaterGroupCount(image.bytes(), 0, 0);
    for (int g = 1; g < kBanks; ++g)
        setRepeaterGroupCount(image.bytes(), g, g == kBanks - 1 ? 30 : 20);  // 2550 in all
    EXPECT_LE(set.roomLeft(), kRepeaterSlots - 2550);
}

}  // namespace
}  // namespace qx
