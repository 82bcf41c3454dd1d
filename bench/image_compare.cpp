// Two full images (512 channels in four banks, every sheet) compared by
// setting: once differing everywhere, every cell of every sheet asked on both
// sides and every channel aligned, and once equal, as a script run over a
// folder of backups mostly meets them.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "QuietShell.h"
#include "app/Document.h"
#include "app/ImageCompare.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "common/Paths.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "overlay/GTex.h"

namespace qx {
namespace {

constexpr int kBanksUsed = 4;

// No one to answer: messages are dropped.
struct Pair {
    Pair() {
        texts.setFileSource(dataFilePath("KT5513B.OVL"));
        for (Document* doc : {&a, &b}) {
            doc->changeModel(ModelKind::Lmr, false);
            doc->image().copyFrom(doc->initialImage());
        }
        fill(a, "A", 1);
        // The other image: every byte of both areas another, the banks
        // holding as many channels, then channels of their own.
        std::mt19937 rng(2);
        std::uint8_t* bytes = b.image().bytes();
        for (std::int32_t p = 0; p < b.image().size(); ++p)
            bytes[p] = static_cast<std::uint8_t>(rng());
        fill(b, "B", 2);
    }

    static void fill(Document& doc, const char* prefix, unsigned seed) {
        std::uint8_t* bytes = doc.image().bytes();
        for (int g = 0; g < kBanks; ++g)
            setBankCount(bytes, g, g < kBanksUsed ? kChannelSlots / kBanksUsed : 0);
        for (int g = 0; g < kBanks; ++g)
            setRepeaterGroupCount(bytes, g, 0);
        std::mt19937 rng(seed);
        FieldAccess fa(bytes);
        for (int slot = 0; slot < kChannelSlots; ++slot) {
            fa.load(RecordKind::LmrChannel, slot);
            const std::int64_t rx = 136000000 + std::int64_t(rng() % 60000) * 6250;
            fa.setValue(FieldId::Mch_FreqR, rx);
            fa.setValue(FieldId::Mch_FreqT, rng() % 2 ? rx : rx + 600000);
            fa.setText(FieldId::Mch_Text, prefix + std::to_string(slot));
            fa.setValue(FieldId::Mch_RfPo, 1 + rng() % 3);
            fa.store();
        }
    }

    cmcGTex texts;
    qx::bench::QuietShell screen;
    Settings settings;
    Document a{texts, screen, settings};
    Document b{texts, screen, settings};
};

void CompareDifferingEverywhere(benchmark::State& state) {
    static Pair pair;
    std::size_t differences = 0;
    int unshown = 0;
    for (auto _ : state) {
        const ImageComparison c = compareImages(pair.a, pair.b);
        differences = c.differences.size();
        unshown = c.unshownBytes;
        benchmark::DoNotOptimize(differences);
    }
    state.counters["differences"] = double(differences);
    state.counters["unshownBytes"] = unshown;
}
BENCHMARK(CompareDifferingEverywhere)->Unit(benchmark::kMillisecond);

void CompareEqual(benchmark::State& state) {
    static Pair pair;
    pair.b.image().copyFrom(pair.a.image());
    std::size_t differences = 0;
    for (auto _ : state) {
        differences = compareImages(pair.a, pair.b).differences.size();
        benchmark::DoNotOptimize(differences);
    }
    state.counters["differences"] = double(differences);
}
BENCHMARK(CompareEqual)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
