// qx-r4410: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/Main.h"
#include "common/Paths.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/QtScreen.h"
#include "ui/QtSettingsStorage.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetPrinter.h"
#include "ui/SingleInstance.h"

namespace {

// An exception that reaches the event loop is shown, and the program goes on.
class Application final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(activeWindow(), applicationDisplayName(),
                                  QString::fromUtf8(e.what()));
        } catch (...) {
            QMessageBox::critical(activeWindow(), applicationDisplayName(),
                                  QObject::tr("An unexpected error occurred."));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Printing to a file needs no display: without one, Qt draws offscreen.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--print-pdf") == 0 && !std::getenv("DISPLAY") &&
            !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application application(argc, argv);
    QApplication::setApplicationName("qx-r4410");
    QApplication::setApplicationDisplayName("QX-R4410");
    QApplication::setApplicationVersion(qx::programVersion());

    QCommandLineParser options;
    options.setApplicationDescription("Programming tool for QX-R4410 radios");
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption maker("maker", "Open maker mode (asks first).");
    options.addOption(maker);
    const QCommandLineOption sheet(
        "sheet", "Open this sheet (a layout key such as GI_Sheet_Common).", "KEY");
    options.addOption(sheet);
    const QCommandLineOption printPdf(
        "print-pdf",
        "With FILE OUT.pdf: print every sheet of FILE (or the one --sheet names) "
        "to OUT.pdf, without a window.");
    options.addOption(printPdf);
    const QCommandLineOption everyRecord(
        "every-bank", "With --print-pdf: print every bank and repeater site, empty ones too.");
    options.addOption(everyRecord);
    options.addPositionalArgument("file", "A clone data file to open.", "[FILE]");
    options.process(application);
    // Absolute: the path goes into the recent files and may be handed to an
    // instance running in another directory.
    QString file = options.positionalArguments().value(0);
    if (!file.isEmpty()) file = QDir::current().absoluteFilePath(file);

    if (options.isSet(printPdf)) {
        const QString out = options.positionalArguments().value(1);
        if (file.isEmpty() || out.isEmpty()) {
            std::fprintf(stderr,
                         "qx-r4410: usage: qx-r4410 --print-pdf FILE OUT.pdf [--sheet KEY]\n");
            return 2;
        }
        return qx::ui::printPdf(
            file, out, options.isSet(sheet) ? options.value(sheet) : QString(),
            options.isSet(everyRecord) ? qx::RecordSheets::All : qx::RecordSheets::Filled);
    }

    // One program per user: a second start hands its file to the first. One
    // that cannot is not lost without a word: it opens a window of its own,
    // which leaves the settings to the running one.
    qx::ui::SingleInstance instance;
    bool keepSettings = true;
    if (!instance.claim()) {
        if (instance.lockTaken()) {
            if (instance.handOver(file)) return 0;
            std::fprintf(stderr,
                         "qx-r4410: the running qx-r4410 does not answer; this window is one of "
                         "its own and keeps no settings\n");
            keepSettings = false;
        } else {
            std::fprintf(stderr, "qx-r4410: no single-instance lock (%s); a window of its own\n",
                         instance.lockProblem().toLocal8Bit().constData());
        }
    }

    qx::ui::QtTimerHost timers;
    qx::TimerHostScope timerScope(timers);
    QApplication::setWindowIcon(qx::ui::appIcon());

    const QRect area = QApplication::primaryScreen()
                           ? QApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1024, 768);
    qx::ui::QtSettingsStorage storage;
    qx::Settings settings({area.left(), area.top(), area.width(), area.height()});
    settings.load(storage);

    qx::ui::QtScreen screen;
    qx::indMain controller(screen, settings);
    controller.storage = &storage;
    controller.start(file.toStdString());
    qx::ui::MainWindow window(controller);
    screen.setMainWindow(&window);
    if (options.isSet(sheet)) window.setStartSheet(options.value(sheet).toStdString());
    window.refreshTree();
    window.refreshStates();
    if (options.isSet(maker)) controller.openMakerMode();
    if (options.isSet(sheet)) {
        // The tree is that of the file's variant already; a sheet it does not
        // hold is said, and the first sheet stays open.
        const std::string key = options.value(sheet).toStdString();
        if (!window.selectSheet(key))
            std::fprintf(stderr, "qx-r4410: no sheet %s in this model\n", key.c_str());
    }
    window.show();

    QObject::connect(&instance, &qx::ui::SingleInstance::activated, &window,
                     [&](const QString& handed) {
                         if (!handed.isEmpty())
                             controller.doc.commands().openPath(handed.toStdString());
                         window.showNormal();
                         window.raise();
                         window.activateWindow();
                     });

    const int status = QApplication::exec();
    if (keepSettings) {
        controller.saveSettings();
        settings.save(storage);
    }
    return status;
}
