// Showing a value is the per-cell path of every sheet redraw: it must not touch
// the heap except for an output text too long for the string's own buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "formats/CodeSelection.h"
#include "formats/DigitStrings.h"
#include "formats/DtmfDigits.h"
#include "formats/FiveTone.h"
#include "formats/FixedPoint.h"
#include "formats/FormatTables.h"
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

#include "AllocationCounter.h"

namespace qx {
namespace {

// Selection lists that answer without allocating, as the layout engine must.
class Lists : public SelectionLists {
public:
    // Builds all three lists once, up front, so that choices() only returns spans into vectors
    // this object already owns. The fifty tone entries share one label, and the Off and DTCS
    // markers come after them.
    Lists() {
        for (int i = 0; i < 50; ++i)
            tones_.push_back({i, "146.2"});
        tones_.push_back({kToneEntryOff, "OFF"});
        tones_.push_back({kToneEntryDtcs, "DTCS"});
        misc_ = {{0, "Off"}, {1, "12.5 kHz"}, {2, "25 kHz"}, {3, "Auto"}};
        abc_ = {{0, "Off"}, {1, "Code"}, {33, "All"}};
    }
    // Returns the tone list or the code-selection list when the name matches. Any other name falls
    // back to the four-entry list, including the "GI_Sheet_Sel_Misc" name that BM_ListChoice asks
    // for. The int argument is ignored. The span stays valid only as long as this object lives.
    std::span<const SelectionChoice> choices(std::string_view list, int) override {
        if (list == kToneList) return tones_;
        if (list == kCodeSelectionList) return abc_;
        return misc_;
    }

private:
    std::vector<SelectionChoice> tones_, misc_, abc_;
};

// Holds one image shared by every benchmark. Channel record 0, DTMF memory 0 and five-tone receive
// code 1 are set through their own field accessors, and 24 raw bytes are written straight into the
// image.
struct World {
    World()
        : image(place::kImageSize),
          channel(image.bytes()),
          dtmf(image.bytes()),
          fiveTone(image.bytes()),
          ctcss({"67.0", "69.3"}) {
        channel.load(RecordKind::LmrChannel, 0);
        channel.setValue(FieldId::Mch_FreqR, 146520000);
        // Transmit equals receive here, which is the case BM_FrequencyTransmitSame shows; 0754 on
        // the next line is an octal literal.
        channel.setValue(FieldId::Mch_FreqT, 146520000);
        channel.setTone(FieldId::Mch_CTone_R, {true, true, true, 0, 0754});
        channel.setTone(FieldId::Mch_CTone_T, {true, false, false, 23, 0});
        channel.setText(FieldId::Mch_Text, "Harbour Ops");
        channel.storeAndReload();
        dtmf.load(RecordKind::DtmfMemory, 0);
        // Only 16 of the 24 characters written are declared by the count that follows.
        dtmf.setText(FieldId::Dtmf_ChNo, "0123456789ABCDEF01234567");
        dtmf.setValue(FieldId::Dtmf_ChNo_Count, 16);
        dtmf.storeAndReload();
        fiveTone.load(RecordKind::FiveToneRxCode, 1);
        fiveTone.setValue(FieldId::N5TRx_RxCode, 0x1204FFFF);
        fiveTone.setValue(FieldId::N5TRx_RxCode_Marks, 0x20);
        fiveTone.storeAndReload();
        // Writes 'A' to 'X' into the 24 bytes at 0x17FF0, the span BM_TextImage24 reads.
        for (int i = 0; i < 24; ++i)
            image.SetByte(0x17FF0 + i, static_cast<std::uint8_t>('A' + i));
    }
    cmcEeprom image;
    FieldAccess channel, dtmf, fiveTone;
    CtcssList ctcss;
    Lists lists;
};

// Built on the first call, which happens in display's warm-up call before the allocation count is
// read, so World's own setup is never counted.
World& world() {
    static World w;
    return w;
}

// Argument 0: a fresh cell context per call, as a grid that builds one per
// cell; 1: one context reused, whose text keeps its capacity.
template <typename Show>
void display(benchmark::State& state, Show show) {
    // Argument 0 makes a fresh CellContext every iteration; argument 1 reuses one.
    const bool reuse = state.range(0) == 1;
    CellContext kept;
    show(kept);  // the first call may size the reused text
    std::size_t length = 0;
    // Taken after the warm-up, so only allocations made inside the timed loop are counted.
    const std::size_t before = gAllocations;
    for (auto _ : state) {
        if (reuse) {
            show(kept);
            benchmark::DoNotOptimize(kept.text.data());
        } else {
            CellContext ctx;
            show(ctx);
            // Saved here because ctx is destroyed at the end of each iteration.
            length = ctx.text.size();
            benchmark::DoNotOptimize(ctx.text.data());
        }
    }
    const double calls = static_cast<double>(state.iterations());
    // Divides the allocations made during the loop by the number of iterations; for example, 2000
    // allocations over 1000 iterations reports 2.0.
    state.counters["allocs/call"] = static_cast<double>(gAllocations - before) / calls;
    // Reports the length of the last text shown, so a nonzero allocs/call can be compared with how
    // long the output was.
    state.counters["text_len"] = static_cast<double>(reuse ? kept.text.size() : length);
}

void BM_FrequencyReceive(benchmark::State& s) {
    display(s, [](CellContext& c) {
        formatFrequency(c, world().channel, FrequencyParams::channelCell(true));
    });
}
void BM_FrequencyTransmitSame(benchmark::State& s) {
    display(s, [](CellContext& c) {
        formatFrequency(c, world().channel, FrequencyParams::channelCell(false));
    });
}
void BM_FixedPoint(benchmark::State& s) {
    // Dereferenced without a check, so the item must be present in the fixed-point table.
    const FixedPointSpec spec = *findFixedPoint(item::CL_Maker_IfFreq);
    display(s, [&](CellContext& c) {
        std::int64_t v = -25000;
        formatFixedPoint(c, v, spec);
    });
}
// Passes 0 with the "Off" text, while BM_TimerTrimmed passes 15 with the same text.
void BM_TimerOff(benchmark::State& s) {
    const TimerSpec spec = *findTimer(item::CL_Comm_Tot_PenaltyTimer);
    display(s, [&](CellContext& c) {
        std::int64_t v = 0;
        formatTimer(c, v, spec, "Off");
    });
}
void BM_TimerTrimmed(benchmark::State& s) {
    const TimerSpec spec = *findTimer(item::CL_2T_1st_Period);
    display(s, [&](CellContext& c) {
        std::int64_t v = 15;
        formatTimer(c, v, spec, "Off");
    });
}
void BM_MinSec(benchmark::State& s) {
    const MinSecSpec spec = *findMinSec(item::CL_Exp_IgnitionTimer);
    display(s, [&](CellContext& c) {
        std::int64_t v = 122;
        formatMinSec(c, v, spec);
    });
}
void BM_ScaledLength(benchmark::State& s) {
    display(s, [](CellContext& c) {
        std::uint8_t b = 100;
        formatScaledLength(c, b);
    });
}
void BM_TextField12(benchmark::State& s) {
    display(s, [](CellContext& c) { formatText(c, world().channel, FieldId::Mch_Text, 12); });
}
void BM_TextImage24(benchmark::State& s) {
    display(s, [](CellContext& c) {
        // Reads the bytes straight from the image rather than through a field accessor.
        formatText(c, std::span<std::uint8_t>(world().image.bytes() + 0x17FF0, 24));
    });
}
void BM_ToneDtcs(benchmark::State& s) {
    display(s, [](CellContext& c) {
        World& w = world();
        // Both tone benchmarks read the same channel; only the first argument of channelCell
        // differs between them.
        formatTone(c, w.channel, ToneParams::channelCell(true, 1), w.ctcss, w.lists);
    });
}
void BM_ToneCtcss(benchmark::State& s) {
    display(s, [](CellContext& c) {
        World& w = world();
        formatTone(c, w.channel, ToneParams::channelCell(false, 1), w.ctcss, w.lists);
    });
}
void BM_Dtmf16(benchmark::State& s) {
    display(s, [](CellContext& c) { formatDtmf(c, world().dtmf, {}); });
}
void BM_FiveTone(benchmark::State& s) {
    display(s, [](CellContext& c) {
        formatFiveTone(c, world().fiveTone, FiveToneParams::receiveCode(8));
    });
}
void BM_HexWord(benchmark::State& s) {
    display(s, [](CellContext& c) {
        std::int64_t v = 0x1F;
        formatHexWord(c, v, 4, true);
    });
}
void BM_DecimalId(benchmark::State& s) {
    display(s, [](CellContext& c) {
        std::int64_t v = 99;
        formatDecimalId(c, v, {4, 0, 4095, false, true});
    });
}
void BM_HexId(benchmark::State& s) {
    display(s, [](CellContext& c) {
        std::int64_t v = 0x293;
        formatHexId(c, v, {1, 0xFFF, 3});
    });
}
void BM_DigitCode(benchmark::State& s) {
    // The lambda captures digits by reference, which holds because display returns before this
    // function does.
    std::uint8_t digits[6] = {1, 2, 3, 4, 5, 6};
    display(s, [&](CellContext& c) { formatDigitCode(c, digits, false); });
}
void BM_MemberSet(benchmark::State& s) {
    display(s, [](CellContext& c) {
        std::int64_t v = 0x401;
        formatMemberSet(c, v, 11);
    });
}
void BM_ListChoice(benchmark::State& s) {
    display(s, [](CellContext& c) {
        std::int64_t v = 2;
        formatListChoice(c, v, {"GI_Sheet_Sel_Misc", 1, ListMatch::Number}, world().lists);
    });
}
void BM_CodeSelection(benchmark::State& s) {
    display(s, [](CellContext& c) {
        std::int64_t v = 33;
        formatCodeSelection(c, v, 1, world().lists);
    });
}

// Registers each benchmark twice, once with reuse=0 and once with reuse=1.
#define QX_DISPLAY_BENCH(name) BENCHMARK(name)->Arg(0)->Arg(1)->ArgName("reuse")
QX_DISPLAY_BENCH(BM_FrequencyReceive);
QX_DISPLAY_BENCH(BM_FrequencyTransmitSame);
QX_DISPLAY_BENCH(BM_FixedPoint);
QX_DISPLAY_BENCH(BM_TimerOff);
QX_DISPLAY_BENCH(BM_TimerTrimmed);
QX_DISPLAY_BENCH(BM_MinSec);
QX_DISPLAY_BENCH(BM_ScaledLength);
QX_DISPLAY_BENCH(BM_TextField12);
QX_DISPLAY_BENCH(BM_TextImage24);
QX_DISPLAY_BENCH(BM_ToneDtcs);
QX_DISPLAY_BENCH(BM_ToneCtcss);
QX_DISPLAY_BENCH(BM_Dtmf16);
QX_DISPLAY_BENCH(BM_FiveTone);
QX_DISPLAY_BENCH(BM_HexWord);
QX_DISPLAY_BENCH(BM_DecimalId);
QX_DISPLAY_BENCH(BM_HexId);
QX_DISPLAY_BENCH(BM_DigitCode);
QX_DISPLAY_BENCH(BM_MemberSet);
QX_DISPLAY_BENCH(BM_ListChoice);
QX_DISPLAY_BENCH(BM_CodeSelection);

}  // namespace
}  // namespace qx

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
