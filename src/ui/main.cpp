// qx-r4410: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>
#include <exception>

#include "app/Controller.h"
#include "common/Paths.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/QtScreen.h"
#include "ui/QtSettingsStorage.h"
#include "ui/QtTimerHost.h"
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
    options.addPositionalArgument("file", "A clone data file to open.", "[FILE]");
    options.process(application);
    const QString file = options.positionalArguments().value(0);

    // One program per user: a second start hands its file to the first.
    qx::ui::SingleInstance instance;
    if (!instance.claim()) return instance.handOver(file) ? 0 : 1;

    qx::ui::QtTimerHost timers;
    qx::cmcTimerHostScope timerScope(timers);
    QApplication::setWindowIcon(qx::ui::appIcon());

    const QRect area = QApplication::primaryScreen()
                           ? QApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1024, 768);
    qx::ui::QtSettingsStorage storage;
    qx::cmcSettings settings({area.left(), area.top(), area.width(), area.height()});
    settings.load(storage);

    qx::ui::QtScreen screen;
    qx::indMain controller(screen, settings);
    controller.start();
    qx::ui::MainWindow window(controller);
    screen.setMainWindow(&window);
    window.refreshTree();
    window.refreshStates();
    if (options.isSet(maker)) controller.openMakerMode();
    if (!file.isEmpty()) controller.ops.openPath(file.toStdString());
    if (options.isSet(sheet)) window.selectSheet(options.value(sheet).toStdString());
    window.show();

    QObject::connect(&instance, &qx::ui::SingleInstance::activated, &window,
                     [&](const QString& handed) {
                         if (!handed.isEmpty()) controller.ops.openPath(handed.toStdString());
                         window.showNormal();
                         window.raise();
                         window.activateWindow();
                     });

    const int status = QApplication::exec();
    controller.saveSettings();
    settings.save(storage);
    return status;
}
