// The bench window against virtual radios whose devices appear in a watched
// temporary folder, on the offscreen platform.
#include "ui/BenchWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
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
