// The desktop program's shell services: settings file, single instance,
// questions.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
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
    Settings a;
    a.fontPercent = 130;
    a.port = "/dev/serial/by-id/usb-Cable_A1-if00-port0";
    a.recent.addToFront("/home/tech/fleet one.dat");
    {
        QtSettingsStorage file(path);
        a.save(file);
    }
    QtSettingsStorage file(path);
    Settings b;
    b.load(file);
    EXPECT_EQ(b.fontPercent, 130);
    EXPECT_EQ(b.port, a.port);
    EXPECT_EQ(b.recent.path(0), "/home/tech/fleet one.dat");

    file.writeString("View Option", "FontSize Percentage", "big");
    EXPECT_FALSE(file.readInt("View Option", "FontSize Percentage"));
    Settings c;
    c.load(file);
    EXPECT_EQ(c.fontPercent, 100) << "an unreadable number means defaults";
}

// The user's runtime folder of a test, for as long as it runs.
struct RuntimeFolder {
    RuntimeFolder() : before(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    }
    ~RuntimeFolder() {
        if (before.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", before);
    }
    QTemporaryDir dir;
    QByteArray before;
};

// A later start's hand-over of `file` under `name`, made from a thread of its
// own as from a process of its own: the first instance answers from its
// event loop, which runs here meanwhile.
bool handOverFromElsewhere(const QString& name, const QString& file) {
    std::atomic<bool> done = false;
    bool handed = false;
    std::thread later([&] {
        SingleInstance instance(name);
        handed = instance.handOver(file);
        done = true;
    });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    later.join();
    // The first takes the file from its event loop.
    QCoreApplication::processEvents();
    return handed;
}

TEST(SingleInstance, ALaterStartHandsItsFileToTheFirst) {
    RuntimeFolder runtime;
    const QString name = QString("qx-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    QStringList received;
    QObject::connect(&first, &SingleInstance::activated,
                     [&](const QString& file) { received << file; });

    SingleInstance later(name);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(later.lockTaken());
    EXPECT_TRUE(handOverFromElsewhere(name, "/tmp/radio.dat"));
    // The first runs elsewhere: a relative path goes as the later one meant it.
    EXPECT_TRUE(handOverFromElsewhere(name, "fleet/radio.dat"));
    EXPECT_EQ(received,
              (QStringList{"/tmp/radio.dat", QDir::current().absoluteFilePath("fleet/radio.dat")}));
}

// A first instance that does not answer (hung, or stopped) is no hand-over:
// the later start is told so rather than ending as if it had handed over.
TEST(SingleInstance, AFirstThatDoesNotAnswerIsNoHandOver) {
    RuntimeFolder runtime;
    const QString name = QString("qx-test-%1-mute").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    SingleInstance later(name);
    EXPECT_FALSE(later.claim());
    // Its event loop does not run: the line is taken by the system, never answered.
    EXPECT_FALSE(later.handOver("/tmp/radio.dat", 300));
}

// The socket lies beside the lock in the runtime folder. One left by a
// crashed instance is replaced; one a running instance answers on is never
// taken from it, even when its lock has gone.
TEST(SingleInstance, TheSocketLiesBesideTheLockAndARunningOnesIsNeverRemoved) {
    RuntimeFolder runtime;
    const QString name = QString("qx-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance probe(name);
    EXPECT_EQ(QFileInfo(probe.socketPath()).absolutePath(), runtime.dir.path());
    EXPECT_EQ(QFileInfo(probe.lockPath()).absolutePath(), runtime.dir.path());

    // Left behind by a crash: a file where the socket goes.
    {
        QFile stale(probe.socketPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    QStringList received;
    QObject::connect(&first, &SingleInstance::activated,
                     [&](const QString& file) { received << file; });

    // The lock lost (cleaned away by hand): a later start may take it, but
    // the socket stays the running one's.
    ASSERT_TRUE(QFile::remove(first.lockPath()));
    SingleInstance second(name);
    EXPECT_TRUE(second.claim());
    SingleInstance later(name);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(later.lockTaken());
    EXPECT_TRUE(handOverFromElsewhere(name, "/srv/radio.dat"));
    EXPECT_EQ(received, QStringList{"/srv/radio.dat"});
}

// Without a lock at all nothing is handed over: the start goes on alone
// and says why.
TEST(SingleInstance, WithoutALockTheStartGoesOnAlone) {
    RuntimeFolder runtime;
    SingleInstance lost("no-such-folder/qx-test");
    EXPECT_FALSE(lost.claim());
    EXPECT_FALSE(lost.lockTaken());
    EXPECT_FALSE(lost.lockProblem().isEmpty());
}

// The program itself, twice and three times, on the offscreen platform with a
// home and a runtime folder of its own: a second start hands its file to the
// first and ends; once the first no longer answers, a later start opens a
// window of its own rather than ending unseen, and leaves the first one's
// socket alone.
TEST(SingleInstanceProgram, ASecondStartHandsOverOrOpensAWindowOfItsOwn) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("run"));
    QFile::setPermissions(home.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    const QString program = QStringLiteral(QX_TEST_BIN_DIR "/qx-r4410");
    const QString sample = QStringLiteral(QX_TEST_BIN_DIR "/sample.dat");
    const auto start = [&](QProcess& p, const QStringList& args) {
        p.setProcessEnvironment(env);
        p.start(program, args);
        return p.waitForStarted(5000);
    };
    const QString user = qEnvironmentVariable("USER", "user");
    const QString socket = home.filePath("run/qx-r4410-" + user + ".socket");
    const QString lock = home.filePath("run/qx-r4410-" + user + ".lock");

    QProcess first;
    ASSERT_TRUE(start(first, {sample}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 20000))
        << "the socket beside the lock";
    EXPECT_TRUE(QFileInfo::exists(lock));

    QProcess second;
    ASSERT_TRUE(start(second, {sample}));
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // The first stops answering.
    ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
    QProcess third;
    ASSERT_TRUE(start(third, {}));
    // It says so once its hand-over has timed out, then goes on to its window.
    QByteArray said;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += third.readAllStandardError();
            return said.contains("does not answer") || third.state() == QProcess::NotRunning;
        },
        20000))
        << said.toStdString();
    EXPECT_TRUE(said.contains("does not answer")) << said.toStdString();
    EXPECT_FALSE(third.waitForFinished(1000))
        << "a window of its own, not an exit: " << third.exitCode();
    third.kill();
    third.waitForFinished(5000);
    EXPECT_TRUE(QFileInfo::exists(socket)) << "the running one's socket stays";

    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    first.kill();
    first.waitForFinished(5000);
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
    EXPECT_TRUE(screen.messages.entries().empty()) << "a question is no message to keep";

    // What a box told can be read again (View > Messages).
    onBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(
        screen.messageBox("Title", "12 channels added.", MsgIcon::Information, MsgButtons::Ok),
        MsgAnswer::Ok);
    ASSERT_EQ(screen.messages.entries().size(), 1u);
    EXPECT_EQ(screen.messages.entries()[0].text, "12 channels added.");
}

}  // namespace
}  // namespace qx::ui
