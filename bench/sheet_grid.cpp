// The desktop grid painting a 512-row sheet into an image, as a repaint of
// the window does: the cells in view of a 1280x800 window, every cell of the
// sheet at once, and scrolling one page down (each paint queries every cell it
// paints through the item handler).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// Before any Qt header: the core names a variable as Qt names a macro.
#include "formats/FCacheLists.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "items/AppOperations.h"
#include "items/SheetContext.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/SelList.h"
#include "sheets/ItemHandler.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "ui/SheetGridView.h"

#include "BigSheet.h"

namespace {

using namespace qx;
using namespace qx::bench;

// One sheet with its handler and a grid of the given size.
struct Fixture {
    explicit Fixture(QSize size) {
        texts.setLineSource(&lines);
        image.fill(0x20);
        grid = std::make_unique<ui::SheetGridView>("S", texts, parser, items);
        grid->resize(size);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->show();  // a hidden widget lays out its viewport only when shown
        QApplication::processEvents();
    }
    // Headings as wide as the values, so the columns fit what they show.
    std::vector<std::string> lines = overlay(
        "{($iNo)}No.|{($iNo)}TOT 000.000|{($iNo)}Beep|{($iNo)}Vote|"
        "{($iNo)}CTCSS 000.0|{($iNo)}Opening text|{($iNo)}Password|"
        "{($iNo)}Group|{($iNo)}Name 00000|{($iNo)}RX 000.00000");
    cmcGTex texts;
    CellParser parser{texts};
    cmcFCache cache{texts, parser};
    FCacheSelectionLists lists{cache};
    cmcEeprom image{place::kImageSize};
    NoSheetContext sheets;
    QuietApp app;
    ItemHandler handler{image, texts, lists, sheets, app};
    HandlerItems items{handler};
    std::unique_ptr<ui::SheetGridView> grid;
    ui::SheetGridView& view() { return *grid; }
};

void paintInto(ui::SheetGridView& view, QImage& img) {
    QPainter p(&img);
    view.paintCells(p, img.rect());
}

void report(benchmark::State& state, const ui::SheetGridView& view) {
    state.counters["cells"] = view.paintedCells();
    state.counters["time/cell"] = benchmark::Counter(
        double(view.paintedCells()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RepaintWindow(benchmark::State& state) {
    Fixture f({1280, 800});
    QImage img(f.view().viewport()->size(), QImage::Format_RGB32);
    paintInto(f.view(), img);  // fonts and lists warm up once
    for (auto _ : state)
        paintInto(f.view(), img);
    report(state, f.view());
}

void RepaintWholeSheet(benchmark::State& state) {
    Fixture f({100, 100});
    f.view().resize(f.view().fullSize());
    QApplication::processEvents();
    QImage img(f.view().viewport()->size(), QImage::Format_RGB32);
    paintInto(f.view(), img);
    for (auto _ : state)
        paintInto(f.view(), img);
    state.counters["rows"] = f.view().layout().rowCount();
    report(state, f.view());
}

void ScrollPage(benchmark::State& state) {
    Fixture f({1280, 800});
    QImage img(f.view().viewport()->size(), QImage::Format_RGB32);
    paintInto(f.view(), img);
    QScrollBar* bar = f.view().verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        paintInto(f.view(), img);
    }
    report(state, f.view());
}

BENCHMARK(RepaintWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintWholeSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
