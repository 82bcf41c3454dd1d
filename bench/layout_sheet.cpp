// Building a 600-row sheet from overlay markup: the time per build and the
// heap allocations per build. A one-line loop copies the row above; a
// multi-line loop and distinct rows parse every row.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/SheetLayout.h"

#include "AllocationCounter.h"

namespace {

using namespace qx;

// Each variant builds 600 data rows; the heading row makes 601 rows in all.
constexpr int kRows = 600;

// One channel row of ten cells, as a channel sheet writes it.
const char* const kChannelRow =
    "{($iNo)(%CT_Mch.CL_Mch_No[0])}\\(@ch0+1)|{($eWh)(%CT_Mch.CL_Mch_FreqR[0])}000.000000|"
    "{($eWh)(%CT_Mch.CL_Mch_FreqT[0])}000.000000|{($eWh)(%CT_Mch.CL_Mch_CTone_R[0])}D000N|"
    "{($eWh)(%CT_Mch.CL_Mch_CTone_T[0])}D000N|{($eWh)(%CT_Mch.CL_Mch_Text[0])}WWWWWWWWWWWW|"
    "{($eWh)(%CT_Mch.CL_Mch_Nar[0])}Narrow|{($eWh)(%CT_Mch.CL_Mch_RfPo[0])}High|"
    "{($eWh)(%CT_Mch.CL_Mch_Scan[0])}11|{($eWh)(%CT_Mch.CL_Mch_Lockout[0])}Busy";

// Wraps the given row lines in a fixed style section, a ten-cell heading row, and the cell-model
// definitions that end the markup.
std::vector<std::string> overlay(const std::vector<std::string>& cells) {
    std::vector<std::string> l = {
        "#S_Style",
        "(FixedCols=1)(FixedRows=1)(MultiSelect=Line)",
        "#S_BasicCell",
        "{($Basic)}",
        "#S_Cells",
        "{($iNo)}No.|{($iNo)}RX|{($iNo)}TX|{($iNo)}RX tone|{($iNo)}TX tone|{($iNo)}Name|"
        "{($iNo)}Width|{($iNo)}Power|{($iNo)}Scan|{($iNo)}Lockout",
    };
    // The rows go right after the heading row and before the "#" line that the fixed tail starts
    // with.
    l.insert(l.end(), cells.begin(), cells.end());
    for (const char* s :
         {"#", "#CellModel_Basic", "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)",
          "#CellModel_iNo", "^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)", "#CellModel_eWh",
          "S<_WHB", "#End_Of_Ovl"})
        l.push_back(s);
    return l;
}

void buildSheets(benchmark::State& state, const std::vector<std::string>& lines) {
    cmcGTex texts;
    texts.setLineSource(&lines);
    CellParser parser(texts);
    FixedPitchMeasure measure;
    SheetOptions options;
    options.measure = &measure;
    // The build results of the warm-up call are discarded.
    buildSheet("S", texts, parser, options);  // the text table and cell models warm up once
    std::size_t allocations = 0;
    int cells = 0;
    for (auto _ : state) {
        const std::size_t before = gAllocations;
        // Only allocations made while building are counted; the sheet is destroyed later, outside
        // the measured span.
        SheetLayout sheet = buildSheet("S", texts, parser, options);
        allocations += gAllocations - before;
        cells = sheet.rowCount() * sheet.colCount();
        benchmark::DoNotOptimize(sheet);
    }
    // This count is fixed rather than read from the sheet, while the cell count comes from the
    // built sheet itself.
    state.counters["rows"] = kRows + 1;
    state.counters["cells"] = cells;
    // kAvgIterations divides the total by the number of iterations, which gives allocations per
    // build.
    state.counters["allocs/build"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

void OneLineLoop(benchmark::State& state) {
    // A single row repeated 600 times by the loop.
    buildSheets(state, overlay({":(LoopFrom 600)", kChannelRow, ":(LoopTo)"}));
}

void TwoLineLoop(benchmark::State& state) {
    // Two prefixed copies of the row over 300 passes, which again gives 600 rows.
    buildSheets(state, overlay({":(LoopFrom 300)", std::string("{(@ch0++)}") + kChannelRow,
                                std::string("{(@ch0++)}") + kChannelRow, ":(LoopTo)"}));
}

void DistinctRows(benchmark::State& state) {
    std::vector<std::string> rows(kRows, kChannelRow);
    // Each row gets an eleventh cell carrying its own index, so no two rows are equal.
    for (int i = 0; i < kRows; ++i)
        rows[i] += "|{(%CL_Mch_Log[" + std::to_string(i) + "])}";
    buildSheets(state, overlay(rows));
}

BENCHMARK(OneLineLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(TwoLineLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(DistinctRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
