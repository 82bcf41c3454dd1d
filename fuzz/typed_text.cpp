// Typed text, keys and list picks on every value format. Whatever arrives,
// the value stays inside its format's bounds, the caret inside the text, and
// what a cell shows types back to the same value.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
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
#include "image/FieldAccess.h"
#include "image/FieldCodecs.h"
#include "image/FixedPlaces.h"
#include "overlay/Names.h"

namespace {

using namespace qx;
using F = FieldId;

// The item number every selection list answers to: Lists::choices gives an empty span for any
// other item, so every format that reads lists is built with this one.
constexpr int kItem = 4;
// The list behind the "list choice" and "list number" formats; its four entries, 0 to 3, set their
// bounds, and it is also one of the four lists a pick can name.
constexpr std::string_view kList = "GI_Sheet_Sel_Fuzz";

// Selection lists held in memory.
class Lists : public SelectionLists {
public:
    // Each caption pair also becomes a SelectionChoice, so choices() can hand out a span over the
    // stored vector; World's constructor calls this once per list name.
    void add(std::string_view list, std::vector<std::pair<int, std::string>> entries) {
        auto& l = lists_[std::string(list)];
        l.captions = std::move(entries);
        for (const auto& [value, caption] : l.captions)
            l.choices.push_back({value, caption});
    }
    // An unknown list name gives the same empty span as a wrong item, so a pick from such a list
    // finds no choices.
    std::span<const SelectionChoice> choices(std::string_view list, int item) override {
        if (item != kItem) return {};
        const auto it = lists_.find(std::string(list));
        return it == lists_.end() ? std::span<const SelectionChoice>{} : it->second.choices;
    }

private:
    struct List {
        std::vector<std::pair<int, std::string>> captions;
        std::vector<SelectionChoice> choices;
    };
    std::map<std::string, List> lists_;
};

// One format with its value: run it on a context, tell the value as text
// (to see a change), check its bounds.
struct Format {
    std::string name;
    // Runs the format once on the context and returns whether it reported a change; record formats
    // store the field only then.
    std::function<bool(CellContext&)> run;
    // The held value as text: comparing it before and after a run tells whether anything changed,
    // whatever the run itself reported.
    std::function<std::string()> state;
    std::function<bool()> inBounds;
    // Where the format has a parser of its own: whether a shown text parses
    // to the value now held (a refusal is no).
    std::function<bool(std::string_view shown)> parsesBack = nullptr;
    // Sets a value inside the bounds to start from.
    std::function<void()> start = nullptr;
};

std::string str(std::int64_t v) {
    return std::to_string(v);
}

// All formats share one image and one FieldAccess over its bytes, and their lambdas capture this,
// so the World must stay where it was built and be reset before each input.
struct World {
    cmcEeprom image{place::kImageSize};
    FieldAccess fa{image.bytes()};
    // The tone strings given to the tone format, next to the tone list registered in the
    // constructor.
    CtcssList ctcss{{"67.0", "69.3", "71.9", "74.4", "100.0", "250.3"}};
    Lists lists;
    std::vector<Format> formats;
    std::int64_t value = 0;
    std::uint8_t length = 50;
    std::array<std::uint8_t, 6> code{1, 2, 3, 4, 5, 6};
    std::array<std::uint8_t, 16> text{};

    World() {
        lists.add(kList, {{0, "Off"}, {1, "12.5 kHz"}, {2, "25 kHz"}, {3, "Auto"}});
        lists.add(kToneList, {{0, "67.0"},
                              {1, "69.3"},
                              {2, "71.9"},
                              {kToneEntryOff, "OFF"},
                              {kToneEntryDtcs, "DTCS"}});
        lists.add(kCodeSelectionList, {{0, "Off"}, {1, "Code"}, {33, "All"}});
        lists.add(kCodeList, {{1, "1"}, {2, "2"}, {32, "32"}});

        // Each fixed-point item becomes one plain format, bounded by the minimum and maximum its
        // spec yields, and also checked by parsing the shown text with parseFixedPoint.
        for (const FixedPointSpec& s : fixedPointItems()) {
            plain(
                std::string(itemName(s.item)),
                [&s, this](CellContext& c) { return formatFixedPoint(c, value, s); },
                fixedPointMinimum(s), fixedPointMaximum(s));
            formats.back().parsesBack = [&s, this](std::string_view shown) {
                return parseFixedPoint(shown, s) == value;
            };
        }
        for (const TimerSpec& s : timerItems()) {
            plain(
                std::string(itemName(s.item)),
                [&s, this](CellContext& c) { return formatTimer(c, value, s, "Off"); }, s.minimum,
                s.maximum);
            formats.back().parsesBack = [&s, this](std::string_view shown) {
                return parseTimer(shown, s) == value;
            };
        }
        for (const MinSecSpec& s : minSecItems()) {
            // Bounds are in units, not seconds: a spec of 30 to 600 seconds with 10-second units
            // gives 3 to 60.
            plain(
                std::string(itemName(s.item)),
                [&s, this](CellContext& c) { return formatMinSec(c, value, s); },
                s.minSeconds / s.unitSeconds, s.maxSeconds / s.unitSeconds);
            formats.back().parsesBack = [&s, this](std::string_view shown) {
                return parseMinSec(shown, s) == value;
            };
        }
        // The bounds check always passes here; the round trip instead compares the byte that
        // parseLength and lengthByte make of the shown text with the held length.
        add({"scaled length", [this](CellContext& c) { return formatScaledLength(c, length); },
             [this] { return str(length); }, [] { return true; }});
        formats.back().parsesBack = [this](std::string_view shown) {
            const auto t = parseLength(shown);
            return t && lengthByte(*t) == length;
        };
        // The parameter structs are locals of the constructor, so the lambdas capture them by
        // value ([=]) rather than by reference.
        const DecimalIdParams dec{4, 0, 4095, false, true};
        plain(
            "decimal id", [=, this](CellContext& c) { return formatDecimalId(c, value, dec); }, 0,
            4095);
        const HexIdParams hex{1, 0xFFFF, 4};
        plain(
            "hex id", [=, this](CellContext& c) { return formatHexId(c, value, hex); }, 1, 0xFFFF);
        plain(
            "hex word", [this](CellContext& c) { return formatHexWord(c, value, 4, true); }, 0,
            0xFFFF);
        plain(
            "single digit", [this](CellContext& c) { return formatSingleDigit(c, value, true); }, 0,
            15);
        plain(
            "member set", [this](CellContext& c) { return formatMemberSet(c, value, 4); }, 0, 0xFF);
        // This and "list number" use the same list and differ only in the ListMatch mode, so typed
        // captions are tested against typed numbers.
        plain(
            "list choice",
            [this](CellContext& c) {
                return formatListChoice(c, value, {kList, kItem, ListMatch::CaptionOrNumber},
                                        lists);
            },
            0, 3);
        plain(
            "list number",
            [this](CellContext& c) {
                return formatListChoice(c, value, {kList, kItem, ListMatch::Number}, lists);
            },
            0, 3);
        plain(
            "code selection",
            [this](CellContext& c) { return formatCodeSelection(c, value, kItem, lists); }, 0,
            kMaxCode + 1);
        // The state is the six raw code bytes, and in bounds means every digit is 0 to 15.
        add({"digit code", [this](CellContext& c) { return formatDigitCode(c, code, true); },
             [this] { return std::string(code.begin(), code.end()); },
             [this] {
                 for (auto d : code)
                     if (d > 15) return false;
                 return true;
             }});
        // Printable ASCII only, 32 to 126; reset fills the text with spaces so the start already
        // holds.
        add({"text", [this](CellContext& c) { return formatText(c, text); },
             [this] { return std::string(text.begin(), text.end()); },
             [this] {
                 for (auto b : text)
                     if (b < 32 || b > 126) return false;
                 return true;
             }});
        // Receive and transmit cells edit the same channel record, and both bound checks test both
        // frequencies, so a receive edit that spoils the transmit field is caught too.
        for (bool receive : {true, false})
            record(
                "frequency", RecordKind::LmrChannel, 5,
                [receive, this](CellContext& c) {
                    return formatFrequency(c, fa, FrequencyParams::channelCell(receive));
                },
                [this] {
                    return fa.value(F::Mch_FreqR) >= 0 &&
                           fa.value(F::Mch_FreqR) <= codec::kMaxFrequency &&
                           fa.value(F::Mch_FreqT) >= 0 &&
                           fa.value(F::Mch_FreqT) <= codec::kMaxFrequency;
                });
        // No bound of its own: tone cells are held only to the caret, no-change and round-trip
        // checks.
        for (bool receive : {true, false})
            record(
                "tone", RecordKind::LmrChannel, 5,
                [receive, this](CellContext& c) {
                    return formatTone(c, fa, ToneParams::channelCell(receive, kItem), ctcss, lists);
                },
                [] { return true; });
        record(
            "dtmf", RecordKind::DtmfMemory, 1,
            [this](CellContext& c) {
                return formatDtmf(c, fa, {F::Dtmf_ChNo, F::Dtmf_ChNo_Count, 16});
            },
            [this] {
                return fa.value(F::Dtmf_ChNo_Count) >= 0 && fa.value(F::Dtmf_ChNo_Count) <= 16;
            });
        record(
            "five tone", RecordKind::FiveToneRxCode, 3,
            [this](CellContext& c) {
                return formatFiveTone(c, fa, FiveToneParams::receiveCode(6));
            },
            [this] { return fiveToneLength(std::uint32_t(fa.value(F::N5TRx_RxCode))) <= 6; });
    }

    void add(Format f) { formats.push_back(std::move(f)); }

    template <class Run>
    void plain(std::string name, Run run, std::int64_t lo, std::int64_t hi) {
        add({std::move(name), run, [this] { return str(value); },
             [this, lo, hi] { return value >= lo && value <= hi; }});
        // Reset leaves value at 0, which can be below lo ("hex id" has lo 1), so start moves it to
        // lo before the input runs.
        formats.back().start = [this, lo] { value = lo; };
    }

    // A format of a record field: loaded before, stored after a change.
    template <class Run, class Bounds>
    void record(std::string name, RecordKind kind, int index, Run run, Bounds bounds) {
        formats.push_back(
            {std::move(name),
             [=, this](CellContext& c) {
                 // Loading before every run drops any unstored edit a previous use left in the
                 // shared FieldAccess.
                 fa.load(kind, index);
                 const bool changed = run(c);
                 // Stored only on a reported change, so a run that says nothing changed leaves the
                 // image bytes untouched for the state comparison.
                 if (changed) fa.storeAndReload();
                 return changed;
             },
             [=, this] {
                 fa.load(kind, index);
                 std::string s;
                 for (auto v : fa.values().ints)
                     s += str(v) + ",";
                 for (const auto& t : fa.values().tones)
                     s += str(t.tone + 256 * t.dtcsCode + 65536 * (t.on + 2 * t.dtcs)) + ",";
                 for (const auto& t : fa.values().texts)
                     s += t + ",";
                 return s;
             },
             [=, this] {
                 // Reloaded so the bounds test what was stored, not what the run left unstored.
                 fa.load(kind, index);
                 return bounds();
             }});
    }

    // A fresh start for every input: the same values each time.
    void reset() {
        image.fill(0);
        image.SetByte(0x16CF9, 3);
        // Channel 5 starts with a name and equal receive and transmit frequencies, so the
        // frequency and tone formats begin from a filled record.
        fa.load(RecordKind::LmrChannel, 5);
        fa.setValue(F::Mch_FreqR, 146520000);
        fa.setValue(F::Mch_FreqT, 146520000);
        fa.setText(F::Mch_Text, "Name");
        fa.storeAndReload();
        fa.load(RecordKind::FiveToneRxCode, 3);
        fa.setValue(F::N5TRx_RxCode, 0x123456FF);
        fa.storeAndReload();
        value = 0;
        // The scalar values go back to the constructor's starting values, so each input meets the
        // same state whatever the previous one did.
        length = 50;
        code = {1, 2, 3, 4, 5, 6};
        text.fill(' ');
    }
};

// A caret of start 2 and length 2 in "12.5" ends at 4, inside; length 3 would end at 5, past the
// text.
bool caretInside(const CellContext& c) {
    return c.caretStart >= 0 && c.caretLength >= 0 &&
           c.caretStart + c.caretLength <= int(c.text.size());
}

}  // namespace

// Input: the format, what happens (typed text committed or being typed, a
// key, a pick from a list), the key or picked value, then the typed text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fatalIsFinding();
    // Built once per process, as the formats capture its address; reset then gives each input the
    // same start.
    static World world;
    world.reset();
    fuzz::Bytes in(data, size);
    // Bytes past the end read as 0, so an empty input runs format 0 committing an empty text.
    Format& f = world.formats[in.byte() % world.formats.size()];
    if (f.start) f.start();
    const int action = in.byte() % 4;
    // Read high byte first: bytes 0x01 0x05 give 261.
    const int arg = in.word();
    const std::string typed(in.rest());

    // Start from a value the input chose, by typing a key a few times.
    CellContext c;
    if (action == 0) {
        c.mode = CellMode::Commit;
        c.typed = typed;
    } else if (action == 1) {
        c.mode = CellMode::Typing;
        c.typed = typed;
    } else if (action == 2) {
        c.key = arg;
    } else {
        c.choice = true;
        static constexpr std::string_view lists[] = {kList, kToneList, kCodeSelectionList,
                                                     kCodeList};
        // The low two bits pick the list, the rest less 64 the value: 261 picks kToneList with
        // value 65 - 64 = 1.
        c.choiceList = lists[arg % 4];
        c.choiceValue = (arg >> 2) - 64;
    }
    const std::string before = f.state();
    const bool changed = f.run(c);
    FUZZ_CHECK(f.inBounds());
    FUZZ_CHECK(caretInside(c));
    // A run that reports no change must also leave the state text as it was.
    if (!changed) FUZZ_CHECK(f.state() == before);

    // What the cell shows now types back to the same value.
    CellContext show;
    // A context with nothing typed, no key and no pick: the run only fills in the text the cell
    // shows.
    f.run(show);
    FUZZ_CHECK(caretInside(show));
    const std::string shown = show.text;
    const std::string now = f.state();
    CellContext back;
    back.mode = CellMode::Commit;
    back.typed = shown;
    f.run(back);
    // The message names the format and text before the check aborts, as the abort itself says only
    // which property broke.
    if (f.state() != now)
        std::fprintf(stderr, "%s: shown [%s] typed back changes the value\n", f.name.c_str(),
                     shown.c_str());
    FUZZ_CHECK(f.state() == now);
    // Stricter than typing back: the format's own parser must turn the shown text into the held
    // value, and a refusal fails.
    if (f.parsesBack && !f.parsesBack(shown)) {
        std::fprintf(stderr, "%s: shown [%s] does not parse back\n", f.name.c_str(), shown.c_str());
        FUZZ_CHECK(f.parsesBack(shown));
    }
    return 0;
}
