/*
 * Checks how tone settings are read from typed text, written back as text, and edited through a
 * channel's receive and transmit tone cells. parseTone turns text into a CTCSS index or a DTCS
 * code using a CtcssList. formatTone drives one cell through a CellContext in commit, choice or
 * key mode. The ToneCell fixture stores the record only when formatTone reports a change, then
 * reads both tones back.
 */
#include "formats/Tone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeLists.h"
#include "common/Paths.h"
#include "formats/Timer.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "overlay/GTex.h"
#include "support/FatalTrap.h"

namespace qx {
namespace {

using F = FieldId;

// Fifty tone texts at indexes 0 to 49. A CTCSS setting stores the index, so ctcss(2) shows "71.9"
// and ctcss(49) shows "254.1".
const std::vector<std::string> kTones = {
    "67.0",  "69.3",  "71.9",  "74.4",  "77.0",  "79.7",  "82.5",  "85.4",  "88.5",  "91.5",
    "94.8",  "97.4",  "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3",
    "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "159.8", "162.2", "165.5", "167.9",
    "171.3", "173.8", "177.3", "179.9", "183.5", "186.2", "189.9", "192.8", "196.6", "199.5",
    "203.5", "206.5", "210.7", "218.1", "225.7", "229.1", "233.6", "241.8", "250.3", "254.1",
};

// Both helpers set the first field. The second field marks DTCS, the third holds its inverted
// polarity, the fourth a CTCSS index into kTones, and the fifth a DTCS code, given here as octal
// literals. kOff leaves every field zero or false.
ToneSetting ctcss(int tone) {
    return {true, false, false, tone, 0};
}
ToneSetting dtcs(int code, bool inverted) {
    return {true, true, inverted, 0, code};
}
const ToneSetting kOff{};

TEST(Tone, TypedTextIsADtcsCodeOrACtcssTone) {
    const CtcssList list(kTones);
    struct Case {
        const char* typed;
        std::optional<ToneSetting> tone;
    } cases[] = {
        {"754I", dtcs(0754, true)},
        {"754i", dtcs(0754, true)},
        {"754", dtcs(0754, false)},
        {"754N", dtcs(0754, false)},
        {" 023n ", dtcs(023, false)},
        {"758", std::nullopt},  // no octal code, no tone begins with it
        {"7541", std::nullopt},
        {"0754", std::nullopt},
        {"67", ctcss(0)},
        {"67.0", ctcss(0)},
        {"71", ctcss(2)},
        {"100", dtcs(0100, false)},  // three octal digits are always a code
        {"100.", ctcss(12)},
        {"254.1", ctcss(49)},
        {"1", std::nullopt},  // many tones, one character
        {"7", std::nullopt},
        {"25", ctcss(48)},  // several tones, two characters: the first
        {"", std::nullopt},
        {"off", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseTone(c.typed, list), c.tone) << c.typed;
}

// The string is overwritten, not appended to, and the code is padded to three digits. Inverted
// polarity gets a lowercase i and normal polarity an uppercase N.
TEST(Tone, DtcsText) {
    std::string s;
    dtcsText(s, dtcs(0754, true));
    EXPECT_EQ(s, "754i");
    dtcsText(s, dtcs(023, false));
    EXPECT_EQ(s, "023N");
}

class ToneCell : public ::testing::Test {
protected:
    static constexpr int kItem = 7;

    // Entries 0 to 49 mirror kTones, followed by the OFF and DTCS entries, all registered under
    // kItem. That is the same item channelCell is given.
    ToneCell() : image(place::kImageSize), fa(image.bytes()), ctcssList(kTones) {
        std::vector<test::FakeLists::Entry> entries;
        for (int i = 0; i < static_cast<int>(kTones.size()); ++i)
            entries.push_back({i, kTones[static_cast<std::size_t>(i)]});
        entries.push_back({kToneEntryOff, "OFF"});
        entries.push_back({kToneEntryDtcs, "DTCS"});
        lists.add(std::string(kToneList), kItem, entries);
        fa.load(RecordKind::LmrChannel, 0);
    }

    void set(const ToneSetting& rxTone, const ToneSetting& txTone) {
        fa.setTone(F::Mch_CTone_R, rxTone);
        fa.setTone(F::Mch_CTone_T, txTone);
        fa.storeAndReload();
    }
    // The record is stored only on a reported change, so a refused or display-only call leaves it
    // as it was.
    bool run(CellContext& ctx, bool receive) {
        const bool changed =
            formatTone(ctx, fa, ToneParams::channelCell(receive, kItem), ctcssList, lists);
        if (changed) fa.storeAndReload();
        return changed;
    }
    bool type(bool receive, const char* text) {
        CellContext ctx;
        ctx.mode = CellMode::Commit;
        ctx.typed = text;
        return run(ctx, receive);
    }
    bool choose(bool receive, int entry, std::string_view list = kToneList) {
        CellContext ctx;
        ctx.choice = true;
        ctx.choiceList = list;
        ctx.choiceValue = entry;
        return run(ctx, receive);
    }
    // Only a key is set, with no commit or choice, so the returned context shows the text, mark,
    // opened list or edit request the cell left.
    CellContext press(bool receive, int key) {
        CellContext ctx;
        ctx.key = key;
        run(ctx, receive);
        return ctx;
    }
    ToneSetting rx() const { return fa.tone(F::Mch_CTone_R); }
    ToneSetting tx() const { return fa.tone(F::Mch_CTone_T); }

    cmcEeprom image;
    FieldAccess fa;
    CtcssList ctcssList;
    test::FakeLists lists;
};

// While transmit equals receive, a receive change carries transmit along and the transmit cell
// shows "<-". Once the two differ, only receive changes.
TEST_F(ToneCell, TransmitFollowsAnEqualReceiveTone) {
    set(ctcss(3), ctcss(3));
    EXPECT_TRUE(type(true, "754I"));
    EXPECT_EQ(rx(), dtcs(0754, true));
    EXPECT_EQ(tx(), dtcs(0754, true));
    EXPECT_EQ(press(false, 0).text, "<-");

    set(ctcss(3), ctcss(4));
    EXPECT_TRUE(type(true, "100.0"));
    EXPECT_EQ(rx(), ctcss(12));
    EXPECT_EQ(tx(), ctcss(4));
}

// Following goes one way only: clearing transmit never clears receive.
TEST_F(ToneCell, NoToneOnTheTransmitSideLeavesTheReceiveTone) {
    set(ctcss(3), ctcss(3));
    EXPECT_TRUE(choose(false, kToneEntryOff));
    EXPECT_EQ(tx(), kOff);
    EXPECT_EQ(rx(), ctcss(3));
}

TEST_F(ToneCell, Choices) {
    set(dtcs(023, true), kOff);
    EXPECT_TRUE(choose(true, 5));
    EXPECT_EQ(rx(), ctcss(5));
    EXPECT_EQ(tx(), kOff);
    EXPECT_TRUE(choose(true, kToneEntryOff));
    EXPECT_EQ(rx(), kOff);
    // A choice from a list other than the tone list returns false and leaves the receive tone off.
    EXPECT_FALSE(choose(true, 9, "GI_Sheet_Sel_Other"));
    EXPECT_EQ(rx(), kOff);

    // "DTCS" asks for a code in the editor and changes nothing yet.
    set(dtcs(0754, false), kOff);
    CellContext ctx;
    ctx.choice = true;
    ctx.choiceList = kToneList;
    ctx.choiceValue = kToneEntryDtcs;
    // No change is reported, yet beginEdit is set with the current code as text, so the editor
    // opens on "754N".
    EXPECT_FALSE(run(ctx, true));
    EXPECT_TRUE(ctx.beginEdit);
    EXPECT_EQ(ctx.text, "754N");
}

// Transmit shows "<-" with kMarkSame only when it equals an enabled receive tone. Index 200 lies
// past the 50 tones and shows "error".
TEST_F(ToneCell, DisplayAndMarks) {
    struct Case {
        ToneSetting rxTone, txTone;
        bool receive;
        const char* text;
        int mark;
    } cases[] = {
        {dtcs(0754, true), kOff, true, "754i", kMarkNormal},
        {ctcss(2), kOff, true, "71.9", kMarkNormal},
        {kOff, kOff, true, "OFF", kMarkNormal},
        {kOff, kOff, false, "OFF", kMarkNormal},  // equal but off: no "<-"
        {ctcss(2), ctcss(2), false, "<-", kMarkSame},
        {ctcss(2), ctcss(3), false, "74.4", kMarkNormal},
        {ctcss(2), dtcs(2, false), false, "002N", kMarkNormal},
        {ctcss(200), kOff, true, "error", kMarkNormal},
    };
    for (const Case& c : cases) {
        set(c.rxTone, c.txTone);
        const CellContext ctx = press(c.receive, 0);
        EXPECT_EQ(ctx.text, c.text);
        EXPECT_EQ(ctx.mark, c.mark) << c.text;
    }
}

// Space steps forward and backspace back, wrapping through OFF and skipping the DTCS entry. On a
// DTCS code the same keys set and clear the inverted polarity instead.
TEST_F(ToneCell, KeysStepTheListOrTogglePolarity) {
    struct Case {
        ToneSetting before;
        int key;
        ToneSetting after;
    } cases[] = {
        {ctcss(0), kKeySpace, ctcss(1)},
        {ctcss(49), kKeySpace, kOff},
        {kOff, kKeySpace, ctcss(0)},  // past "DTCS"
        {ctcss(0), kKeyBackspace, kOff},
        {dtcs(0754, false), kKeySpace, dtcs(0754, true)},
        {dtcs(0754, true), kKeyBackspace, dtcs(0754, false)},
    };
    for (const Case& c : cases) {
        set(c.before, kOff);
        press(true, c.key);
        EXPECT_EQ(rx(), c.after) << c.key;
    }

    set(ctcss(0), kOff);
    // Enter opens the tone list with result 1, and a digit key starts editing with that digit as
    // the text.
    CellContext ctx = press(true, kKeyEnter);
    EXPECT_EQ(ctx.openList, kToneList);
    EXPECT_EQ(ctx.result(), 1);
    ctx = press(true, '7');
    EXPECT_TRUE(ctx.beginEdit);
    EXPECT_EQ(ctx.text, "7");
}

// Each refused text returns false, and both tones stay at ctcss(3).
TEST_F(ToneCell, RefusedTextChangesNothing) {
    set(ctcss(3), ctcss(3));
    for (const char* bad : {"758", "1", "", "xyz", "99999", "7777", "75I", "of course"})
        EXPECT_FALSE(type(true, bad)) << bad;
    EXPECT_EQ(rx(), ctcss(3));
    EXPECT_EQ(tx(), ctcss(3));
}

// Texts after the index key are split on commas and trimmed until the next line starting with "#".
// The end of the source also ends the list, and a missing key is fatal with exactly this message.
TEST(CtcssList, ReadsTheIndexedTextsUpToTheNextKey) {
    const std::vector<std::string> lines = {
        "#GI_AppItem_Ctcss", "67.0, 69.3", " 71.9 ", "#GI_Next", "88.5", "#End_Of_Ovl",
    };
    cmcGTex texts;
    ASSERT_TRUE(texts.setLineSource(&lines));
    const CtcssList list = CtcssList::load(texts);
    EXPECT_EQ(list.tones(), (std::vector<std::string>{"67.0", "69.3", "71.9"}));
    EXPECT_EQ(list.match("71"), 2);

    const std::vector<std::string> atEnd = {"#GI_AppItem_Ctcss", "67.0"};
    cmcGTex last;
    ASSERT_TRUE(last.setLineSource(&atEnd));
    EXPECT_EQ(CtcssList::load(last).tones().size(), 1u);

    const std::vector<std::string> none = {"#Other", "x", "#End_Of_Ovl"};
    cmcGTex missing;
    ASSERT_TRUE(missing.setLineSource(&none));
    EXPECT_FATAL(CtcssList::load(missing),
                 "GTEX Error !\nThe index 'GI_AppItem_Ctcss' was not found.");
}

// The data file's tone texts match kTones entry for entry.
TEST(CtcssList, TheShippedOverlayCarriesTheStandardTones) {
    cmcGTex texts;
    ASSERT_TRUE(texts.setFileSource(dataFilePath("KT5513B.OVL")));
    const CtcssList list = CtcssList::load(texts);
    EXPECT_EQ(list.tones(), kTones);
    EXPECT_EQ(texts.text(kTimerOffKey), "Off");
}

}  // namespace
}  // namespace qx
