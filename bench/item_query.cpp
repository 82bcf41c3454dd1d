// Querying every cell of a 512-row sheet through the item handler, as the
// desktop grid's paint path and the printer do: the time per sheet and per
// cell, and the heap allocations per cell once the answer has warmed up.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/FCacheLists.h"
#include "image/CloneFile.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "items/AppOperations.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/SelList.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ItemHandler.h"

#include "AllocationCounter.h"
#include "BigSheet.h"

namespace {

using namespace qx;
using namespace qx::bench;

void QueryWholeSheet(benchmark::State& state) {
    const std::vector<std::string> lines = overlay();
    cmcGTex texts;
    texts.setLineSource(&lines);
    CellParser parser(texts);
    cmcFCache cache(texts, parser);
    FCacheSelectionLists lists(cache);
    FixedPitchMeasure measure;
    SheetOptions options;
    options.measure = &measure;
    const HeadlessSheet sheet("S", texts, parser, options);

    cmcEeprom image(place::kImageSize);
    image.fill(0x20);
    NoSheetContext sheets;
    QuietApp app;
    ItemHandler handler(image, texts, lists, sheets, app);

    ItemAnswer answer;
    auto queryAll = [&] {
        std::size_t chars = 0;
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.colCount(); ++c) {
                sheet.query(handler, c, r, answer);
                chars += answer.text.size();
            }
        return chars;
    };
    queryAll();  // lists, texts and the answer warm up once
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = gAllocations;
        benchmark::DoNotOptimize(queryAll());
        allocations += gAllocations - before;
    }
    const int cells = sheet.rowCount() * sheet.colCount();
    state.counters["rows"] = sheet.rowCount();
    state.counters["cells"] = cells;
    // Seconds per cell (shown with an SI prefix: "n" is nanoseconds).
    state.counters["time/cell"] = benchmark::Counter(
        double(cells), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs/cell"] =
        benchmark::Counter(double(allocations) / cells, benchmark::Counter::kAvgIterations);
}

BENCHMARK(QueryWholeSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
