// The bench window against virtual radios whose devices appear in a watched
// temporary folder, on the offscreen platform.
#include "ui/BenchWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/JobQueue.h"
#include "archive/ArchiveLocation.h"
#include "archive/Store.h"
#include "comm/IdentityBlock.h"
#include "image/CloneFile.h"
#include "sim/VirtualRadio.h"
#include "support/OneChannelRadio.h"
#include "support/TempDir.h"
#include "ui/SideWindows.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

using test::firstChannelName;

// The archive and the spool of a test in a folder of its own, named before
// the controller is made.
struct BenchHere {
    BenchHere() {
        qputenv("XDG_DATA_HOME", dir.path().c_str());
        qputenv(kArchiveEnv, ("sqlite:" + dir.file("archive.sqlite")).c_str());
    }
    ~BenchHere() {
        qunsetenv(kArchiveEnv);
        qunsetenv("XDG_DATA_HOME");
    }
    test::TempDir dir;
};

BenchTile* tileOf(BenchWindow& bench, const std::string& serial) {
    for (int i = 0; i < bench.tileCount(); ++i)
        if (bench.tile(i)->serial() == QString::fromStdString(serial)) return bench.tile(i);
    return nullptr;
}

// Clone > Bench mode opens beside the main window, which stays usable. Two
// radios with rows of the table and one without are plugged in: the two are
// written, kept in the archive and told "done, unplug"; the third is told it
// has no job and is never touched. The archive's waiting job is counted, and
// Stop leaves the bench ready to start again.
TEST(BenchWindow, WritesTheRadiosWithRowsAndLeavesTheOtherAlone) {
    BenchHere here;
    WindowFixture w(ModelKind::Lmr);
    const std::string folder = here.dir.file("by-id");
    std::filesystem::create_directory(folder);
    const std::string tmpl = here.dir.file("template.dat");
    cmcEeprom memory = test::oneChannelRadio("DISPATCH");
    ASSERT_EQ(saveCloneFile(tmpl, memory), 0);
    const std::vector<std::string> serials = {"12340100480", "12340100481", "12340100482"};
    const std::string table = here.dir.file("table.csv");
    test::writeFile(table,
                    "serial,mch_text@0\n" + serials[0] + ",ALPHA\n" + serials[1] + ",BRAVO\n");
    // A job queued for a radio that never comes: it waits.
    const JobsFromTable queued = jobsFromTable(w.controller.texts, w.controller.shell, w.settings,
                                               tmpl, "serial,mch_text@0\n12340100489,ZULU\n");
    ASSERT_TRUE(queued.problems.empty());
    auto store = openStore(w.controller.archive.location());
    ASSERT_TRUE(store) << store.status.message;
    ASSERT_TRUE(store.value->addJobs(queued.templateImage, queued.jobs));

    QAction* entry = w.window.findChild<QAction*>(QStringLiteral("benchMode"));
    ASSERT_NE(entry, nullptr) << "Clone > Bench mode...";
    entry->trigger();
    auto* bench = w.window.findChild<BenchWindow*>();
    ASSERT_NE(bench, nullptr);
    EXPECT_FALSE(bench->isModal());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return bench->jobCounts()->text() ==
                   QStringLiteral("Jobs in the archive: 1 waiting, 0 done, 0 failed.");
        },
        30000))
        << bench->jobCounts()->text().toStdString();

    bench->setWatchedFolder(QString::fromStdString(folder));
    bench->setTemplatePath(QString::fromStdString(tmpl));
    bench->setTablePath(QString::fromStdString(table));
    ASSERT_TRUE(bench->start()) << bench->status()->text().toStdString();
    EXPECT_FALSE(bench->startButton()->isEnabled());
    EXPECT_TRUE(bench->stopButton()->isEnabled());

    const auto radios = test::oneChannelRadios("OLD", serials);
    ASSERT_EQ(radios.size(), serials.size());
    for (std::size_t i = 0; i < radios.size(); ++i) {
        const std::string link = folder + "/usb-radio-" + std::to_string(i);
        ASSERT_EQ(::symlink(radios[i]->devicePath().c_str(), link.c_str()), 0);
    }
    int ended = 0;
    QObject::connect(bench, &BenchWindow::radioEnded, [&ended] { ++ended; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 3; }, 120000));

    ASSERT_EQ(bench->tileCount(), 3);
    const char* const names[] = {"ALPHA       ", "BRAVO       "};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        BenchTile* tile = tileOf(*bench, serials[i]);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->advice(), QStringLiteral("done, unplug"));
        EXPECT_EQ(tile->row(), QStringLiteral("row %1").arg(i + 2));
        EXPECT_EQ(tile->percent(), 100);
        EXPECT_TRUE(tile->port().endsWith(QStringLiteral("usb-radio-%1").arg(i)));
        EXPECT_EQ(firstChannelName(radios[i]->memory()), names[i]);
        // Kept through the archive's thread, a moment after the radio ended.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return store.value->history(serials[i]).value.size() == 3u; }, 10000))
            << "its backup, the write and the verification";
    }
    BenchTile* other = tileOf(*bench, serials[2]);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->advice(), QStringLiteral("no job, unplug"));
    EXPECT_TRUE(other->message().contains(QString::fromStdString(serials[2])))
        << other->message().toStdString();
    EXPECT_EQ(radios[2]->activity().readsStarted, 0);
    EXPECT_EQ(radios[2]->activity().writesStarted, 0);
    EXPECT_EQ(firstChannelName(radios[2]->memory()), "OLD         ");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return bench->jobCounts()->text() ==
                   QStringLiteral("Jobs in the archive: 1 waiting, 0 done, 0 failed.");
        },
        5000));

    bench->stopButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!bench->running(), 10000);
    EXPECT_TRUE(bench->startButton()->isEnabled());
    EXPECT_FALSE(bench->stopButton()->isEnabled());
    // Kept through the archive's thread: there as soon as it answered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.value->fleetRuns().value.size() == 1u; }, 10000))
        << "the bench's run is kept";
}

// A bench window opened from the menu, watching a folder of its own, with the
// fleet table given.
struct OpenBench {
    OpenBench(BenchHere& here, WindowFixture& w, const std::string& table) {
        folder = here.dir.file("by-id");
        std::filesystem::create_directory(folder);
        const std::string tmpl = here.dir.file("template.dat");
        cmcEeprom memory = test::oneChannelRadio("DISPATCH");
        EXPECT_EQ(saveCloneFile(tmpl, memory), 0);
        templatePath = tmpl;
        w.window.findChild<QAction*>(QStringLiteral("benchMode"))->trigger();
        bench = w.window.findChild<BenchWindow*>();
        EXPECT_NE(bench, nullptr);
        if (!bench) return;
        bench->setWatchedFolder(QString::fromStdString(folder));
        if (!table.empty()) {
            const std::string path = here.dir.file("table.csv");
            test::writeFile(path, table);
            bench->setTemplatePath(QString::fromStdString(tmpl));
            bench->setTablePath(QString::fromStdString(path));
        }
    }
    // Links the radio's device into the watched folder as `cable`.
    void plug(const sim::VirtualRadio& radio, const std::string& cable) {
        EXPECT_EQ(::symlink(radio.devicePath().c_str(), (folder + "/" + cable).c_str()), 0);
    }
    std::string folder, templatePath;
    BenchWindow* bench = nullptr;
};

// One tile a cable, the newest first: a radio plugged into a cable in use
// takes its tile, and an unplugged radio's tile is dimmed. Each tile names
// its row's own line.
TEST(BenchWindow, OneTileACableTheNewestFirst) {
    BenchHere here;
    WindowFixture w(ModelKind::Lmr);
    const std::vector<std::string> serials = {"12340100450", "12340100451", "12340100452"};
    OpenBench o(here, w,
                "serial,mch_text@0\n" + serials[0] + ",ALPHA\n" + serials[1] + ",BRAVO\n" +
                    serials[2] + ",CHARLIE\n");
    ASSERT_NE(o.bench, nullptr);
    BenchWindow& bench = *o.bench;
    ASSERT_TRUE(bench.start()) << bench.status()->text().toStdString();
    const auto radios = test::oneChannelRadios("OLD", serials);
    ASSERT_EQ(radios.size(), serials.size());
    int ended = 0;
    QObject::connect(&bench, &BenchWindow::radioEnded, [&ended] { ++ended; });
    o.plug(*radios[0], "usb-cable-a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 120000));
    o.plug(*radios[1], "usb-cable-b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 2; }, 120000));
    ASSERT_EQ(bench.tileCount(), 2);
    EXPECT_EQ(bench.tile(0)->serial().toStdString(), serials[1]);
    EXPECT_EQ(bench.tile(0)->row(), QStringLiteral("row 3"));
    EXPECT_EQ(bench.tile(1)->serial().toStdString(), serials[0]);
    EXPECT_EQ(bench.tile(1)->row(), QStringLiteral("row 2"));

    std::filesystem::remove(o.folder + "/usb-cable-a");
    QTRY_VERIFY_WITH_TIMEOUT(bench.tile(1)->dimmed(), 10000);
    EXPECT_FALSE(bench.tile(0)->dimmed());
    o.plug(*radios[2], "usb-cable-a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 3; }, 120000));
    ASSERT_EQ(bench.tileCount(), 2) << "the cable's tile taken over";
    EXPECT_EQ(bench.tile(0)->serial().toStdString(), serials[2]);
    EXPECT_EQ(bench.tile(0)->row(), QStringLiteral("row 4"));
    EXPECT_FALSE(bench.tile(0)->dimmed());
    EXPECT_EQ(bench.tile(1)->serial().toStdString(), serials[1]);
    bench.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!bench.running(), 10000);
}

// A job queued while the bench runs is listed within seconds, and shown
// taken by this bench while its radio is written. Closed then, the window
// stays open until that radio and the table's are written and verified, and
// the messages hold one line for each.
TEST(BenchWindow, ClosingWaitsForEveryRadioBeingWritten) {
    BenchHere here;
    WindowFixture w(ModelKind::Lmr);
    const std::string fromTable = "12340100440", queuedLater = "12340100441";
    OpenBench o(here, w, "serial,mch_text@0\n" + fromTable + ",ALPHA\n");
    ASSERT_NE(o.bench, nullptr);
    BenchWindow& bench = *o.bench;
    ASSERT_TRUE(bench.isVisible());
    ASSERT_TRUE(bench.start()) << bench.status()->text().toStdString();

    const JobsFromTable queued =
        jobsFromTable(w.controller.texts, w.controller.shell, w.settings, o.templatePath,
                      "serial,mch_text@0\n" + queuedLater + ",BRAVO\n");
    ASSERT_TRUE(queued.problems.empty());
    auto store = openStore(w.controller.archive.location());
    ASSERT_TRUE(store) << store.status.message;
    ASSERT_TRUE(store.value->addJobs(queued.templateImage, queued.jobs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return bench.jobCounts()->text().contains(QStringLiteral("1 waiting")); }, 30000))
        << bench.jobCounts()->text().toStdString();

    const auto radios = test::oneChannelRadios("OLD", {fromTable, queuedLater});
    ASSERT_EQ(radios.size(), 2u);
    for (const auto& radio : radios)
        radio->setPace(76800);
    o.plug(*radios[0], "usb-radio-0");
    o.plug(*radios[1], "usb-radio-1");
    const auto jobState = [&] {
        QTreeWidgetItem* item = bench.jobList()->topLevelItem(0);
        return item ? item->text(1) : QString();
    };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return jobState() == QStringLiteral("taken by this bench"); }, 60000))
        << jobState().toStdString();
    const auto writing = [&] {
        int n = 0;
        for (int i = 0; i < bench.tileCount(); ++i)
            n += bench.tile(i)->phase() == QStringLiteral("writing");
        return n == 2;
    };
    ASSERT_TRUE(QTest::qWaitFor(writing, 120000));
    // Read from across the bench, every digit of it.
    for (int i = 0; i < bench.tileCount(); ++i) {
        const QLabel* serial = bench.tile(i)->serialLabel();
        EXPECT_GE(serial->width(), serial->fontMetrics().horizontalAdvance(serial->text()))
            << serial->text().toStdString();
    }

    // What the tiles show as the bench stops: the window goes with its
    // close.
    std::map<std::string, QString> shownAtTheEnd;
    QObject::connect(&bench, &BenchWindow::stopped, [&] {
        for (int i = 0; i < bench.tileCount(); ++i)
            shownAtTheEnd[bench.tile(i)->serial().toStdString()] = bench.tile(i)->advice();
    });
    QPointer<BenchWindow> window(&bench);
    bench.close();
    EXPECT_TRUE(bench.isVisible()) << "open while radios are written";
    EXPECT_EQ(bench.stopButton()->text(), QStringLiteral("Stopping..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 120000));
    const std::vector<std::string> serials = {fromTable, queuedLater};
    for (std::size_t i = 0; i < serials.size(); ++i) {
        SCOPED_TRACE(serials[i]);
        EXPECT_EQ(shownAtTheEnd[serials[i]], QStringLiteral("done, unplug"));
        EXPECT_EQ(firstChannelName(radios[i]->memory()), i ? "BRAVO       " : "ALPHA       ");
        int lines = 0;
        for (const LoggedMessage& m : w.controller.shell.messages.entries())
            if (m.text.find(serials[i]) != std::string::npos) {
                ++lines;
                EXPECT_TRUE(m.text.starts_with("Wrote and verified " + serials[i])) << m.text;
            }
        EXPECT_EQ(lines, 1);
    }
}

// An archive out of reach is said in one line where its jobs would be.
TEST(BenchWindow, AnArchiveOutOfReachIsSaidInOneLine) {
    test::TempDir place;
    const std::string folder = place.file("archive");
    test::writeFile(folder, "not a folder");
    qputenv("XDG_DATA_HOME", place.path().c_str());
    qputenv(kArchiveEnv, ("sqlite:" + folder + "/archive.sqlite").c_str());
    {
        WindowFixture w(ModelKind::Lmr);
        BenchWindow bench(w.controller);
        (void)QTest::qWaitFor([&] { return bench.jobCounts()->text().startsWith("The archive"); },
                              30000);
        const QString line = bench.jobCounts()->text();
        EXPECT_TRUE(line.startsWith(QStringLiteral("The archive cannot be reached")))
            << line.toStdString();
        EXPECT_FALSE(line.contains('\n'));
    }
    qunsetenv(kArchiveEnv);
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace qx::ui
