// Find over the largest image: all 512 channels in use, in four banks of 128
// or spread four to a bank over all 128 banks (a sheet built for each), every
// sheet of the tree searched. Once for a name one channel shows, once for a
// word thousands of cells show, each hit named as its sheet names it; the
// desktop's find bar runs a search at every step.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "QuietShell.h"
#include "app/CellSearch.h"
#include "app/Document.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "common/Paths.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "overlay/GTex.h"
#include "sheets/ModelTree.h"

namespace qx {
namespace {

struct FullImage {
    explicit FullImage(int banksUsed) {
        texts.setFileSource(dataFilePath("KT5513B.OVL"));
        doc.changeModel(ModelKind::Lmr, false);
        doc.image().copyFrom(doc.initialImage());
        std::uint8_t* bytes = doc.image().bytes();
        for (int g = 0; g < kBanks; ++g)
            setBankCount(bytes, g, g < banksUsed ? kChannelSlots / banksUsed : 0);
        std::mt19937 rng(3);
        FieldAccess fa(bytes);
        for (int slot = 0; slot < kChannelSlots; ++slot) {
            fa.load(RecordKind::LmrChannel, slot);
            const std::int64_t rx = 136000000 + std::int64_t(rng() % 60000) * 6250;
            fa.setValue(FieldId::Mch_FreqR, rx);
            fa.setValue(FieldId::Mch_FreqT, rng() % 2 ? rx : rx + 600000);
            fa.setText(FieldId::Mch_Text, "N" + std::to_string(slot));
            fa.setValue(FieldId::Mch_RfPo, 1 + rng() % 3);
            fa.store();
        }
        tree = doc.buildTree(false);
    }

    cmcGTex texts;
    qx::bench::QuietShell screen;
    Settings settings;
    Document doc{texts, screen, settings};
    std::unique_ptr<ModelTree> tree;
};

void Find(benchmark::State& state, int banksUsed, const char* text) {
    static std::map<int, std::unique_ptr<FullImage>> images;
    auto& image = images[banksUsed];
    if (!image) image = std::make_unique<FullImage>(banksUsed);
    std::size_t hits = 0;
    for (auto _ : state) {
        const CellSearch search(image->doc, *image->tree, text);
        hits = search.hits().size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK_CAPTURE(Find, OneNameIn4Banks, 4, "n511")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Find, OneNameIn128Banks, 128, "n511")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Find, EveryOffIn4Banks, 4, "off")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Find, EveryOffIn128Banks, 128, "off")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
