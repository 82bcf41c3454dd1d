/*
 * Runs every cell format through the same robustness checks. Junk commits must change nothing, a
 * format's own displayed text committed back must be judged unchanged, and random keys, commits
 * and list choices must keep values and carets in bounds. The AllFormats fixture registers each
 * format as a name with three callables: run drives the format on a CellContext, check asserts the
 * value's bounds, and state turns the value into a string for before-and-after comparison.
 * Record-backed formats share one FieldAccess over a blank image, so their run, check and state
 * callables load their record first.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FakeLists.h"
#include "formats/CodeSelection.h"
#include "formats/DigitStrings.h"
#include "formats/DtmfDigits.h"
#include "formats/FiveTone.h"
#include "formats/FixedPoint.h"
#include "formats/Frequency.h"
#include "formats/Identifiers.h"
#include "formats/ListChoice.h"
#include "formats/MemberSet.h"
#include "formats/MinSec.h"
#include "formats/ScaledLength.h"
#include "formats/TextFormat.h"
#include "formats/Timer.h"
#include "formats/Tone.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"

namespace qx {
namespace {

using F = FieldId;

// Every format with its value, and a check of what the value may become.
class AllFormats : public ::testing::Test {
protected:
    // The same item number keys every fake list and the tone parameters, so each format finds its
    // choices.
    static constexpr int kItem = 4;
    static constexpr std::string_view kList = "GI_Sheet_Sel_Robust";

    struct Format {
        std::string name;
        std::function<bool(CellContext&)> run;
        std::function<void()> check;
        // state must capture everything the format can write, or a silent change would go
        // unnoticed by the "changes nothing" checks.
        std::function<std::string()> state;  // for "changes nothing"
    };

    // As in the other fixtures, image is built before fa. ctcss holds the same three tone texts as
    // the first entries of the fake tone list.
    AllFormats() : image(place::kImageSize), fa(image.bytes()), ctcss({"67.0", "69.3", "71.9"}) {
        lists.add(std::string(kList), kItem,
                  {{0, "Off"}, {1, "12.5 kHz"}, {2, "25 kHz"}, {3, "Auto"}});
        lists.add(std::string(kToneList), kItem,
                  {{0, "67.0"},
                   {1, "69.3"},
                   {2, "71.9"},
                   {kToneEntryOff, "OFF"},
                   {kToneEntryDtcs, "DTCS"}});
        lists.add(std::string(kCodeSelectionList), kItem, {{0, "Off"}, {1, "Code"}, {33, "All"}});
        lists.add(std::string(kCodeList), kItem, {{1, "1"}, {2, "2"}, {32, "32"}});
        image.SetByte(0x16CF9, 3);

        // Channel 5 gets equal frequencies, a tone and a name, and five-tone code 3 gets a code,
        // so these formats start from filled records rather than zeros.
        fa.load(RecordKind::LmrChannel, 5);
        fa.setValue(F::Mch_FreqR, 146520000);
        fa.setValue(F::Mch_FreqT, 146520000);
        fa.setTone(F::Mch_CTone_R, {true, false, false, 1, 0});
        fa.setText(F::Mch_Text, "Name");
        fa.storeAndReload();
        fa.load(RecordKind::FiveToneRxCode, 3);
        fa.setValue(F::N5TRx_RxCode, 0x123456FF);
        fa.storeAndReload();

        // The specs and parameters are constructor locals, so the lambdas capture them by copy
        // with [=, this]. Capturing them by reference would leave dangling references once the
        // constructor returns.
        auto fixedSpec = *findFixedPoint(item::CL_Maker_IfFreq);
        auto timerSpec = *findTimer(item::CL_Digi_Trunk_SU_Grp_Wait);
        auto minSecSpec = *findMinSec(item::CL_Msk_Cfg_Gps_IntervalTimer);
        const DecimalIdParams dec{4, 0, 4095, false, true};
        const HexIdParams hex{1, 0xFFFF, 4};

        add(
            "frequency rx",
            [this](CellContext& c) {
                return onRecord(RecordKind::LmrChannel, 5, [&] {
                    return formatFrequency(c, fa, FrequencyParams::channelCell(true));
                });
            },
            [this] { checkFrequencies(); }, [this] { return channelState(); });
        add(
            "frequency tx",
            [this](CellContext& c) {
                return onRecord(RecordKind::LmrChannel, 5, [&] {
                    return formatFrequency(c, fa, FrequencyParams::channelCell(false));
                });
            },
            [this] { checkFrequencies(); }, [this] { return channelState(); });
        add(
            "tone",
            [this](CellContext& c) {
                return onRecord(RecordKind::LmrChannel, 5, [&] {
                    return formatTone(c, fa, ToneParams::channelCell(true, kItem), ctcss, lists);
                });
            },
            [] {}, [this] { return channelState(); });
        add(
            "fixed point",
            [=, this](CellContext& c) { return formatFixedPoint(c, fixed, fixedSpec); },
            [=, this] {
                inRange(fixed, fixedPointMinimum(fixedSpec), fixedPointMaximum(fixedSpec));
            },
            [this] { return text(fixed); });
        add(
            "timer", [=, this](CellContext& c) { return formatTimer(c, timer, timerSpec, "Off"); },
            [=, this] { inRange(timer, timerSpec.minimum, timerSpec.maximum); },
            [this] { return text(timer); });
        add(
            "minutes and seconds",
            [=, this](CellContext& c) { return formatMinSec(c, minSec, minSecSpec); },
            [this] { inRange(minSec, 1, 119); }, [this] { return text(minSec); });
        add(
            "scaled length", [this](CellContext& c) { return formatScaledLength(c, length); },
            [] {}, [this] { return text(length); });
        add(
            "decimal id", [=, this](CellContext& c) { return formatDecimalId(c, decimalId, dec); },
            [this] { inRange(decimalId, 0, 4095); }, [this] { return text(decimalId); });
        add(
            "hex id", [=, this](CellContext& c) { return formatHexId(c, hexId, hex); },
            [this] { inRange(hexId, 1, 0xFFFF); }, [this] { return text(hexId); });
        add(
            "hex word", [this](CellContext& c) { return formatHexWord(c, word, 4, true); },
            [this] { inRange(word, 0, 0xFFFF); }, [this] { return text(word); });
        add(
            "digit code", [this](CellContext& c) { return formatDigitCode(c, code, false); },
            [this] {
                for (auto d : code)
                    EXPECT_LE(d, 9);
            },
            [this] { return std::string(code.begin(), code.end()); });
        add(
            "single digit", [this](CellContext& c) { return formatSingleDigit(c, digit, false); },
            [this] { inRange(digit, 0, 14); }, [this] { return text(digit); });
        add(
            "member set", [this](CellContext& c) { return formatMemberSet(c, members, 4); },
            [this] { EXPECT_EQ(members & 0x0F, 0x05); }, [this] { return text(members); });
        add(
            "list choice",
            [this](CellContext& c) {
                return formatListChoice(c, choice, {kList, kItem, ListMatch::CaptionOrNumber},
                                        lists);
            },
            [this] { inRange(choice, 0, 3); }, [this] { return text(choice); });
        add(
            "code selection",
            [this](CellContext& c) { return formatCodeSelection(c, abc, kItem, lists); },
            [this] { inRange(abc, 0, 33); }, [this] { return text(abc); });
        add(
            "dtmf",
            [this](CellContext& c) {
                return onRecord(RecordKind::DtmfMemory, 1, [&] {
                    return formatDtmf(c, fa, {F::Dtmf_ChNo, F::Dtmf_ChNo_Count, 16});
                });
            },
            [this] {
                fa.load(RecordKind::DtmfMemory, 1);
                inRange(fa.value(F::Dtmf_ChNo_Count), 0, 16);
            },
            [this] {
                fa.load(RecordKind::DtmfMemory, 1);
                return fa.text(F::Dtmf_ChNo) + text(fa.value(F::Dtmf_ChNo_Count));
            });
        add(
            "five tone",
            [this](CellContext& c) {
                return onRecord(RecordKind::FiveToneRxCode, 3, [&] {
                    return formatFiveTone(c, fa, FiveToneParams::receiveCode(6));
                });
            },
            [this] {
                fa.load(RecordKind::FiveToneRxCode, 3);
                EXPECT_LE(fiveToneLength(std::uint32_t(fa.value(F::N5TRx_RxCode))), 6);
            },
            [this] {
                fa.load(RecordKind::FiveToneRxCode, 3);
                return text(fa.value(F::N5TRx_RxCode)) + text(fa.value(F::N5TRx_RxCode_Marks));
            });
    }

    void add(std::string name, std::function<bool(CellContext&)> run, std::function<void()> check,
             std::function<std::string()> state) {
        formats.push_back({std::move(name), std::move(run), std::move(check), std::move(state)});
    }

    // Runs a format on a freshly loaded record and stores what it changed.
    template <typename Body>
    bool onRecord(RecordKind kind, int index, Body body) {
        // fa may still hold a record loaded by another format's state or check, so the record is
        // loaded afresh. Storing only on a change keeps refused or unchanged runs from writing.
        fa.load(kind, index);
        const bool changed = body();
        if (changed) fa.storeAndReload();
        return changed;
    }
    // Dumps every integer and tone of channel 5. Each tone folds its tone and DTCS code into one
    // number, tone + 256 × code.
    std::string channelState() {
        fa.load(RecordKind::LmrChannel, 5);
        std::string s;
        for (auto v : fa.values().ints)
            s += std::to_string(v) + ",";
        for (const auto& t : fa.values().tones)
            s += std::to_string(t.tone + 256 * t.dtcsCode) + ",";
        return s;
    }
    void checkFrequencies() {
        // After any run, both frequencies must lie between 0 and codec::kMaxFrequency.
        fa.load(RecordKind::LmrChannel, 5);
        inRange(fa.value(F::Mch_FreqR), 0, codec::kMaxFrequency);
        inRange(fa.value(F::Mch_FreqT), 0, codec::kMaxFrequency);
    }
    static std::string text(std::int64_t v) { return std::to_string(v); }
    static void inRange(std::int64_t v, std::int64_t lo, std::int64_t hi) {
        EXPECT_GE(v, lo);
        EXPECT_LE(v, hi);
    }

    cmcEeprom image;
    FieldAccess fa;
    CtcssList ctcss;
    test::FakeLists lists;
    std::vector<Format> formats;

    // The starting values satisfy each check, so only a run can break them.
    std::int64_t fixed = 0, timer = 10, minSec = 4, decimalId = 100, hexId = 0x10, word = 0x1234,
                 digit = 5, members = 0x85, choice = 1, abc = 0;
    std::uint8_t length = 50;
    std::array<std::uint8_t, 6> code{1, 2, 3, 4, 5, 6};
};

TEST_F(AllFormats, BadTypedTextChangesNothing) {
    const char* junk[] = {"", "   ", "xyz", "-", ".", ":", "--..::", "\x01\x02", "\xff\xfe", "#"};
    for (Format& f : formats) {
        if (f.name == "dtmf") continue;  // "#" is a DTMF digit
        for (const char* text : junk) {
            // State is taken before every attempt, so each junk text is compared against the value
            // the previous attempt left.
            const std::string before = f.state();
            CellContext ctx;
            ctx.mode = CellMode::Commit;
            ctx.typed = text;
            EXPECT_FALSE(f.run(ctx)) << f.name << " [" << text << "]";
            EXPECT_EQ(f.state(), before) << f.name << " [" << text << "]";
        }
    }
}

// Every format judges what is committed: junk is refused, and its own text
// typed back is taken as unchanged, so that no caller guesses from texts.
TEST_F(AllFormats, CommitsAreJudged) {
    for (Format& f : formats) {
        CellContext junk;
        junk.mode = CellMode::Commit;
        junk.typed = f.name == "text" ? "" : "\x01?";
        if (f.name != "text") {
            // The junk "\x01?" must be refused with a verdict, not merely ignored.
            f.run(junk);
            EXPECT_EQ(junk.verdict, Verdict::Refused) << f.name;
        }
        CellContext shown;
        // A context with no mode and no key only displays, so no verdict may come out of it.
        f.run(shown);
        EXPECT_EQ(shown.verdict, Verdict::None) << f.name << ": nothing was committed";
        const std::string text = shown.text;
        const std::string before = f.state();
        CellContext back;
        back.mode = CellMode::Commit;
        // The displayed text, padding included, is committed back; it must be judged Unchanged and
        // leave the state as it was.
        back.typed = text;
        f.run(back);
        EXPECT_EQ(back.verdict, Verdict::Unchanged) << f.name << " [" << text << "]";
        EXPECT_EQ(f.state(), before) << f.name << " [" << text << "]";
    }
}

TEST_F(AllFormats, RandomInputNeverLeavesTheBounds) {
    // A fixed seed makes every round repeat the same way on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(20240611);
    const std::string alphabet = "0123456789.-:+*#=oOfFgGaAeEzZ iINn\t\x01\x7f\xc3\xa9,x";
    // Key 0 appears three times, so plain display is drawn more often. 0x2500, 0x7000 and 256 are
    // codes above the single-byte range.
    const int keys[] = {0,   0,   0,   kKeyEnter, kKeySpace, kKeyBackspace, '.',    '-',
                        '5', 'o', 'z', '=',       '+',       0x2500,        0x7000, 256};
    for (int round = 0; round < 3000; ++round) {
        Format& f = formats[rng() % formats.size()];
        // Typed text is 0 to 13 characters long, drawn from the alphabet, which mixes digits,
        // separators, letters, control bytes, a comma and a two-byte sequence.
        std::string typed(rng() % 14, ' ');
        for (char& c : typed)
            c = alphabet[rng() % alphabet.size()];
        CellContext ctx;
        // Case 0 commits text, case 1 picks a list choice, and cases 2 and 3 press a key, so about
        // half the rounds are keys.
        switch (rng() % 4) {
            case 0:
                ctx.mode = CellMode::Commit;
                ctx.typed = typed;
                break;
            case 1:
                ctx.choice = true;
                ctx.choiceList = rng() % 2 ? kList : kToneList;
                // rng() % 60 - 3 gives choice values from -3 to 56, including negatives that no
                // list entry holds.
                ctx.choiceValue = static_cast<int>(rng() % 60) - 3;
                break;
            default:
                ctx.key = keys[rng() % std::size(keys)];
        }
        f.run(ctx);
        // check runs after every round, so a value that leaves its bounds is caught in the round
        // that moved it.
        f.check();
        EXPECT_GE(ctx.caretStart, 0) << f.name;
        // The caret and its selection must lie within the text the format left.
        EXPECT_LE(ctx.caretStart + ctx.caretLength, static_cast<int>(ctx.text.size())) << f.name;
    }
}

}  // namespace
}  // namespace qx
