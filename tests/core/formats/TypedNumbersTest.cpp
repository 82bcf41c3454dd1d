// What a technician types into a number is what the cell takes, or it is
// refused with what is wrong with it: no character is dropped on the way.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Cells.h"
#include "FakeLists.h"
#include "formats/CodeSelection.h"
#include "formats/FixedPoint.h"
#include "formats/FormatTables.h"
#include "formats/Frequency.h"
#include "formats/Identifiers.h"
#include "formats/MinSec.h"
#include "formats/ScaledLength.h"
#include "formats/TextNumbers.h"
#include "formats/Timer.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"

namespace qx {
namespace {

using test::commit;

// readNumber fills why only with a reason of its own. roundScaled to 3 places gives thousandths,
// so "151.625" becomes 151625 and ".5" becomes 500. When the form has a unit, trailing letters
// count as that unit, matched in any case. So "12abc" blames the unit under mhz but blames the
// letter 'a' under the form without a unit.
TEST(TypedNumbers, ReadStrictlyWithTheReasonInTheUsersWords) {
    // The second field permits a sign: "-2.5" reads under signedPlain, while under mhz a minus is
    // refused as a negative value.
    const textnum::NumberForm mhz{"MHz", false};
    const textnum::NumberForm signedPlain{{}, true};
    struct Case {
        const char* typed;
        const textnum::NumberForm& form;
        std::optional<std::int64_t> thousandths;
        const char* why;  // when refused; "" for no reason of its own
    } cases[] = {
        {"151.625", mhz, 151625, ""},
        {" 151.625\t", mhz, 151625, ""},
        {"151.625 MHz", mhz, 151625, ""},
        {"151.625mhz", mhz, 151625, ""},
        {"+151.625", mhz, 151625, ""},
        {".5", mhz, 500, ""},
        {"5.", mhz, 5000, ""},
        {"-2.5", signedPlain, -2500, ""},
        {"15l.625", mhz, std::nullopt, "'l' is not a digit"},
        {"151..625", mhz, std::nullopt, "a second decimal point"},
        {"1.2.3", mhz, std::nullopt, "a second decimal point"},
        {"-151.625", mhz, std::nullopt, "a negative value"},
        {"1,5", mhz, std::nullopt, "',' is not a digit (the decimal point is '.')"},
        {"12abc", mhz, std::nullopt, "the unit is MHz, not 'abc'"},
        {"151.625 kHz", mhz, std::nullopt, "the unit is MHz, not 'kHz'"},
        {"12abc", signedPlain, std::nullopt, "'a' is not a digit"},
        {"151 625", mhz, std::nullopt, "a blank inside the number"},
        {"- 5", signedPlain, std::nullopt, "a blank inside the number"},
        {"1e5", mhz, std::nullopt, "'e' is not a digit"},
        {"15-3", signedPlain, std::nullopt, "'-' is not a digit"},
        {"--5", signedPlain, std::nullopt, "'-' is not a digit"},
        {"0x12", signedPlain, std::nullopt, "'x' is not a digit"},
        {"12\xC2\xB5", signedPlain, std::nullopt, "'\xC2\xB5' is not a digit"},
        {"151.625 MHz MHz", mhz, std::nullopt, "the unit is MHz, not 'MHz MHz'"},
        // Nothing that looks like a number: the form the cell takes says
        // what is wanted.
        {"", mhz, std::nullopt, ""},
        {"banana", mhz, std::nullopt, ""},
        {"MHz", mhz, std::nullopt, ""},
        {".", mhz, std::nullopt, ""},
    };
    // Text with no number in it leaves why empty, so the cell can say which form it wants. Every
    // other refusal has its own reason, and a multi-byte character is quoted whole, never split
    // into bytes.
    for (const Case& c : cases) {
        std::string why;
        const auto d = textnum::readNumber(c.typed, c.form, &why);
        ASSERT_EQ(d.has_value(), c.thousandths.has_value()) << c.typed << ": " << why;
        if (d) {
            EXPECT_EQ(textnum::roundScaled(*d, 3), *c.thousandths) << c.typed;
        }
        // why is compared on success too, so an accepted text must leave no reason behind.
        EXPECT_EQ(why, c.why) << c.typed;
    }
}

// Each number format reads through the one reader: a typo never becomes
// another valid value, the value stays, and the cell says why.
TEST(TypedNumbers, EveryNumberFormatRefusesTheSameTypos) {
    // Each format gets the same typos. The shared value is reset to the format's start and its
    // state is read first. Each refusal must then set Verdict::Refused, give a non-empty reason
    // and leave the state unchanged.
    cmcEeprom image(place::kImageSize);
    FieldAccess fa(image.bytes());
    test::FakeLists lists;
    std::int64_t value = 0;
    std::uint8_t length = 100;
    const TimerSpec& timer = *findTimer(item::CL_Comm_Tot_Timer);
    const FixedPointSpec& ctcss = *findFixedPoint(item::CL_Exp_UserCtcss);
    const MinSecSpec& minSec = *findMinSec(item::CL_Exp_IgnitionTimer);
    struct Format {
        const char* name;
        std::int64_t start;
        std::function<bool(CellContext&)> run;
        std::function<std::int64_t()> state;
    } formats[] = {
        {"frequency", 0,
         [&](CellContext& c) {
             // The record is reloaded on every run, so a refusal is judged against the stored
             // frequency; only a change is stored.
             fa.load(RecordKind::LmrChannel, 0);
             const bool changed = formatFrequency(c, fa, FrequencyParams::channelCell(true));
             if (changed) fa.storeAndReload();
             return changed;
         },
         [&] {
             fa.load(RecordKind::LmrChannel, 0);
             return fa.value(FieldId::Mch_FreqR);
         }},
        {"timer", 12, [&](CellContext& c) { return formatTimer(c, value, timer, "Off"); },
         [&] { return value; }},
        {"fixed point", 885, [&](CellContext& c) { return formatFixedPoint(c, value, ctcss); },
         [&] { return value; }},
        {"tone length", 0, [&](CellContext& c) { return formatScaledLength(c, length); },
         [&] { return std::int64_t{length}; }},
        {"decimal id", 7,
         [&](CellContext& c) {
             return formatDecimalId(c, value, {4, 0, 4095, false, true});
         },
         [&] { return value; }},
        {"minutes and seconds", 4, [&](CellContext& c) { return formatMinSec(c, value, minSec); },
         [&] { return value; }},
        {"code selection", 5,
         [&](CellContext& c) { return formatCodeSelection(c, value, 9, lists); },
         [&] { return value; }},
    };
    // 151625000 Hz is stored first, so a typo taken as a frequency would show up as a different
    // stored value.
    fa.load(RecordKind::LmrChannel, 0);
    fa.setValue(FieldId::Mch_FreqR, 151625000);
    fa.storeAndReload();
    const char* typos[] = {"15l.625", "151..625", "1,5", "12abc", "-5", "1 5", "1e3"};
    for (const Format& f : formats) {
        value = f.start;
        const std::int64_t before = f.state();
        for (const char* typo : typos) {
            CellContext ctx = commit(typo);
            EXPECT_FALSE(f.run(ctx)) << f.name << " " << typo;
            EXPECT_EQ(ctx.verdict, Verdict::Refused) << f.name << " " << typo;
            EXPECT_FALSE(ctx.why.empty()) << f.name << " " << typo;
            EXPECT_EQ(f.state(), before) << f.name << " " << typo;
        }
    }
}

// The upper limit is 799.99995 MHz, and an overlong digit string is refused with that limit too.
// On the grid check, 151.1234 MHz is 151123400 Hz, which is neither a multiple of 2500 (60449.36)
// nor of 3125 (48359.488). Text whose value comes to 0 Hz is no frequency.
TEST(TypedNumbers, AFrequencySaysWhyItIsRefused) {
    struct Case {
        const char* typed;
        const char* why;
    } cases[] = {
        {"999.123", "above 799.99995 MHz"},
        {"851.0125", "above 799.99995 MHz"},
        {"799.99996", "above 799.99995 MHz"},
        {"99999999999999999999999", "above 799.99995 MHz"},
        {"151.1234", "not on the 2.5 / 3.125 kHz grid"},
        {"799.9999", "not on the 2.5 / 3.125 kHz grid"},
        {"0", "0 MHz is no frequency"},
        {"0.0000001", "0 MHz is no frequency"},
        {"-151.625", "a negative value"},
        {"15l.625", "'l' is not a digit"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(parseFrequency(c.typed, &why)) << c.typed;
        EXPECT_EQ(why, c.why) << c.typed;
    }
    // To the hertz, a fraction of one is rounded, or refused where the text
    // must be exact.
    std::string why;
    // Without the exact flag, the 0.4 Hz left over is rounded away. With it, "151.6250000" still
    // reads, so only a non-zero fraction of a hertz is refused, not the number of decimals.
    EXPECT_EQ(readMegahertz("151.6250004"), 151625000);
    EXPECT_FALSE(readMegahertz("151.6250004", &why, true));
    EXPECT_EQ(why, "a fraction of a hertz (more than six decimals)");
    EXPECT_EQ(readMegahertz("151.6250000", nullptr, true), 151625000);
    EXPECT_EQ(readMegahertz("151.123456", nullptr, true), 151123456);
}

// The words a timer shows for 0 type back; other words are no timer.
TEST(TypedNumbers, TheOffWordIsAWholeWord) {
    // The off word is matched without regard to case or surrounding blanks, and "of" also reads as
    // 0. "o", "offset" and a number beside the word are refused.
    const TimerSpec& penalty = *findTimer(item::CL_Comm_Tot_PenaltyTimer);
    for (const char* off : {"off", "OFF", " Off ", "of"})
        EXPECT_EQ(parseTimer(off, penalty), 0) << off;
    for (const char* other : {"xoxf", "offset", "o", "1 off", "off 1"}) {
        std::string why;
        EXPECT_FALSE(parseTimer(other, penalty, nullptr, &why)) << other;
    }
}

}  // namespace
}  // namespace qx
