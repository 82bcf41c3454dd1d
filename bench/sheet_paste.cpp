// A channel plan of 512 rows pasted from a spreadsheet into the empty channel
// sheet of a bank: each value typed into its cell as the in-place editor
// takes it, each row a channel added at the sheet's new row, the whole paste
// one step of the edit history.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "QuietShell.h"
#include "app/Document.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "sheets/SheetClipboard.h"
#include "sheets/SheetView.h"

namespace qx {
namespace {

constexpr const char* kSheet = "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0";

// No one to answer: messages are dropped.
struct Desk {
    Desk() {
        texts.setFileSource(dataFilePath("KT5513B.OVL"));
        doc.changeModel(ModelKind::Lmr, false);
        initial = doc.initialImage();
        doc.openBank(0);
    }
    // A new image, with the channel sheet of bank 0 open on it.
    void fresh(const cmcEeprom& from) {
        view.reset();
        doc.image().copyFrom(from);
        doc.cells().history().clear();
        packImage(doc.image(), ModelKind::Lmr, PackMode::File);
        layout = doc.buildSheet(parseSheetDescriptor(kSheet));
        view = std::make_unique<SheetView>(layout, items);
    }
    cmcEeprom& image() { return doc.image(); }

    cmcGTex texts;
    qx::bench::QuietShell screen;
    Settings settings;
    Document doc{texts, screen, settings};
    cmcEeprom initial;
    HandlerItems items{doc.cells()};
    SheetLayout layout;
    std::unique_ptr<SheetView> view;
};

// The selectable cells of the sheet's last row: the channel number first.
std::vector<int> rowColumns(const SheetView& view, int row) {
    std::vector<int> cols;
    for (int c = 0; c < view.colCount(); ++c)
        if (view.cell(c, row).selectable()) cols.push_back(c);
    return cols;
}

// 512 channels of bank 0 as the sheet shows them, without the channel
// numbers, which the sheet gives.
std::string plan(Desk& desk) {
    cmcEeprom full = desk.initial;
    std::uint8_t* bytes = full.bytes();
    for (int g = 0; g < kBanks; ++g)
        setBankCount(bytes, g, g == 0 ? kChannelSlots : 0);
    std::mt19937 rng(512);
    FieldAccess fa(bytes);
    for (int slot = 0; slot < kChannelSlots; ++slot) {
        fa.load(RecordKind::LmrChannel, slot);
        const std::int64_t rx = 136000000 + std::int64_t(rng() % 60000) * 6250;
        fa.setValue(FieldId::Mch_FreqR, rx);
        fa.setValue(FieldId::Mch_FreqT, rng() % 2 ? rx : rx + 600000);
        fa.setText(FieldId::Mch_Text, "CH " + std::to_string(slot));
        fa.setValue(FieldId::Mch_RfPo, 1 + rng() % 3);
        fa.store();
    }
    desk.fresh(full);
    SheetView& view = *desk.view;
    const int last = view.rowCount() - 2;  // the row before the new row
    const std::vector<int> cols = rowColumns(view, last);
    view.select(cols.front(), last - (kChannelSlots - 1), false);
    view.select(cols.front(), last, true);
    const tabtext::Rows rows = tabtext::split(copySheetText(view));
    tabtext::Rows numberless;
    for (const auto& row : rows)
        numberless.emplace_back(row.begin() + 1, row.end());
    return tabtext::join(numberless);
}

void PasteChannelPlan512(benchmark::State& state) {
    static Desk desk;
    static const std::string text = plan(desk);
    std::size_t refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        desk.fresh(desk.initial);
        SheetView& view = *desk.view;
        const int newRow = view.rowCount() - 1;
        view.select(rowColumns(view, newRow)[1], newRow, false);
        state.ResumeTiming();
        const PasteResult r = pasteSheetText(view, desk.doc.cells(), text);
        refused = r.refused.size();
        if (bankCount(desk.image().bytes(), 0) != kChannelSlots) {
            state.SkipWithError(r.report().c_str());
            break;
        }
    }
    state.counters["rows"] = kChannelSlots;
    state.counters["refused"] = double(refused);
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(PasteChannelPlan512)->Unit(benchmark::kMillisecond)->Iterations(3);

// The paste above taken back and done again: its step holds every byte the
// 512 channels changed.
void UndoRedoPaste512(benchmark::State& state) {
    static Desk desk;
    static const std::string text = plan(desk);
    desk.fresh(desk.initial);
    SheetView& view = *desk.view;
    const int newRow = view.rowCount() - 1;
    view.select(rowColumns(view, newRow)[1], newRow, false);
    pasteSheetText(view, desk.doc.cells(), text);
    EditHistory& history = desk.doc.cells().history();
    for (auto _ : state) {
        history.undo();
        history.redo();
    }
    state.counters["stepBytes"] = double(history.bytes());
}
BENCHMARK(UndoRedoPaste512)->Unit(benchmark::kMicrosecond);

// One value typed into a settings cell: what the history adds to every
// edit is a copy of the image before it and a comparison after it.
void TypedValueWithHistory(benchmark::State& state) {
    static Desk desk;
    desk.fresh(desk.initial);
    const CellRef tot = CellRef::temporary(kNoCellType, item::CL_Comm_Tot_Timer, 0);
    ItemAnswer a;
    int seconds = 0;
    for (auto _ : state) {
        seconds = (seconds + 10) % 300;
        desk.doc.cells().event(tot, ItemEvent::commit(std::to_string(seconds)), a);
    }
    state.counters["steps"] = double(desk.doc.cells().history().undoCount());
}
BENCHMARK(TypedValueWithHistory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
