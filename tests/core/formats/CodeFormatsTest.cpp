/*
 * Drives the cell formatters through CellContexts made by commit, press and picked. The formatters
 * cover DTMF and five-tone codes held in an EEPROM image record, hex words, digit arrays, single
 * digits, decimal and hex identifiers, member bit sets, list choices and code selection. A context
 * with no mode asks only for display text. A commit parses the typed text and either stores it or
 * leaves the value untouched. A key press steps the value, toggles members or asks for an editor
 * to begin. The record-based tests load a record into FieldAccess and format it, and they often
 * call storeAndReload so that what they read back is what was written into the image.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Cells.h"
#include "FakeLists.h"
#include "formats/CodeSelection.h"
#include "formats/DigitStrings.h"
#include "formats/DtmfDigits.h"
#include "formats/FiveTone.h"
#include "formats/Identifiers.h"
#include "formats/ListChoice.h"
#include "formats/MemberSet.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"

namespace qx {
namespace {

using test::commit;
using test::picked;
using test::press;

using F = FieldId;

// The fixture holds an image of place::kImageSize bytes and a FieldAccess over those bytes. image
// is declared before fa, so its buffer already exists when fa is built from it.
class RecordCell : public ::testing::Test {
protected:
    RecordCell() : image(place::kImageSize), fa(image.bytes()) {}
    cmcEeprom image;
    FieldAccess fa;
};

using DtmfCell = RecordCell;

TEST_F(DtmfCell, TypedDigitsAreStoredAndShownAgain) {
    // The digits go in the Dtmf_ChNo field and their number in Dtmf_ChNo_Count, with at most 16
    // digits.
    const DtmfParams p{F::Dtmf_ChNo, F::Dtmf_ChNo_Count, 16};
    // Each commit runs on top of the state left by the case before it, so a refused text shows the
    // previous text and count. For example, "abcdef" becomes ABCD*#, with the lowercase letters
    // raised to capitals and e and f stored as * and #.
    struct Case {
        const char* typed;
        bool changed;
        const char* shown;
        int count;
    } cases[] = {
        {"12*#", true, "12*#", 4},
        {"12ef", false, "12*#", 4},   // E and F stand for * and #
        {"1-2-3", false, "12*#", 4},  // no character is dropped: the text is refused
        {" 123 ", true, "123", 3},
        {"abcdef", true, "ABCD*#", 6},
        {"12345678901234567", false, "ABCD*#", 6},  // one digit more than the cell holds
        {"1234567890123456", true, "1234567890123456", 16},
        {"xyz", false, "1234567890123456", 16},
        {"", false, "1234567890123456", 16},
        {"9", true, "9", 1},
    };
    fa.load(RecordKind::DtmfMemory, 0);
    for (const Case& c : cases) {
        CellContext ctx = commit(c.typed);
        EXPECT_EQ(formatDtmf(ctx, fa, p), c.changed) << c.typed;
        // Storing and reloading between the commit and the display makes the shown text come from
        // the stored bytes rather than from the context.
        fa.storeAndReload();
        // A context with no mode and no key only fills in text, which is how the current value is
        // read back.
        CellContext shown;
        formatDtmf(shown, fa, p);
        EXPECT_EQ(shown.text, c.shown) << c.typed;
        EXPECT_EQ(fa.value(F::Dtmf_ChNo_Count), c.count) << c.typed;
    }
    // Digits past the new end are cleared.
    EXPECT_EQ(fa.text(F::Dtmf_ChNo).substr(0, 3), "900");
}

// A count of 200 over 24 stored characters is cut to the maximum of 8 for display, so only the
// first eight digits appear.
TEST_F(DtmfCell, CountIsCutToTheMaximumOnDisplay) {
    fa.load(RecordKind::DtmfMemory, 0);
    fa.setText(F::Dtmf_ChNo, "123456789ABCDEF012345678");
    fa.setValue(F::Dtmf_ChNo_Count, 200);
    CellContext ctx;
    formatDtmf(ctx, fa, {F::Dtmf_ChNo, F::Dtmf_ChNo_Count, 8});
    EXPECT_EQ(ctx.text, "12345678");

    // Enter, Space and every DTMF character, including lowercase d, begin an editor, while g does
    // not. The key checks here pass default parameters.
    for (int key : {kKeyEnter, kKeySpace, int('#'), int('*'), int('d'), int('7')}) {
        CellContext k = press(key);
        formatDtmf(k, fa, {});
        EXPECT_TRUE(k.beginEdit) << key;
    }
    CellContext other = press('g');
    formatDtmf(other, fa, {});
    EXPECT_FALSE(other.beginEdit);
}

using FiveToneCell = RecordCell;

TEST_F(FiveToneCell, ReceiveCodeWithMarksAndRepeatDigit) {
    image.SetByte(0x16CF9, 3);  // the repeat digit
    fa.load(RecordKind::FiveToneRxCode, 1);
    const auto p = FiveToneParams::receiveCode(8);
    // The mark '+' sits at the third position, which is stored as a 0 nibble and sets bit 0x20 of
    // the marks, with bit 0x80 standing for the first position. The unused nibbles are F, which
    // gives 0x1204FFFF.
    CellContext ctx = commit("12+4");
    EXPECT_TRUE(formatFiveTone(ctx, fa, p));
    fa.storeAndReload();
    EXPECT_EQ(ctx.text, "12+4");
    EXPECT_EQ(fa.value(F::N5TRx_RxCode), 0x1204FFFF);
    EXPECT_EQ(fa.value(F::N5TRx_RxCode_Marks), 0x20);

    // Both g and * are shown as * and stored as nibble 3, the value written at 0x16CF9. e is shown
    // as E. With no mark left, the marks go back to 0. This check reads the value without storing
    // and reloading first.
    ctx = commit("1g2*e");
    EXPECT_TRUE(formatFiveTone(ctx, fa, p));
    EXPECT_EQ(ctx.text, "1*2*E");
    EXPECT_EQ(fa.value(F::N5TRx_RxCode), 0x1323EFFF);
    EXPECT_EQ(fa.value(F::N5TRx_RxCode_Marks), 0);
}

// A mark is a receive code's: typed into a transmit code it is refused, not
// dropped.
TEST_F(FiveToneCell, TransmitCodeTakesNoMarks) {
    fa.load(RecordKind::FiveToneTxCode, 0);
    CellContext ctx = commit("124");
    EXPECT_TRUE(formatFiveTone(ctx, fa, FiveToneParams::transmitCode(8)));
    EXPECT_EQ(ctx.text, "124");
    // Digits are packed from the top nibble down and the rest is padded with F, so "124" gives
    // 0x124FFFFF.
    EXPECT_EQ(fa.value(F::N5TTx_TxCode), 0x124FFFFF);
    ctx = commit("12+4");
    // The refusal fills verdict and why and leaves the stored code as it was.
    EXPECT_FALSE(formatFiveTone(ctx, fa, FiveToneParams::transmitCode(8)));
    EXPECT_EQ(ctx.verdict, Verdict::Refused);
    EXPECT_EQ(ctx.why, "'+' is not a 5-tone digit");
    EXPECT_EQ(fa.value(F::N5TTx_TxCode), 0x124FFFFF);
}

TEST_F(FiveToneCell, ShorterMaximumEndsTheWholeCode) {
    fa.load(RecordKind::FiveToneRxCode, 2);
    fa.setValue(F::N5TRx_RxCode, 0x12345678);
    const auto p = FiveToneParams::receiveCode(5);
    CellContext ctx = commit("98765");
    EXPECT_TRUE(formatFiveTone(ctx, fa, p));
    EXPECT_EQ(ctx.text, "98765");
    // A five-digit maximum still rewrites all eight nibbles, so the old 678 of 0x12345678 becomes
    // FFF instead of being kept.
    EXPECT_EQ(fa.value(F::N5TRx_RxCode), 0x98765FFF);

    ctx = commit("987654");
    EXPECT_FALSE(formatFiveTone(ctx, fa, p));
    EXPECT_EQ(ctx.why, "more than 5 digits");
    // Each of these texts is refused, and the stored code remains 0x98765FFF.
    for (const char* bad : {"", "xyz", "F", "###", "98 76", "9876x"}) {
        ctx = commit(bad);
        EXPECT_FALSE(formatFiveTone(ctx, fa, p)) << bad;
    }
    EXPECT_EQ(fa.value(F::N5TRx_RxCode), 0x98765FFF);
}

// The length counts nibbles from the top down to the first F. 0x12F45678 therefore has length 2
// even though digits follow the F.
TEST(FiveTone, LengthStopsAtTheEndDigit) {
    struct Case {
        std::uint32_t code;
        int length;
    } cases[] = {
        {0xFFFFFFFF, 0}, {0x1FFFFFFF, 1}, {0x12FFFFFF, 2}, {0x123FFFFF, 3},
        {0x12F45678, 2}, {0x12345678, 8}, {0x1234567F, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fiveToneLength(c.code), c.length) << std::hex << c.code;
}

TEST(HexWord, TypedDigitsArePaddedAndCut) {
    struct Case {
        bool letters;
        const char* typed;
        std::optional<std::int64_t> value;
    } cases[] = {
        {true, "1f", 0x001F},          {true, " abcd ", 0xABCD},    {true, "12345", std::nullopt},
        {true, "ab-cd", std::nullopt}, {false, "1f", std::nullopt}, {false, "12", 0x0012},
        {true, "", std::nullopt},      {true, "zz", std::nullopt},  {false, "ab", std::nullopt},
    };
    // v starts at 0x7777, so an unchanged value marks a refusal. The width is 4: "1f" is padded to
    // 0x001F and the five digits of "12345" are refused. With letters off, only 0-9 are taken.
    for (const Case& c : cases) {
        std::int64_t v = 0x7777;
        CellContext ctx = commit(c.typed);
        EXPECT_EQ(formatHexWord(ctx, v, 4, c.letters), c.value.has_value()) << c.typed;
        EXPECT_EQ(v, c.value.value_or(0x7777)) << c.typed;
    }
    std::int64_t v = 0x1F;
    CellContext ctx;
    // The display is padded with zeros to the width and uses capitals.
    formatHexWord(ctx, v, 4, true);
    EXPECT_EQ(ctx.text, "001F");
    // Pressing f begins nothing when letters are off. When they are on, the key's character
    // becomes the cell text.
    ctx = press('f');
    formatHexWord(ctx, v, 4, false);
    EXPECT_FALSE(ctx.beginEdit);
    ctx = press('f');
    formatHexWord(ctx, v, 4, true);
    EXPECT_EQ(ctx.text, "f");
}

// Each array element is shown as one character. The commits run in order on the same array, so a
// refused text shows the array as it stood. "1234" is padded on the left to 001234, while seven
// digits or letters with letters off are refused.
TEST(DigitCode, OneDigitPerElement) {
    std::array<std::uint8_t, 6> digits{1, 2, 3, 4, 5, 6};
    CellContext ctx;
    formatDigitCode(ctx, digits, false);
    EXPECT_EQ(ctx.text, "123456");
    struct Case {
        bool letters;
        const char* typed;
        const char* shown;
    } cases[] = {
        {false, "1234", "001234"},  {false, "1234567", "001234"},  {false, "12ab34", "001234"},
        {true, "12ab34", "12AB34"}, {false, "", "12AB34"},         {false, "--", "12AB34"},
        {false, "12 34", "12AB34"}, {false, " 123456 ", "123456"},
    };
    for (const Case& c : cases) {
        ctx = commit(c.typed);
        formatDigitCode(ctx, digits, c.letters);
        EXPECT_EQ(ctx.text, c.shown) << c.typed;
    }
}

TEST(SingleDigit, TypedFirstCharacter) {
    struct Case {
        bool allowF;
        const char* typed;
        std::int64_t value;
    } cases[] = {
        {false, "5", 5}, {false, "c", 12}, {false, "E9", 7}, {false, "F", 7},
        {true, "f", 15}, {false, "x", 7},  {false, "", 7},   {false, " 5 ", 5},
    };
    // A single hex digit is taken after trimming. "E9" has two characters and is refused, and F is
    // taken only when allowF is set. Otherwise v stays at 7.
    for (const Case& c : cases) {
        std::int64_t v = 7;
        CellContext ctx = commit(c.typed);
        formatSingleDigit(ctx, v, c.allowF);
        EXPECT_EQ(v, c.value) << c.typed;
    }
    std::int64_t v = 12;
    CellContext ctx;
    formatSingleDigit(ctx, v, false);
    EXPECT_EQ(ctx.text, "C");
    // 16 does not fit one hex digit, so the display is empty.
    v = 16;
    formatSingleDigit(ctx, v, false);
    EXPECT_EQ(ctx.text, "");
    ctx = press('f');
    formatSingleDigit(ctx, v, false);
    EXPECT_FALSE(ctx.beginEdit);
    ctx = press('f');
    formatSingleDigit(ctx, v, true);
    EXPECT_TRUE(ctx.beginEdit);
}

TEST(DecimalId, TypedValuesOutsideTheBoundsAreRefused) {
    // The bounds are 0 to 4095 and the value is shown padded to 4 places. "12.5" rounds to 13. A
    // value above 4095, or a digit string too long to hold, leaves v at 7.
    const DecimalIdParams p{4, 0, 4095, false, true};
    struct Case {
        const char* typed;
        std::int64_t value;
    } cases[] = {
        {"100", 100}, {"4095", 4095}, {"4096", 7}, {"12.5", 13},
        {"-1", 7},    {"", 7},        {"abc", 7},  {"99999999999999999999999", 7},
    };
    for (const Case& c : cases) {
        std::int64_t v = 7;
        CellContext ctx = commit(c.typed);
        formatDecimalId(ctx, v, p);
        EXPECT_EQ(v, c.value) << c.typed;
    }
    std::int64_t v = 99;
    CellContext ctx;
    formatDecimalId(ctx, v, p);
    EXPECT_EQ(ctx.text, "0099");
    // With the fourth field set to true, the same 99 is shown without padding.
    formatDecimalId(ctx, v, {4, 0, 4095, true, true});
    EXPECT_EQ(ctx.text, "99");
}

// Space steps the value up and Backspace steps it down, so -100 becomes -99. At a bound, wraps
// jumps to the other bound and stays holds. The keys '-', Enter and digits begin an editor and
// leave the value alone.
TEST(DecimalId, KeysWrapOrStay) {
    const DecimalIdParams wraps{0, -120, -80, true, true};
    const DecimalIdParams stays{0, -120, -80, true, false};
    struct Case {
        const DecimalIdParams& p;
        std::int64_t before;
        int key;
        std::int64_t after;
        bool editor;
    } cases[] = {
        {wraps, -80, kKeySpace, -120, false}, {wraps, -120, kKeyBackspace, -80, false},
        {stays, -80, kKeySpace, -80, false},  {stays, -120, kKeyBackspace, -120, false},
        {wraps, -100, kKeySpace, -99, false}, {wraps, -100, '-', -100, true},
        {wraps, -100, kKeyEnter, -100, true}, {wraps, -100, '4', -100, true},
    };
    for (const Case& c : cases) {
        std::int64_t v = c.before;
        CellContext ctx = press(c.key);
        formatDecimalId(ctx, v, c.p);
        EXPECT_EQ(v, c.after) << c.before << " " << c.key;
        EXPECT_EQ(ctx.beginEdit, c.editor) << c.key;
    }
    std::int64_t v = 5;
    CellContext ctx = press('-');
    formatDecimalId(ctx, v, {4, 0, 4095, false, true});
    EXPECT_FALSE(ctx.beginEdit);  // no negative values to start
}

// The bounds are 1 to 0xFFFF over four places. Five or six digits give the upper bound 0xFFFF, "0"
// gives the lower bound 1, and text with a space, no digits or a 0x prefix leaves 7.
TEST(HexId, TypedTextMustBeAllHexDigits) {
    const HexIdParams p{1, 0xFFFF, 4};
    struct Case {
        const char* typed;
        std::int64_t value;
    } cases[] = {
        {"1a2b", 0x1A2B}, {" 1a ", 0x1A}, {"12345", 0xFFFF}, {"123456", 0xFFFF}, {"0", 1},
        {"12 34", 7},     {"", 7},        {"xyz", 7},        {"0x12", 7},
    };
    for (const Case& c : cases) {
        std::int64_t v = 7;
        CellContext ctx = commit(c.typed);
        formatHexId(ctx, v, p);
        EXPECT_EQ(v, c.value) << c.typed;
    }
    std::int64_t v = 0x1A;
    CellContext ctx;
    formatHexId(ctx, v, p);
    EXPECT_EQ(ctx.text, "001A");
}

// Each member is one character, with _ when it is absent. The return is true exactly when the
// value changes. Space clears every member if any is set and otherwise sets them all. Backspace
// flips them all. A digit or letter toggles one member. Bits outside the members are kept: with 4
// members only bits 7-4 count, so Backspace on 0x0F gives 0xFF, and with 11 members Space on
// 0xF801 leaves 0xF800.
TEST(MemberSet, DisplayAndKeys) {
    struct Case {
        int members;
        std::int64_t before;
        int key;
        std::int64_t after;
        const char* shown;
    } cases[] = {
        {8, 0xA0, 0, 0xA0, "1_3_____\n"},
        {8, 0xA0, kKeySpace, 0x00, "________\n"},
        {8, 0x00, kKeySpace, 0xFF, "12345678\n"},
        {8, 0xA0, kKeyBackspace, 0x5F, "_2_45678\n"},
        {8, 0xA0, '3', 0x80, "1_______\n"},
        {4, 0x0F, 0, 0x0F, "____\n"},  // bits 3-0 are not members
        {4, 0x0F, kKeySpace, 0xFF, "1234\n"},
        {4, 0xFF, kKeySpace, 0x0F, "____\n"},
        {4, 0x0F, '7', 0x0F, "____\n"},  // no member 7
        {4, 0x0F, kKeyBackspace, 0xFF, "1234\n"},
        {11, 0x401, 0, 0x401, "1_________Z\n"},
        {11, 0x401, '0', 0x403, "1________0Z\n"},
        {11, 0x401, 'z', 0x400, "1__________\n"},
        {11, 0xF801, kKeySpace, 0xF800, "___________\n"},
        {10, 0, 'Z', 0, "__________\n"},
    };
    for (const Case& c : cases) {
        std::int64_t v = c.before;
        CellContext ctx = press(c.key);
        EXPECT_EQ(formatMemberSet(ctx, v, c.members), c.after != c.before);
        EXPECT_EQ(v, c.after) << c.members << " " << c.key;
        EXPECT_EQ(ctx.text, c.shown) << c.members << " " << c.key;
    }
    std::int64_t v = 0;
    // Enter asks for the bit-field window, and result() then reads 1.
    CellContext ctx = press(kKeyEnter);
    formatMemberSet(ctx, v, 8);
    EXPECT_TRUE(ctx.openBitField);
    EXPECT_EQ(ctx.result(), 1);
}

// All three fake lists hang on item 9: a test list of four captions, the code-selection list (Off,
// Code... and All as 33), and the code list 1 to 32.
class ListCell : public ::testing::Test {
protected:
    static constexpr int kItem = 9;
    static constexpr std::string_view kList = "GI_Sheet_Sel_Test";

    ListCell() {
        lists.add(std::string(kList), kItem,
                  {{0, "Off"}, {1, "12.5 kHz"}, {2, "25 kHz"}, {3, "Auto"}});
        lists.add(std::string(kCodeSelectionList), kItem,
                  {{0, "Off"}, {1, "Code..."}, {33, "All"}});
        std::vector<test::FakeLists::Entry> codes;
        for (int c = 1; c <= 32; ++c)
            codes.push_back({c, std::to_string(c)});
        lists.add(std::string(kCodeList), kItem, codes);
    }

    test::FakeLists lists;
};

// Caption matching ignores case and the surrounding spaces and takes a prefix, so "a" picks Auto
// and "2" picks 25 kHz. Under Number, "24" picks 25 kHz and "13" picks 12.5 kHz. "a" is refused
// under CaptionOrNumber while "au" is taken.
TEST_F(ListCell, TypedTextByMatchType) {
    struct Case {
        ListMatch match;
        const char* typed;
        std::optional<int> value;
    } cases[] = {
        {ListMatch::Number, "of", 0},
        {ListMatch::Number, "24", 2},
        {ListMatch::Number, "13", 1},
        {ListMatch::Number, "-100", 0},
        {ListMatch::Number, "on", std::nullopt},
        {ListMatch::Number, "x", std::nullopt},
        {ListMatch::Caption, "a", 3},
        {ListMatch::Caption, "2", 2},
        {ListMatch::Caption, " 12.5 K ", 1},
        {ListMatch::Caption, "z", std::nullopt},
        {ListMatch::Caption, "", std::nullopt},
        {ListMatch::CaptionOrNumber, "a", std::nullopt},
        {ListMatch::CaptionOrNumber, "au", 3},
        {ListMatch::CaptionOrNumber, "24", 2},
        {ListMatch::CaptionOrNumber, "12", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchChoice(c.typed, lists.choices(kList, kItem), c.match), c.value) << c.typed;
}

TEST_F(ListCell, ChoicesKeysAndDisplay) {
    const ListChoiceParams number{kList, kItem, ListMatch::Number};
    const ListChoiceParams caption{kList, kItem, ListMatch::Caption};
    std::int64_t v = 2;
    CellContext ctx;
    formatListChoice(ctx, v, number, lists);
    EXPECT_EQ(ctx.text, "25 kHz");

    ctx = picked(kList, 3);
    EXPECT_TRUE(formatListChoice(ctx, v, number, lists));
    EXPECT_EQ(v, 3);
    // A pick from another list is refused.
    ctx = picked("GI_Sheet_Sel_Else", 1);
    EXPECT_FALSE(formatListChoice(ctx, v, number, lists));

    // Space from the last value, 3, wraps to 0, and Backspace from 0 wraps back to 3.
    ctx = press(kKeySpace);
    formatListChoice(ctx, v, number, lists);
    EXPECT_EQ(v, 0);
    ctx = press(kKeyBackspace);
    formatListChoice(ctx, v, number, lists);
    EXPECT_EQ(v, 3);
    ctx = press(kKeyEnter);
    formatListChoice(ctx, v, number, lists);
    EXPECT_EQ(ctx.openList, kList);

    // Under Number a digit begins an editor limited to kListEditLimit and x begins nothing. Under
    // Caption x begins an editor with limit 0.
    ctx = press('5');
    formatListChoice(ctx, v, number, lists);
    EXPECT_TRUE(ctx.beginEdit);
    EXPECT_EQ(ctx.editLimit, kListEditLimit);
    ctx = press('x');
    formatListChoice(ctx, v, number, lists);
    EXPECT_FALSE(ctx.beginEdit);
    ctx = press('x');
    formatListChoice(ctx, v, caption, lists);
    EXPECT_TRUE(ctx.beginEdit);
    EXPECT_EQ(ctx.editLimit, 0);

    // 7 has no choice, so the display shows "error".
    v = 7;
    ctx = CellContext{};
    formatListChoice(ctx, v, number, lists);
    EXPECT_EQ(ctx.text, "error");
}

TEST_F(ListCell, CodeSelection) {
    struct Typed {
        const char* typed;
        std::int64_t value;
    } typed[] = {
        {"of", 0}, {"OFF", 0}, {"40", 32},  {"-3", 5},  {"12", 12},
        {"x", 5},  {"", 5},    {"All", 33}, {"12x", 5}, {"offset", 5},
    };
    // From a start of 5: "of" and "OFF" give 0, "40" gives the highest code 32, "All" gives 33,
    // and "12" gives 12. "-3", "12x" and "offset" are refused whole, leaving 5.
    for (const Typed& t : typed) {
        std::int64_t v = 5;
        CellContext ctx = commit(t.typed);
        formatCodeSelection(ctx, v, kItem, lists);
        EXPECT_EQ(v, t.value) << t.typed;
    }

    struct Step {
        std::int64_t before;
        int key;
        std::int64_t after;
    } steps[] = {
        {0, kKeySpace, 33},     {33, kKeySpace, 0}, {0, kKeyBackspace, 33},
        {33, kKeyBackspace, 0}, {5, kKeySpace, 0},
    };
    // Space and Backspace move only between Off and All and skip the Code... entry. A code such as
    // 5 steps to Off.
    for (const Step& s : steps) {
        std::int64_t v = s.before;
        CellContext ctx = press(s.key);
        formatCodeSelection(ctx, v, kItem, lists);
        EXPECT_EQ(v, s.after) << s.before << " " << s.key;
    }

    std::int64_t v = 0;
    CellContext ctx;
    formatCodeSelection(ctx, v, kItem, lists);
    EXPECT_EQ(ctx.text, "Off");
    v = 17;
    formatCodeSelection(ctx, v, kItem, lists);
    EXPECT_EQ(ctx.text, "17");

    // Picking Code... changes nothing, returns false and asks for the code list. Picking a code
    // there then stores it.
    ctx = picked(kCodeSelectionList, kCodeEntryCodes);
    EXPECT_FALSE(formatCodeSelection(ctx, v, kItem, lists));
    EXPECT_EQ(ctx.openList, kCodeList);
    ctx = picked(kCodeList, 9);
    EXPECT_TRUE(formatCodeSelection(ctx, v, kItem, lists));
    EXPECT_EQ(v, 9);
    ctx = picked(kCodeSelectionList, 33);
    EXPECT_TRUE(formatCodeSelection(ctx, v, kItem, lists));
    EXPECT_EQ(ctx.text, "All");
    ctx = press(kKeyEnter);
    formatCodeSelection(ctx, v, kItem, lists);
    EXPECT_EQ(ctx.openList, kCodeSelectionList);
}

}  // namespace
}  // namespace qx
