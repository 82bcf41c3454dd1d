// Printing every sheet of a full image (all 512 channels in use, 4 in each
// of the 128 banks, every bank named) to an A4 PDF at 600 dpi, as
// `qx-r4410 --print-pdf` does: the pages, the file's size and the time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Before any Qt header: the core names a variable as Qt names a macro.
#include "app/Main.h"
#include "comm/TimerHost.h"
#include "common/Screen.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/MemoryMap.h"

#include <QApplication>
#include <QPdfWriter>

#include "QuietShell.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetPrinter.h"

namespace {

using namespace qx;

void fillEveryChannel(indMain& app) {
    std::uint8_t* bytes = app.doc.image().bytes();
    constexpr int kPerBank = kChannelSlots / kBanks;
    for (int b = 0; b < kBanks; ++b)
        setBankCount(bytes, b, kPerBank);
    FieldAccess ch(bytes);
    for (int s = 0; s < kChannelSlots; ++s) {
        ch.load(RecordKind::LmrChannel, s);
        char name[17];
        std::snprintf(name, sizeof name, "UNIT %03d", s + 1);
        ch.setText(FieldId::Mch_Text, name);
        ch.setValue(FieldId::Mch_FreqR, 450000000 + 12500LL * s);
        ch.setValue(FieldId::Mch_FreqT, 455000000 + 12500LL * s);
        ch.store();
    }
    FieldAccess bank(bytes);
    for (int b = 0; b < kBanks; ++b) {
        bank.load(RecordKind::Bank, b);
        char name[17];
        std::snprintf(name, sizeof name, "FLEET %03d", b + 1);
        bank.setText(FieldId::K15_Text, name);
        bank.store();
    }
    app.rebuildTree();
}

void PrintEverySheetToPdf(benchmark::State& state) {
    ui::QtTimerHost timers;
    TimerHostScope scope(timers);
    qx::bench::QuietShell screen;
    Settings settings;
    indMain app(screen, settings);
    app.start();
    fillEveryChannel(app);
    std::vector<SheetDescriptor> sheets;
    app.tree->forEach([&](const ModelTreeNode& node) {
        if (!node.sheet.key.empty()) sheets.push_back(node.sheet);
    });
    const std::string path =
        (std::filesystem::temp_directory_path() / "qx-r4410-bench-print.pdf").string();
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        ui::SheetPrinter printer(app.doc, writer, [&app] { return app.printJob.cancelled(); });
        app.printJob.start(printer, sheets, app.doc.image().bytes(), false);
        while (app.printJob.step()) {
        }
        pages = printer.pages();
    }
    state.counters["sheets"] = static_cast<double>(sheets.size());
    state.counters["pages"] = pages;
    state.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(PrintEverySheetToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the headless printer sets it: no ligatures in the PDF's words.
    QFont plain = QApplication::font();
    plain.setStyleStrategy(QFont::PreferNoShaping);
    QApplication::setFont(plain);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
