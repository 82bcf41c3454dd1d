// The desktop program's shell services: settings file, single instance,
// questions.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/QtScreen.h"
#include "ui/QtSettingsStorage.h"
#include "ui/SingleInstance.h"

namespace qx::ui {
namespace {

TEST(QtSettingsStorage, SettingsSurviveTheFileAndBadNumbersReadAsMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    cmcSettings a;
    a.fontPercent = 130;
    a.port = "/dev/serial/by-id/usb-Cable_A1-if00-port0";
    a.recent.addToFront("/home/tech/fleet one.dat");
    {
        QtSettingsStorage file(path);
        a.save(file);
    }
    QtSettingsStorage file(path);
    cmcSettings b;
    b.load(file);
    EXPECT_EQ(b.fontPercent, 130);
    EXPECT_EQ(b.port, a.port);
    EXPECT_EQ(b.recent.path(0), "/home/tech/fleet one.dat");

    file.writeString("View Option", "FontSize Percentage", "big");
    EXPECT_FALSE(file.readInt("View Option", "FontSize Percentage"));
    cmcSettings c;
    c.load(file);
    EXPECT_EQ(c.fontPercent, 100) << "an unreadable number means defaults";
}

TEST(SingleInstance, ALaterStartHandsItsFileToTheFirst) {
    const QString name = QString("qx-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    QStringList received;
    QObject::connect(&first, &SingleInstance::activated,
                     [&](const QString& file) { received << file; });

    SingleInstance later(name);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(later.handOver("/tmp/radio.dat"));
    // The first runs elsewhere: a relative path goes as the later one meant it.
    EXPECT_TRUE(later.handOver("fleet/radio.dat"));
    QDeadlineTimer deadline(5000);
    while (received.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(received,
              (QStringList{"/tmp/radio.dat", QDir::current().absoluteFilePath("fleet/radio.dat")}));
}

// A question shows the buttons it is given, by their words, Enter on the
// default; the one clicked is answered, and Escape answers the escape button.
TEST(QtScreen, AQuestionShowsItsNamedButtonsAndAnswersTheOneChosen) {
    QtScreen screen;
    const std::vector<std::string> buttons = {"Write", "Show changes", "Cancel"};
    QStringList shown;
    QString byDefault;
    // Once the box shows: `act` on it.
    auto onBox = [](std::function<void(QMessageBox&)> act) {
        QTimer::singleShot(0, [act] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                act(*box);
        });
    };
    onBox([&](QMessageBox& box) {
        for (QAbstractButton* b : box.buttons())
            shown << b->text();
        if (box.defaultButton()) byDefault = box.defaultButton()->text();
        for (QAbstractButton* b : box.buttons())
            if (b->text() == "Show changes") b->click();
    });
    EXPECT_EQ(screen.ask("Title", "3 settings change.", MsgIcon::Warning, buttons, 0, 2), 1);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Cancel", "Show changes", "Write"}));
    EXPECT_EQ(byDefault, "Write");

    onBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(screen.ask("Title", "3 settings change.", MsgIcon::Warning, buttons, 0, 2), 2);
    onBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(screen.ask("Title", "3 settings change.", MsgIcon::Warning, buttons, 0, 2), 0);
}

}  // namespace
}  // namespace qx::ui
