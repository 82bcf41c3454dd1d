/*
 * Checks the numeric and text cell formats one at a time: fixed-point values, timers, minutes and
 * seconds, scaled lengths and padded byte text. It also checks the tables that describe each item
 * and the digit counter used by the parsers. Each test looks up an item's spec in the format
 * tables and then drives display, parsing of typed text and keys through a CellContext made by
 * press or commit. Fixed-point and scaled-length calls are expected to return true exactly when
 * the value changed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "Cells.h"
#include "formats/FixedPoint.h"
#include "formats/FormatTables.h"
#include "formats/MinSec.h"
#include "formats/ScaledLength.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
#include "formats/Timer.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "overlay/Names.h"

namespace qx {
namespace {

using test::commit;
using test::press;

// When the item has no entry, this returns a static empty spec, so a missing table row fails the
// EXPECT and the test goes on instead of dereferencing null.
const FixedPointSpec& fixedSpec(item::Id item) {
    const FixedPointSpec* s = findFixedPoint(item);
    EXPECT_NE(s, nullptr) << itemName(item);
    static const FixedPointSpec none{};
    return s ? *s : none;
}

// Uses the same fallback as fixedSpec, for the timer table.
const TimerSpec& timerSpec(item::Id item) {
    const TimerSpec* s = findTimer(item);
    EXPECT_NE(s, nullptr) << itemName(item);
    static const TimerSpec none{};
    return s ? *s : none;
}

// A message made from a format holds all of it, however long (a file name in
// it was cut at 63 characters once).
TEST(AssignFormat, MakesShortAndLongTextsWhole) {
    std::string out;
    textnum::assignFormat(out, "%3d.%03d", 12, 5);
    EXPECT_EQ(out, " 12.005");
    // A 300-character name makes the output far longer than the format string, so the result must
    // grow to hold all of it.
    const std::string name(300, 'x');
    textnum::assignFormat(out, "Cannot write %s now.", name.c_str());
    EXPECT_EQ(out, "Cannot write " + name + " now.");
}

TEST(FormatTables, EntriesAreUniqueAndConsistent) {
    // One set spans all three tables, so an item listed in two of them fails as a duplicate.
    std::set<int> names;
    for (const auto& s : fixedPointItems()) {
        EXPECT_TRUE(names.insert(s.item).second) << itemName(s.item);
        EXPECT_GE(s.shown, 1) << itemName(s.item);
        EXPECT_LT(fixedPointMinimum(s), fixedPointMaximum(s)) << itemName(s.item);
        EXPECT_GT(s.step, 0) << itemName(s.item);
    }
    for (const auto& s : timerItems()) {
        EXPECT_TRUE(names.insert(s.item).second) << itemName(s.item);
        EXPECT_GT(s.unitsPerSecond, 0) << itemName(s.item);
        EXPECT_LE(s.minimum, s.maximum) << itemName(s.item);
        EXPECT_LE(s.maximum, 255) << itemName(s.item);
        EXPECT_TRUE(s.address == kNoAddress || (s.address >= 0 && s.address < place::kImageSize))
            << itemName(s.item);
    }
    for (const auto& s : minSecItems()) {
        EXPECT_TRUE(names.insert(s.item).second) << itemName(s.item);
        // The unit must divide 60, so that a whole minute is a whole number of units.
        EXPECT_EQ(60 % s.unitSeconds, 0) << itemName(s.item);
        EXPECT_LT(s.minSeconds, s.maxSeconds) << itemName(s.item);
    }
    // One known timer entry must sit at this address in the image.
    EXPECT_EQ(timerSpec(item::CL_Comm_Tot_Timer).address, 0x16D18);
    // CL_Null has no timer entry, so the lookup returns nullptr.
    EXPECT_EQ(findTimer(item::CL_Null), nullptr);
}

// Stored integers are shown with the spec's decimals and left padding. For example, 885 for the
// CTCSS item is 88.5, 255 for TAC is 2.55, and IfFreq's -25000 is -0.0250.
TEST(FixedPoint, Display) {
    struct Case {
        item::Id item;
        std::int64_t value;
        const char* text;
    } cases[] = {
        {item::CL_Maker_IfFreq, -25000, " -0.0250"},
        {item::CL_Maker_IfFreq, 25000, "  0.0250"},
        {item::CL_Maker_IfFreq, -1250000, " -1.2500"},
        {item::CL_Maker_IfFreq, -99975000, "-99.9750"},
        {item::CL_Msk_TimingErr_TAC, 255, "  2.55"},
        {item::CL_Msk_TimingErr_TAC, 5, "  0.05"},
        {item::CL_Msk_Cfg_Dec_BeepRepeatTimer, 60, " 60.000"},
        {item::CL_Exp_UserCtcss, 885, " 88.5"},
        {item::CL_Maker_VcoControl, 7999, "799.9000"},
        {item::CL_2T_NotoneTimer, 30, "  0.300"},
        {item::CL_UTone_Encode, 30000, "3000.0"},
    };
    for (const Case& c : cases) {
        std::string s;
        fixedPointText(s, c.value, fixedSpec(c.item));
        EXPECT_EQ(s, c.text) << itemName(c.item) << " " << c.value;
    }
}

// IfFreq rounds toward zero onto its step, so -0.049 gives -25000, the same as -0.025.
// Out-of-range numbers clamp: "100" becomes 99975000, and TAC "0" rises to its minimum 1. A unit
// suffix must be the spec's own, so CTCSS takes "Hz" but not "s", and a comma is not a decimal
// point.
TEST(FixedPoint, Parsing) {
    struct Case {
        item::Id item;
        const char* typed;
        std::optional<std::int64_t> value;
    } cases[] = {
        {item::CL_Maker_IfFreq, "-0.025", -25000},
        {item::CL_Maker_IfFreq, "-0.049", -25000},  // down to the step, toward zero
        {item::CL_Maker_IfFreq, "0.0124", 0},
        {item::CL_Maker_IfFreq, "100", 99975000},
        {item::CL_Maker_IfFreq, "-100", -99975000},
        {item::CL_Msk_TimingErr_TAC, "0", 1},  // minimum 0.01
        {item::CL_Msk_TimingErr_TAC, "1.005", 101},
        {item::CL_Msk_TimingErr_TAC, "2.555", 255},
        {item::CL_Msk_TimingErr_TAC, "1.5 s", 150},
        {item::CL_2T_NotoneTimer, "0.05", 4},
        {item::CL_Exp_UserCtcss, "88.55", 886},
        {item::CL_Exp_UserCtcss, "12345678901", 3000},
        {item::CL_Msk_Cfg_Dec_BeepRepeatTimer, "-5", std::nullopt},  // holds no negative value
        {item::CL_Exp_UserCtcss, "88.5 Hz", 885},
        {item::CL_Exp_UserCtcss, "88.5 s", std::nullopt},
        {item::CL_Exp_UserCtcss, "8,5", std::nullopt},
        {item::CL_Maker_IfFreq, "-0.025MHz", -25000},
        {item::CL_Msk_Cfg_Dec_BeepRepeatTimer, "", std::nullopt},
        {item::CL_Msk_Cfg_Dec_BeepRepeatTimer, "-", std::nullopt},
        {item::CL_Msk_Cfg_Dec_BeepRepeatTimer, ".", std::nullopt},
        {item::CL_Msk_Cfg_Dec_BeepRepeatTimer, "abc", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseFixedPoint(c.typed, fixedSpec(c.item)), c.value)
            << itemName(c.item) << " " << c.typed;
}

// Space steps up and Backspace steps down, wrapping at the bounds: TAC goes from 255 to 1 and from
// 1 to 255. The CTCSS item opens the editor on Space instead of stepping, and its Backspace does
// nothing. Enter opens the number with the caret at 0, '.' puts the caret after "1.", at 2, and
// '-' or a digit starts a fresh text.
TEST(FixedPoint, KeysSpinWrapOrOpenTheEditor) {
    struct Case {
        item::Id item;
        std::int64_t before;
        int key;
        std::int64_t after;
        const char* editor;  // nullptr: no editor
        int caret;
    } cases[] = {
        {item::CL_Msk_TimingErr_TAC, 255, kKeySpace, 1, nullptr, 0},
        {item::CL_Msk_TimingErr_TAC, 1, kKeyBackspace, 255, nullptr, 0},
        {item::CL_Msk_TimingErr_TAC, 100, kKeySpace, 101, nullptr, 0},
        {item::CL_2T_NotoneTimer, 30, kKeySpace, 2, nullptr, 0},
        {item::CL_2T_NotoneTimer, 2, kKeyBackspace, 30, nullptr, 0},
        {item::CL_Exp_UserCtcss, 885, kKeySpace, 885, "88.5", 0},
        {item::CL_Exp_UserCtcss, 885, kKeyBackspace, 885, nullptr, 0},
        {item::CL_Msk_TimingErr_TAC, 100, kKeyEnter, 100, "1.00", 0},
        {item::CL_Msk_TimingErr_TAC, 100, '.', 100, "1.00", 2},
        {item::CL_Maker_IfFreq, 0, '-', 0, "-", 1},
        {item::CL_Maker_IfFreq, 0, '7', 0, "7", 1},
        {item::CL_Maker_IfFreq, 0, 'x', 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        CellContext ctx = press(c.key);
        std::int64_t v = c.before;
        EXPECT_EQ(formatFixedPoint(ctx, v, fixedSpec(c.item)), c.after != c.before)
            << itemName(c.item);
        EXPECT_EQ(v, c.after) << itemName(c.item) << " " << c.key;
        EXPECT_EQ(ctx.beginEdit, c.editor != nullptr) << itemName(c.item) << " " << c.key;
        if (!c.editor) continue;
        EXPECT_EQ(ctx.text, c.editor);
        EXPECT_EQ(ctx.caretStart, c.caret);
    }
}

TEST(Timer, Display) {
    const TimerSpec tenths{item::CL_Null, kNoAddress, 10, 0, 255, true, 0};
    // tenths and twentieths differ in their boolean. With it set, 0 shows the off word unless a
    // key opens the editor on the number; with it clear, 0 shows as 0.000.
    const TimerSpec twentieths{item::CL_Null, kNoAddress, 20, 0, 100, false, 0};
    const TimerSpec period = timerSpec(item::CL_2T_1st_Period);
    const TimerSpec wholeTrim{item::CL_Null, kNoAddress, 10, 0, 255, false, 4};
    struct Case {
        const TimerSpec& spec;
        std::int64_t value;
        int key;
        const char* text;
    } cases[] = {
        {tenths, 25, 0, "  2.500"},
        {tenths, 0, 0, "Off"},
        {tenths, 0, kKeyEnter, "0.000"},  // the editor opens on the number
        {twentieths, 3, 0, "  0.150"},
        {twentieths, 0, 0, "  0.000"},
        {period, 15, 0, "  1.5"},
        {period, 10, 0, "  1.0"},
        {period, 0, 0, "  0.0"},
        {wholeTrim, 10, 0, "  1"},  // trimming stops after the point
        {wholeTrim, 15, 0, "  1.5"},
        {timerSpec(item::CL_ScanComm_ScanTimer_Fast), 255, 0, "  0.255"},
    };
    for (const Case& c : cases) {
        CellContext ctx = press(c.key);
        std::int64_t v = c.value;
        formatTimer(ctx, v, c.spec, "Off");
        EXPECT_EQ(ctx.text, c.text) << c.value;
    }
}

// Typed seconds are cut down to whole units, not rounded: 2.56 s in tenths is 25, and ack, at 20
// units a second, turns 0.15 s into 3 but 0.149 s into 2. "of" or "off" in any case, alone and
// with spaces around it, means 0. Too large a value clamps, so ack's "5" becomes 20.
TEST(Timer, Parsing) {
    const TimerSpec tenths = timerSpec(item::CL_Digi_Trunk_SU_Grp_Wait);
    const TimerSpec ack = timerSpec(item::CL_Digi_Config_T_ACK_Wait);
    struct Case {
        const TimerSpec& spec;
        const char* typed;
        std::optional<std::int64_t> value;
    } cases[] = {
        {tenths, "2.55", 25},
        {tenths, "2.56", 25},
        {tenths, "OFF", 0},
        {tenths, "of", 0},
        {tenths, "1 oF", std::nullopt},
        {tenths, "xoxf", std::nullopt},
        {tenths, " Off ", 0},
        {tenths, "2.5 s", 25},
        {tenths, "-1", std::nullopt},
        {tenths, "300", 255},
        {tenths, "12.3.4", std::nullopt},
        {tenths, "0.1", 1},
        {tenths, "", std::nullopt},
        {tenths, "o", std::nullopt},
        {tenths, "fo", std::nullopt},
        {tenths, "x", std::nullopt},
        {ack, "0.15", 3},
        {ack, "0.149", 2},
        {ack, "5", 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseTimer(c.typed, c.spec), c.value) << c.typed;
}

// ack wraps from 20 up to 0 and from 0 down to 20. Enter opens "0.150" for 3 units, and 'o' or '.'
// start an editor holding just that character.
TEST(Timer, KeysWrapBetweenTheBounds) {
    const TimerSpec ack = timerSpec(item::CL_Digi_Config_T_ACK_Wait);
    struct Case {
        std::int64_t before;
        int key;
        std::int64_t after;
        const char* editor;
    } cases[] = {
        {20, kKeySpace, 0, nullptr},
        {0, kKeyBackspace, 20, nullptr},
        {5, kKeySpace, 6, nullptr},
        {3, kKeyEnter, 3, "0.150"},
        {3, 'o', 3, "o"},
        {3, '.', 3, "."},
        {3, 'x', 3, nullptr},
    };
    for (const Case& c : cases) {
        CellContext ctx = press(c.key);
        std::int64_t v = c.before;
        formatTimer(ctx, v, ack, "Off");
        EXPECT_EQ(v, c.after) << c.key;
        EXPECT_EQ(ctx.beginEdit, c.editor != nullptr) << c.key;
        if (!c.editor) continue;
        EXPECT_EQ(ctx.text, c.editor);
    }
}

// Ignition counts 30-second units, so "61:00" is 3660 s, or 122 units. "1:15" is 2.5 units and
// rounds up to 3, while "1:14" gives 2. A bare "5" means minutes, which is 10 units. "120:00" and
// "125:0" clamp to 240, and interval's "0:00" rises to its minimum 1.
TEST(MinSec, ParsingRoundsAndClamps) {
    const MinSecSpec& ignition = *findMinSec(item::CL_Exp_IgnitionTimer);
    const MinSecSpec& interval = *findMinSec(item::CL_Msk_Cfg_Gps_IntervalTimer);
    struct Case {
        const MinSecSpec& spec;
        const char* typed;
        std::optional<std::int64_t> value;
    } cases[] = {
        {ignition, "61:00", 122},
        {ignition, "125:0", 240},
        {ignition, "125:00", std::nullopt},
        {ignition, "120:00", 240},
        {ignition, "100:30", 201},
        {ignition, "1200:0", std::nullopt},
        {ignition, "1:15", 3},
        {ignition, "1:14", 2},
        {ignition, ":45", 2},
        {ignition, "5", 10},
        {ignition, "1 min", 2},
        {ignition, "", std::nullopt},
        {ignition, "::", std::nullopt},
        {ignition, "abc", std::nullopt},
        {interval, "0:00", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseMinSec(c.typed, c.spec), c.value) << c.typed;
}

TEST(MinSec, EveryShownValueTypesBack) {
    for (const MinSecSpec& spec : minSecItems()) {
        const int unit = spec.unitSeconds;
        // Every stored value from the minimum to the maximum in units is shown and parsed back, so
        // display and parsing must agree on each one.
        for (std::int64_t v = spec.minSeconds / unit; v <= spec.maxSeconds / unit; ++v) {
            std::string shown;
            minSecText(shown, v, spec);
            EXPECT_EQ(parseMinSec(shown, spec), v) << spec.item << " [" << shown << "]";
        }
    }
}

TEST(MinSec, DisplayAndKeys) {
    const MinSecSpec& interval = *findMinSec(item::CL_Msk_Cfg_Gps_IntervalTimer);
    std::string s;
    // interval also counts 30-second units: 122 shows as 61:00, and 3 shows as " 1:30", padded to
    // the width of the minutes.
    minSecText(s, 122, interval);
    EXPECT_EQ(s, "61:00");
    minSecText(s, 3, interval);
    EXPECT_EQ(s, " 1:30");

    // Backspace from the minimum 1 wraps to the maximum 119, and Space from there returns to 1.
    // Enter opens the editor on "0:30" with no padding, and ':' starts a fresh text.
    std::int64_t v = 1;
    CellContext ctx = press(kKeyBackspace);
    EXPECT_TRUE(formatMinSec(ctx, v, interval));
    EXPECT_EQ(v, 119);
    ctx = press(kKeySpace);
    EXPECT_TRUE(formatMinSec(ctx, v, interval));
    EXPECT_EQ(v, 1);
    ctx = press(kKeyEnter);
    formatMinSec(ctx, v, interval);
    EXPECT_TRUE(ctx.beginEdit);
    EXPECT_EQ(ctx.text, "0:30");
    ctx = press(':');
    formatMinSec(ctx, v, interval);
    EXPECT_EQ(ctx.text, ":");
}

// Long digit runs saturate: the sum must never overflow on the way.
TEST(TextNumbers, CountSaturatesAtItsCap) {
    using textnum::kSaturated;
    struct Case {
        const char* text;
        std::optional<std::int64_t> count;
    } cases[] = {
        {"", 0},
        {"0042", 42},
        {"12a", std::nullopt},
        {"3999999999999999999", 3999999999999999999},
        {"4000000000000000001", kSaturated},
        {"99999999999999999999", kSaturated},
        {"0000000000000000000000000000001", 1},
        {"123456789012345678901234567890123456789", kSaturated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textnum::readCount(c.text), c.count) << c.text;
}

// Byte 100 shows as 1.094, and lengthByte(1094) maps back to 100. Parsing returns thousandths
// clamped to bytes 1 to 255, so "0" gives 10 and "3" gives 2789. "1.0945678" rounds to 1095.
TEST(ScaledLength, DisplayParsingAndSteps) {
    std::string s;
    lengthText(s, 100);
    EXPECT_EQ(s, "  1.094");
    struct Parse {
        const char* typed;
        std::optional<std::int64_t> thousandths;
    } parses[] = {
        {"1.094", 1094},     {"0", 10},          {"3", 2789},         {"-5", std::nullopt},
        {"1.0945678", 1095}, {"", std::nullopt}, {"x", std::nullopt}, {"1.094 s", 1094},
    };
    for (const Parse& p : parses)
        EXPECT_EQ(parseLength(p.typed), p.thousandths) << p.typed;
    EXPECT_EQ(lengthByte(1094), 100);
    EXPECT_EQ(lengthByte(2789), 255);
    EXPECT_EQ(lengthByte(10), 1);

    struct Step {
        std::uint8_t before;
        int key;
        std::uint8_t after;
    } steps[] = {
        {255, kKeySpace, 1},   {0, kKeyBackspace, 255},  {0, kKeySpace, 1},
        {100, kKeySpace, 101}, {100, kKeyBackspace, 99},
    };
    for (const Step& st : steps) {
        std::uint8_t b = st.before;
        CellContext ctx = press(st.key);
        EXPECT_EQ(formatScaledLength(ctx, b), st.after != st.before);
        EXPECT_EQ(b, st.after) << int(st.before) << " " << st.key;
    }
    // Committed junk is refused and returns false, leaving the byte at 7.
    std::uint8_t b = 7;
    CellContext ctx = commit("junk");
    EXPECT_FALSE(formatScaledLength(ctx, b));
    EXPECT_EQ(b, 7);
}

TEST(Text, BytesShowPrintableAndParsePadded) {
    std::array<std::uint8_t, 8> bytes;
    // The buffer holds a control byte and trailing spaces. Display turns the control byte into a
    // space and drops the padding, giving "AB C".
    std::memcpy(bytes.data(),
                "AB\x01"
                "C    ",
                8);
    CellContext ctx;
    EXPECT_FALSE(formatText(ctx, bytes));
    EXPECT_EQ(ctx.text, "AB C");

    // Both commit and typing store the text, cut or padded with spaces to 8 bytes. A tab becomes a
    // space, and each byte outside printable ASCII becomes one space, so a two-byte character
    // takes two places.
    struct Case {
        CellMode mode;
        const char* typed;
        const char* stored;
    } cases[] = {
        {CellMode::Commit, "Hello\tWorld!!", "Hello Wo"},
        {CellMode::Typing, "Hi", "Hi      "},
        {CellMode::Commit, "", "        "},
        {CellMode::Commit, "\xC3\xA9t\xC3\xA9", "  t     "},
    };
    for (const Case& c : cases) {
        ctx = CellContext{};
        ctx.mode = c.mode;
        ctx.typed = c.typed;
        formatText(ctx, bytes);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.stored) << c.typed;
    }
    ctx = CellContext{};
    ctx.mode = CellMode::Commit;
    // "  t" pads out to exactly the bytes stored by the last case, so nothing changes.
    ctx.typed = "  t";
    EXPECT_FALSE(formatText(ctx, bytes));  // the same bytes
}

TEST(Text, FieldOfARecordAndKeys) {
    cmcEeprom image(place::kImageSize);
    FieldAccess fa(image.bytes());
    fa.load(RecordKind::LmrChannel, 0);
    // A width of 12 cuts "Repeater 1 North" to "Repeater 1 N".
    CellContext ctx = commit("Repeater 1 North");
    EXPECT_TRUE(formatText(ctx, fa, FieldId::Mch_Text, 12));
    fa.storeAndReload();
    EXPECT_EQ(fa.text(FieldId::Mch_Text), "Repeater 1 N");

    // Space opens the editor on the current text instead of stepping. A printable key replaces the
    // text and leaves the caret after it.
    ctx = press(kKeySpace);
    formatText(ctx, fa, FieldId::Mch_Text, 12);
    EXPECT_TRUE(ctx.beginEdit);
    EXPECT_EQ(ctx.text, "Repeater 1 N");
    ctx = press('q');
    formatText(ctx, fa, FieldId::Mch_Text, 12);
    EXPECT_EQ(ctx.text, "q");
    EXPECT_EQ(ctx.caretStart, 1);
}

}  // namespace
}  // namespace qx
