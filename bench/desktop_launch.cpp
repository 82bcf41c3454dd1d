// The desktop program's start against a bare Qt window of the same parts: a
// menu, a tree and a 512-row table. Both run inside one process after the
// application object exists, so the figure is the program's own work: the
// overlay read, the factory data and the sample opened, the tree built and
// checked, the first sheet laid out and painted.
#include <benchmark/benchmark.h>

// Before any Qt header: the core names a variable as Qt names a macro.
#include "app/Main.h"
#include "comm/TimerHost.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

#include "ui/MainWindow.h"
#include "ui/QtScreen.h"
#include "ui/QtTimerHost.h"
#include "ui/TreeMirror.h"

namespace {

using namespace qx;

void settle(QWidget& w) {
    w.show();
    QApplication::processEvents();
    w.grab();  // the first paint, as the screen would show it
}

// A launch is over when the work it posted is done too (the bus's messages
// delivered, the view following a rebuilt tree); then the first paint.
void settleLaunch(indMain& controller, ui::MainWindow& window) {
    window.show();
    QApplication::processEvents();
    while (controller.bus.queuedMessages() > 0 || window.treeMirror()->treeRefreshPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);  // sleeps, not spins
    window.grab();
}

void BM_BareWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow w;
        QMenu* menu = w.menuBar()->addMenu("File");
        for (int i = 0; i < 10; ++i)
            menu->addAction(QString("Entry %1").arg(i));
        auto* split = new QSplitter(&w);
        auto* tree = new QTreeWidget(split);
        auto* root = new QTreeWidgetItem(tree, {"Radio"});
        for (int i = 0; i < 150; ++i)
            new QTreeWidgetItem(root, {QString("Node %1").arg(i)});
        auto* table = new QTableWidget(512, 10, split);
        for (int r = 0; r < 512; ++r)
            for (int c = 0; c < 10; ++c)
                table->setItem(r, c, new QTableWidgetItem(QString::number(r * 10 + c)));
        w.setCentralWidget(split);
        w.resize(1100, 720);
        settle(w);
    }
}
BENCHMARK(BM_BareWindow)->Unit(benchmark::kMillisecond);

void BM_MainWindowWithSample(benchmark::State& state) {
    ui::QtTimerHost timers;
    TimerHostScope scope(timers);
    for (auto _ : state) {
        ui::QtScreen screen;
        Settings settings({0, 0, 1280, 800});
        indMain controller(screen, settings);
        // In the order the program's main() takes for `--sheet KEY FILE`.
        controller.start(QX_BENCH_BIN_DIR "/sample.dat");
        ui::MainWindow window(controller);
        screen.setMainWindow(&window);
        window.setStartSheet("GI_Sheet_Common");
        window.refreshTree();
        window.refreshStates();
        window.selectSheet("GI_Sheet_Common");
        window.resize(1100, 720);
        settleLaunch(controller, window);
    }
}
BENCHMARK(BM_MainWindowWithSample)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
