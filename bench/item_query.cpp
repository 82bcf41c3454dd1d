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
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/SelList.h"
#include "sheets/AppOperations.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ItemHandler.h"

#include "AllocationCounter.h"

namespace {

using namespace qx;

constexpr int kRows = 512;
constexpr int kP25Kind = 2;

// A settings row of every common form, a group id record and a channel cell.
std::string row(int i) {
    const std::string n = std::to_string(i);
    return "{($iNo)}" + n + "|{($eWh)(%CT_Null.CL_Comm_Tot_Timer)}|" +
           "{($eWh)(%CT_Null.CL_Comm_Tot_Beep)}|{($eWh)(%CT_Null.CL_ScanComm_VoteLevel_L0)}|" +
           "{($eWh)(%CT_Null.CL_Exp_UserCtcss)}|{($eWh)(%CT_Null.CL_KDisp_OpeningText)}|" +
           "{($eWh)(%CT_Null.CL_Comm_UserPassword)}|{($eWh)(%CT_DIG_Tg.CL_Digi_Grp_Id_Hex[" +
           std::to_string(i % 250) + "])}|{($eWh)(%CT_DIG_Tg.CL_Digi_Grp_Id_Name[" +
           std::to_string(i % 250) + "])}|{($eWh)(%CT_Mch.CL_Mch_FreqR[" + n + "])}";
}

std::vector<std::string> overlay() {
    std::vector<std::string> l = {"#S_Style",
                                  "(FixedCols=1)(FixedRows=1)",
                                  "#S_BasicCell",
                                  "{($Basic)}",
                                  "#S_Cells",
                                  "{($iNo)}No.|{($iNo)}TOT|{($iNo)}Beep|{($iNo)}Vote|"
                                  "{($iNo)}CTCSS|{($iNo)}Opening|{($iNo)}Password|"
                                  "{($iNo)}Group|{($iNo)}Name|{($iNo)}RX"};
    for (int i = 0; i < kRows; ++i)
        l.push_back(row(i));
    for (const char* s :
         {"#", "#GI_Sheet_Sel_Misc_OnOff_Cells",
          "{(%CL_Comm_Tot_Beep[0])}Off|{(%CL_Comm_Tot_Beep[1])}On", "#", "#GI_AppInd_TimerOff",
          "Off", "#", "#GI_AppUnitIdMax", "9999999", "#", "#CellModel_Basic",
          "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)", "#CellModel_iNo",
          "^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)", "#CellModel_eWh", "S<_WHB",
          "#End_Of_Ovl"})
        l.push_back(s);
    return l;
}

struct QuietApp : AppOperations {
    void newFile() override {}
    void openFile() override {}
    void save() override {}
    void saveAs() override {}
    bool isUntitled() override { return false; }
    std::string recentFile(int) override { return {}; }
    void openRecentFile(int) override {}
    bool canPrintCurrent() override { return true; }
    void print(bool) override {}
    void exit() override {}
    int fontSizeIndex() override { return 0; }
    void applyFontSize(int) override {}
    bool toolBarVisible() override { return true; }
    void toggleToolBar() override {}
    int port() override { return 1; }
    void selectPort(int) override {}
    void usbPortNotice() override {}
    int speedHigh() override { return 0; }
    void setSpeedHigh(int) override {}
    void cloneRead() override {}
    void cloneWrite() override {}
    void cloneInformation() override {}
    int modelKind() override { return kP25Kind; }
    void changeModel(int, bool) override {}
    void about() override {}
    void openSheet(std::string_view) override {}
    void showHelpContents() override {}
    void showItemHelp(int, int) override {}
    void copyToClipboard(std::string_view) override {}
    void updateModified() override {}
};

void QueryWholeSheet(benchmark::State& state) {
    const std::vector<std::string> lines = overlay();
    cmcGTex texts;
    texts.setLineSource(&lines);
    cmcCellParser parser(texts);
    cmcFCache cache(texts, parser);
    FCacheSelectionLists lists(cache);
    cmcFixedPitchMeasure measure;
    cmcSheetOptions options;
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
