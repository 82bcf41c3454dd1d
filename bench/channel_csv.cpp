// A full channel plan through the exchange text: a technician exports and
// imports all 512 channels at once, and neither may keep them waiting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/ChannelCsv.h"
#include "app/FileCommands.h"
#include "common/Paths.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/MemoryMap.h"

namespace qx {
namespace {

// Built once on first call and passed to every export and import. The plan sets each channel's
// transmit tone by an index below 50, so every index it picks falls inside this list.
const CtcssList& tones() {
    static const CtcssList list(
        {"67.0",  "69.3",  "71.9",  "74.4",  "77.0",  "79.7",  "82.5",  "85.4",  "88.5",  "91.5",
         "94.8",  "97.4",  "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3",
         "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "159.8", "162.2", "165.5", "167.9",
         "171.3", "173.8", "177.3", "179.9", "183.5", "186.2", "189.9", "192.8", "196.6", "199.5",
         "203.5", "206.5", "210.7", "218.1", "225.7", "229.1", "233.6", "241.8", "250.3", "254.1"});
    return list;
}

// The initial member is the factory image after expandTemplate; the full member copies it and
// fills every channel; csv is the export of full.
struct Plan {
    Plan() {
        if (openCloneFile(dataFilePath("Initial_Lmr.dat"), initial, true) != 0) {
            std::fprintf(stderr, "no factory image of Lmr\n");
            std::exit(1);
        }
        expandTemplate(initial);
        full = initial;
        std::uint8_t* bytes = full.bytes();
        // The first 32 banks get 16 channels each and every other bank gets none: 32 x 16 = 512,
        // one bank entry for each channel slot filled below.
        for (int g = 0; g < kBanks; ++g)
            setBankCount(bytes, g, g < 32 ? 16 : 0);
        // A fixed seed, so every run exports and imports the same plan.
        std::mt19937 rng(512);
        FieldAccess fa(bytes);
        for (int slot = 0; slot < kChannelSlots; ++slot) {
            fa.load(RecordKind::LmrChannel, slot);
            // The receive frequency is 136 MHz plus a whole number of 6250 Hz steps. For example,
            // rng() % 60000 = 100 gives 136 625 000.
            const std::int64_t rx = 136000000 + std::int64_t(rng() % 60000) * 6250;
            fa.setValue(FieldId::Mch_FreqR, rx);
            // About half the channels transmit on the receive frequency; the rest transmit 600 000
            // above it.
            fa.setValue(FieldId::Mch_FreqT, rng() % 2 ? rx : rx + 600000);
            fa.setTone(FieldId::Mch_CTone_T, {true, false, false, int(rng() % 50), 0});
            fa.setTone(FieldId::Mch_CTone_R, {true, true, rng() % 2 == 1, 0, int(rng() % 512)});
            fa.setText(FieldId::Mch_Text, "CH " + std::to_string(slot));
            fa.setValue(FieldId::Mch_RfPo, 1 + rng() % 3);
            fa.store();
        }
        // Exported once, so each Import512 round parses the same text and Export512 can report its
        // length.
        csv = exportChannelCsv(full, ModelKind::Lmr, tones());
    }
    cmcEeprom initial, full;
    std::string csv;
};

const Plan& plan() {
    static const Plan p;
    return p;
}

void Export512(benchmark::State& state) {
    const Plan& p = plan();
    for (auto _ : state)
        benchmark::DoNotOptimize(exportChannelCsv(p.full, ModelKind::Lmr, tones()));
    state.counters["bytes"] = double(p.csv.size());
}
BENCHMARK(Export512)->Unit(benchmark::kMillisecond);

// Each round imports into a fresh copy of the factory image, the copy counted.
void Import512(benchmark::State& state) {
    const Plan& p = plan();
    for (auto _ : state) {
        cmcEeprom image = p.initial;
        const CsvImportResult r =
            importChannelCsv(image, p.initial, ModelKind::Lmr, tones(), p.csv, {.replace = true});
        // Anything short of all kChannelSlots imported marks the run as failed, with the
        // importer's own message.
        if (r.imported != kChannelSlots) state.SkipWithError(r.failure.c_str());
        benchmark::DoNotOptimize(image.bytes());
    }
}
BENCHMARK(Import512)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
