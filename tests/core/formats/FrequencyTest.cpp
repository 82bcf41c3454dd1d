/*
 * Tests how typed megahertz text becomes hertz, how values snap to the channel grid, and how
 * frequencies are shown. The FrequencyCell fixture drives the frequency cell through a FieldAccess
 * over a blank image. loadChannel and loadRepeater write both frequencies of one record and store
 * them. type commits text and stores the record only when the format reports a change. show runs
 * the format for display or for a key, so each test can check the record after typing and the
 * text, marks and caret after showing.
 */
#include "formats/Frequency.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "image/Eeprom.h"
#include "image/FixedPlaces.h"

namespace qx {
namespace {

using F = FieldId;

// The expected hertz is what parsing and the grid snap leave, or nothing when the text is refused
// or no grid point is found. For example, "146.521" lands on 146521875 and "146.5213" finds no
// point. Leading zeros and a trailing "MHz" are allowed.
TEST(Frequency, TypedMegahertzSnapToTheChannelGrid) {
    struct Case {
        const char* typed;
        std::optional<std::int64_t> hz;
    } cases[] = {
        {"146.52", 146520000},
        {"146.521", 146521875},  // the last digit gives 1 kHz of tolerance
        {"146.5213", std::nullopt},
        {"146.51875", 146518750},
        {"146.52125", std::nullopt},
        {"146.520000", 146520000},
        {"146.5", 146500000},
        {"146", 146000000},
        {"0146.52", 146520000},
        {"799.9975", 799997500},
        {"800", std::nullopt},  // 799999999 Hz before the snap, which finds nothing
        {"799.999999", std::nullopt},
        {"450.00625", 450006250},
        {"450.0031", 450003125},
        {"1.0000005", std::nullopt},
        {"146.52 MHz", 146520000},
        {"MHz 146,52", std::nullopt},  // 14652 MHz cut to 9 digits: too high
        {"0", std::nullopt},
        {"0.0", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseFrequency(c.typed), c.hz) << c.typed;
}

// snapToGrid keeps a value that is already on the grid and moves some others up: 146521000 becomes
// 146521875 and 146006000 becomes 146006250. For 146521300 and 799999999 it yields nothing.
TEST(Frequency, GridSnap) {
    struct Case {
        std::int64_t hz;
        std::optional<std::int64_t> snapped;
    } cases[] = {
        {146520000, 146520000},    {146521000, 146521875}, {146521300, std::nullopt},
        {146006000, 146006250},    {100000, 100000},       {3125, 3125},
        {799999999, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapToGrid(c.hz), c.snapped) << c.hz;
}

// 900000000 is shown as 799.999950, the top of the stored range, and -5 is shown as zero. All
// three texts carry six decimals.
TEST(Frequency, DisplayClampsToTheStoredRange) {
    std::string s;
    frequencyText(s, 146520000);
    EXPECT_EQ(s, "146.520000");
    frequencyText(s, 900000000);
    EXPECT_EQ(s, "799.999950");
    frequencyText(s, -5);
    EXPECT_EQ(s, "0.000000");
}

class FrequencyCell : public ::testing::Test {
protected:
    // image is declared before fa, and members are built in declaration order, so the byte buffer
    // exists when fa is built from it.
    FrequencyCell() : image(place::kImageSize), fa(image.bytes()) {}

    // Channel 3 is loaded, both frequencies are written and then stored, so each test starts from
    // known values in the image.
    void loadChannel(std::int64_t rx, std::int64_t tx) {
        fa.load(RecordKind::LmrChannel, 3);
        fa.setValue(F::Mch_FreqR, rx);
        fa.setValue(F::Mch_FreqT, tx);
        fa.storeAndReload();
    }
    void loadRepeater(std::int64_t rx, std::int64_t tx) {
        fa.load(RecordKind::Repeater, 7);
        fa.setValue(F::Rpt_FreqR, rx);
        fa.setValue(F::Rpt_FreqT, tx);
        fa.storeAndReload();
    }
    // Storing only on a reported change means a refused or unchanged commit leaves the image as it
    // was.
    bool type(const FrequencyParams& p, const char* text) {
        CellContext ctx;
        ctx.mode = CellMode::Commit;
        ctx.typed = text;
        const bool changed = formatFrequency(ctx, fa, p);
        if (changed) fa.storeAndReload();
        return changed;
    }
    // With no mode set the format only displays or reacts to the key. The default key 0 is used
    // for plain display.
    CellContext show(const FrequencyParams& p, int key = 0) {
        CellContext ctx;
        ctx.key = key;
        formatFrequency(ctx, fa, p);
        return ctx;
    }

    cmcEeprom image;
    FieldAccess fa;
    const FrequencyParams rx = FrequencyParams::channelCell(true);
    const FrequencyParams tx = FrequencyParams::channelCell(false);
};

// While receive equals transmit, typing a receive frequency moves both. Once they differ, transmit
// stays where it is, and typing transmit never touches receive.
TEST_F(FrequencyCell, TransmitFollowsReceiveWhileEqual) {
    loadChannel(146520000, 146520000);
    EXPECT_TRUE(type(rx, "147.0"));
    EXPECT_EQ(fa.value(F::Mch_FreqR), 147000000);
    EXPECT_EQ(fa.value(F::Mch_FreqT), 147000000);

    loadChannel(146520000, 146000000);
    EXPECT_TRUE(type(rx, "147.0"));
    EXPECT_EQ(fa.value(F::Mch_FreqT), 146000000);

    EXPECT_TRUE(type(tx, "147.6"));
    EXPECT_EQ(fa.value(F::Mch_FreqR), 147000000);
    EXPECT_EQ(fa.value(F::Mch_FreqT), 147600000);
}

// Each bad text is typed into both cells, and neither frequency nor the inhibit field may move.
TEST_F(FrequencyCell, RefusedTextLeavesTheRecord) {
    loadChannel(146520000, 146000000);
    for (const char* bad : {"146.5213", "", "abc", "0", "800", "..."}) {
        EXPECT_FALSE(type(rx, bad)) << bad;
        EXPECT_FALSE(type(tx, bad)) << bad;
    }
    EXPECT_EQ(fa.value(F::Mch_FreqR), 146520000);
    EXPECT_EQ(fa.value(F::Mch_FreqT), 146000000);
    EXPECT_EQ(fa.value(F::Mch_Inh), 0);
}

// A receive frequency of 0 marks the channel unused, so the old transmit 155000000 is replaced by
// the typed receive value.
TEST_F(FrequencyCell, UnusedChannelTakesTheReceiveFrequencyForTransmit) {
    loadChannel(0, 155000000);
    ASSERT_FALSE(fa.inUse());
    EXPECT_TRUE(type(rx, "146.52"));
    EXPECT_TRUE(fa.inUse());
    EXPECT_EQ(fa.value(F::Mch_FreqT), 146520000);
}

// A frequency typed while the receive frequency stays 0 inhibits the channel;
// a text that is no frequency changes nothing at all.
TEST_F(FrequencyCell, ChannelWithoutReceiveFrequencyIsInhibited) {
    loadChannel(0, 0);
    CellContext junk;
    junk.mode = CellMode::Commit;
    junk.typed = "junk";
    EXPECT_FALSE(formatFrequency(junk, fa, FrequencyParams::channelCell(true)));
    EXPECT_EQ(junk.verdict, Verdict::Refused);
    EXPECT_EQ(fa.value(F::Mch_Inh), 0);
    // Typing into the transmit cell is what inhibits here. Receive stays 0, so the channel is
    // still not in use.
    EXPECT_TRUE(type(tx, "146.52"));
    EXPECT_EQ(fa.value(F::Mch_Inh), 1);
    EXPECT_FALSE(fa.inUse());
}

// A receive cell that holds no frequency takes its own 0 back, and the
// channel, which keeps no frequency, is inhibited as by any other value.
TEST_F(FrequencyCell, ItsOwnZeroInhibitsAChannelWithoutReceiveFrequency) {
    loadChannel(0, 0);
    EXPECT_TRUE(type(rx, "0"));
    EXPECT_EQ(fa.value(F::Mch_Inh), 1);
    EXPECT_EQ(fa.value(F::Mch_FreqR), 0);
    EXPECT_FALSE(type(rx, "0.000 MHz")) << "inhibited already: nothing changes";

    // With a real receive frequency the same "0" is refused, and the reason comes back in why.
    loadChannel(146520000, 146520000);
    CellContext zero;
    zero.mode = CellMode::Commit;
    zero.typed = "0";
    EXPECT_FALSE(formatFrequency(zero, fa, rx));
    EXPECT_EQ(zero.verdict, Verdict::Refused);
    EXPECT_EQ(zero.why, "0 MHz is no frequency");
}

// Each case starts from an unused repeater. 450 and 469.99375 MHz get a transmit 5 MHz higher, and
// 470 MHz gets one 3 MHz higher. 799 plus 3 MHz is held at 799999950.
TEST_F(FrequencyCell, RepeaterPutIntoUseGetsItsDuplexOffset) {
    const auto rrx = FrequencyParams::repeaterCell(true);
    struct Case {
        const char* typed;
        std::int64_t tx;
    } cases[] = {
        {"450", 455000000},
        {"469.99375", 474993750},
        {"470", 473000000},
        {"799", 799999950},  // clamped
    };
    for (const Case& c : cases) {
        loadRepeater(0, 0);
        EXPECT_TRUE(type(rrx, c.typed)) << c.typed;
        EXPECT_EQ(fa.value(F::Rpt_FreqT), c.tx) << c.typed;
    }
    // In use: the offset is not applied again.
    loadRepeater(450000000, 455000000);
    // The repeater is already in use, so moving receive to 451 MHz keeps transmit at 455000000.
    EXPECT_TRUE(type(rrx, "451"));
    EXPECT_EQ(fa.value(F::Rpt_FreqT), 455000000);
}

// Equal frequencies show the transmit cell as "<-" with kMarkSame. A different transmit shows its
// number with caretLength 10, covering all of "147.000000". With receive at 0, both cells show
// empty text.
TEST_F(FrequencyCell, DisplayAndMarks) {
    loadChannel(146520000, 146520000);
    CellContext c = show(rx);
    EXPECT_EQ(c.text, "146.520000");
    EXPECT_EQ(c.mark, kMarkNormal);
    c = show(tx);
    EXPECT_EQ(c.text, "<-");
    EXPECT_EQ(c.mark, kMarkSame);

    loadChannel(146520000, 147000000);
    c = show(tx);
    EXPECT_EQ(c.text, "147.000000");
    EXPECT_EQ(c.mark, kMarkNormal);
    EXPECT_EQ(c.caretLength, 10);

    loadChannel(0, 147000000);
    EXPECT_EQ(show(rx).text, "");
    EXPECT_EQ(show(tx).text, "");
}

// Enter, Space and Backspace open the editor with the whole number selected. '.' puts the caret
// after "146.", at 4, and a digit replaces the text with the caret after it. In the transmit cell
// '=' opens the editor on the receive number. In the receive cell '=', letters and key 0x7000 open
// nothing.
TEST_F(FrequencyCell, Keys) {
    loadChannel(146520000, 146520000);
    struct Case {
        bool receive;
        int key;
        const char* text;  // editor text; nullptr: no editor
        int caretStart;
        int caretLength;
    } cases[] = {
        {true, kKeyEnter, "146.520000", 0, 10},
        {true, kKeySpace, "146.520000", 0, 10},
        {true, kKeyBackspace, "146.520000", 0, 10},
        {true, '.', "146.520000", 4, 0},
        {true, '4', "4", 1, 0},
        {false, kKeyEnter, "146.520000", 0, 10},  // the number, not "<-"
        {false, '=', "146.520000", 0, 10},
        {true, '=', nullptr, 0, 0},
        {true, 'x', nullptr, 0, 0},
        {true, 0x7000, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        const CellContext ctx = show(c.receive ? rx : tx, c.key);
        EXPECT_EQ(ctx.beginEdit, c.text != nullptr) << c.key;
        if (!c.text) continue;
        EXPECT_EQ(ctx.text, c.text) << c.key;
        EXPECT_EQ(ctx.caretStart, c.caretStart) << c.key;
        EXPECT_EQ(ctx.caretLength, c.caretLength) << c.key;
        EXPECT_EQ(ctx.result(), 2);
    }

    loadChannel(146520000, 147000000);
    EXPECT_EQ(show(tx, '=').text, "146.520000");
    // On an empty channel Enter opens an empty editor, and '.' starts one that holds just the
    // point.
    loadChannel(0, 0);
    const CellContext empty = show(rx, kKeyEnter);
    EXPECT_TRUE(empty.beginEdit);
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(show(rx, '.').text, ".");
}

}  // namespace
}  // namespace qx
