// The fleet write window against virtual radios it serves itself, on the
// offscreen platform with the core's scripted screen answering.
#include "ui/FleetWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "app/AppItemOperations.h"
#include "app/FileCommands.h"
#include "app/Fleet.h"
#include "support/OneChannelRadio.h"
#include "support/TempDir.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

// The serial numbers the window's first two virtual radios get.
constexpr const char* kFirstSerial = "12340100482";
constexpr const char* kSecondSerial = "12340100483";

std::string problems(const FleetWindow& fleet) {
    std::string text;
    for (int i = 0; i < fleet.problemList()->count(); ++i)
        text += fleet.problemList()->item(i)->text().toStdString() + "\n";
    return text;
}

struct FleetFixture {
    FleetFixture() {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path()));
        // The open image holds a channel: a radio takes no image without one.
        cmcEeprom memory = test::oneChannelRadio("DISPATCH");
        EXPECT_EQ(saveCloneFile(data.file("open.dat"), memory), 0);
        EXPECT_TRUE(w.controller.doc.commands().openPath(data.file("open.dat")));
        fleet.serialDevices = [] { return std::vector<SerialDevice>{}; };
        fleet.refreshPorts();
    }
    ~FleetFixture() { qunsetenv("XDG_DATA_HOME"); }
    bool loadTable(const std::string& text) {
        test::writeFile(data.file("table.csv"), text);
        return fleet.loadTable(QString::fromStdString(data.file("table.csv")));
    }
    bool runToEnd() {
        QDeadlineTimer deadline(120000);
        while (fleet.running() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // The end is taken from the event loop.
        QCoreApplication::processEvents();
        return !fleet.running();
    }
    QString cell(int row, int column) const {
        const QTreeWidgetItem* item = fleet.radioTable()->topLevelItem(row);
        return item ? item->text(column) : QString();
    }
    test::TempDir data;
    WindowFixture w{ModelKind::Lmr};
    FleetWindow fleet{w.controller.doc};
};

// Two radios, each with its row, written from the open image; the open image
// itself stays as it was, and the report saved as CSV reads back with no
// radio left to write.
TEST(FleetWindow, WritesEveryRadioFromTheOpenImage) {
    FleetFixture f;
    const cmcEeprom& image = f.w.controller.doc.image();
    const std::vector<std::uint8_t> before(image.bytes(), image.bytes() + image.size());
    ASSERT_EQ(f.fleet.startVirtualRadios(2), 2);
    ASSERT_EQ(f.fleet.checkedPorts().size(), 2u) << "the radios started are ticked";
    ASSERT_TRUE(f.loadTable(std::string("serial,mch_text@0\n") + kFirstSerial + ",ALPHA\n" +
                            kSecondSerial + ",BRAVO\n"));
    EXPECT_TRUE(f.fleet.tableReady()) << problems(f.fleet);
    EXPECT_TRUE(f.fleet.startButton()->isEnabled());

    ASSERT_TRUE(f.fleet.start());
    EXPECT_FALSE(f.fleet.startButton()->isEnabled());
    EXPECT_TRUE(f.fleet.cancelButton()->isEnabled());
    ASSERT_TRUE(f.runToEnd());

    ASSERT_EQ(f.fleet.radioTable()->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.cell(i, 6), QStringLiteral("written")) << f.cell(i, 9).toStdString();
        EXPECT_EQ(f.cell(i, 1), QString::fromLatin1(i ? kSecondSerial : kFirstSerial));
        EXPECT_EQ(f.cell(i, 3), QString::number(i + 2)) << "the row's line";
        EXPECT_GT(f.cell(i, 8).toInt(), 0) << "the settings changed against the backup";
    }
    EXPECT_TRUE(f.fleet.summary()->text().startsWith("2 of 2 radios written"))
        << f.fleet.summary()->text().toStdString();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image.bytes()))
        << "the open image is not changed";

    const std::string report = f.data.file("report.csv");
    ASSERT_TRUE(f.fleet.saveReport(QString::fromStdString(report)));
    std::map<std::string, int> failed;
    ASSERT_TRUE(failedInReport(test::readFile(report), failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(f.fleet.onlyNotWritten()->isEnabled()) << "nothing to write again";
    EXPECT_TRUE(f.w.screen.boxes.size() == 1) << "only the question before the write";
}

// A table at fault names the place of each fault, and Start stays off.
TEST(FleetWindow, TableProblemsKeepStartOff) {
    FleetFixture f;
    f.fleet.addPort(QStringLiteral("/dev/null"));
    ASSERT_TRUE(f.loadTable(std::string("serial,no_such_item\n") + kFirstSerial + ",1\n" +
                            kFirstSerial + ",2\n"));
    QStringList shown;
    for (int i = 0; i < f.fleet.problemList()->count(); ++i)
        shown << f.fleet.problemList()->item(i)->text();
    EXPECT_TRUE(shown.contains(
        QStringLiteral("line 3, column 1 (serial): serial 12340100482 is already the key of "
                       "line 2")))
        << shown.join('\n').toStdString();
    EXPECT_FALSE(f.fleet.tableReady());
    EXPECT_FALSE(f.fleet.startButton()->isEnabled());
    EXPECT_FALSE(f.fleet.start());

    // Once the shape is right, the cells are checked against the template.
    ASSERT_TRUE(f.loadTable(std::string("serial,no_such_item\n") + kFirstSerial + ",1\n"));
    ASSERT_EQ(f.fleet.problemList()->count(), 1);
    EXPECT_TRUE(f.fleet.problemList()->item(0)->text().startsWith(
        "line 2, column 2 (no_such_item): 'no_such_item' names no item"))
        << problems(f.fleet);
    EXPECT_FALSE(f.fleet.startButton()->isEnabled());
    EXPECT_TRUE(f.w.screen.boxes.empty()) << "nothing was asked, no radio touched";
}

// Closing while radios are written asks; declined, the run goes on; agreed,
// every radio stops at a safe point and the window closes once they have.
TEST(FleetWindow, ClosingWhileWritingAsksAndStopsSafely) {
    FleetFixture f;
    f.fleet.show();
    ASSERT_EQ(f.fleet.startVirtualRadios(2), 2);
    ASSERT_TRUE(f.loadTable("serial,mch_text@0\n*,UNIT {n}\n"));
    ASSERT_TRUE(f.fleet.start()) << problems(f.fleet);
    // Nothing has run yet: the radios are at their first question.
    f.w.screen.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(f.fleet.close());
    EXPECT_TRUE(f.fleet.running()) << "declined: the radios go on";
    EXPECT_FALSE(f.fleet.close()) << "agreed: it waits for the radios";
    EXPECT_EQ(f.w.screen.boxes.size(), 3u);
    ASSERT_TRUE(f.runToEnd());
    for (const FleetRadio& r : f.fleet.radios())
        EXPECT_NE(r.state, FleetState::Pending) << r.port;
    bool partly = false;
    for (const FleetRadio& r : f.fleet.radios())
        partly = partly || r.state == FleetState::PartlyWritten;
    EXPECT_EQ(f.fleet.isVisible(), partly) << "a half-written radio stays in view";
}

// Closed while a radio is half-way through its write, the window stays open
// until the radio is written, then closes; the messages hold its line.
TEST(FleetWindow, ClosingMidWriteFinishesTheRadioFirst) {
    FleetFixture f;
    f.fleet.show();
    sim::VirtualRadio radio(test::oneChannelRadio("OLD"));
    radio.setPace(76800);
    std::string error;
    ASSERT_TRUE(radio.start(&error)) << error;
    f.fleet.addPort(QString::fromStdString(radio.devicePath()));
    ASSERT_EQ(f.fleet.checkedPorts().size(), 1u);
    ASSERT_TRUE(f.loadTable("serial,mch_text@0\n*,UNIT {n}\n"));
    ASSERT_TRUE(f.fleet.start()) << problems(f.fleet);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTreeWidgetItem* item = f.fleet.radioTable()->topLevelItem(0);
            return item && item->text(4) == QStringLiteral("writing") &&
                   radio.activity().writesStarted > 0;
        },
        120000));
    EXPECT_FALSE(f.fleet.close());
    EXPECT_TRUE(f.fleet.isVisible());
    EXPECT_EQ(f.fleet.cancelButton()->text(), QStringLiteral("Stopping..."));
    ASSERT_TRUE(f.runToEnd());
    ASSERT_EQ(f.fleet.radios().size(), 1u);
    EXPECT_EQ(f.fleet.radios()[0].state, FleetState::Written) << f.fleet.radios()[0].message;
    EXPECT_EQ(test::firstChannelName(radio.memory()), "UNIT 1      ");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.fleet.isVisible(); }, 5000));
    int lines = 0;
    for (const LoggedMessage& m : f.w.controller.shell.messages.entries())
        lines += m.text.starts_with("Wrote ") &&
                 m.text.find(" on " + radio.devicePath().substr(5)) != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// Open report shows the report of the run in the window: after a second run
// never the file the first one was saved in.
TEST(FleetWindow, OpenReportOpensTheReportOfTheRunShown) {
    FleetFixture f;
    QString opened;
    f.fleet.openUrl = [&opened](const QUrl& url) {
        opened = url.toLocalFile();
        return true;
    };
    ASSERT_EQ(f.fleet.startVirtualRadios(1), 1);
    ASSERT_TRUE(f.loadTable("serial,mch_text@0\n*,UNIT {n}\n"));
    ASSERT_TRUE(f.fleet.start()) << problems(f.fleet);
    ASSERT_TRUE(f.runToEnd());
    const std::string first = f.data.file("first.csv");
    ASSERT_TRUE(f.fleet.saveReport(QString::fromStdString(first)));
    f.fleet.openReportButton()->click();
    EXPECT_EQ(opened.toStdString(), first);

    f.fleet.addPort(QString::fromStdString(f.data.file("no-such-port")));
    ASSERT_TRUE(f.fleet.start()) << problems(f.fleet);
    ASSERT_TRUE(f.runToEnd());
    ASSERT_EQ(f.fleet.radios().size(), 2u);
    opened.clear();
    f.fleet.openReportButton()->click();
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_NE(opened.toStdString(), first);
    EXPECT_EQ(test::readFile(opened.toStdString()), fleetReportCsv(f.fleet.radios()));
}

// A report saved earlier, loaded into the window, makes Start write only the
// radios it says were not written, as qxr fleet write --only-failed does;
// the question counts those, and a radio left alone is skipped with a code
// of its own.
TEST(FleetWindow, ALoadedReportWritesOnlyItsRadiosNotWritten) {
    FleetFixture f;
    ASSERT_EQ(f.fleet.startVirtualRadios(2), 2);
    ASSERT_TRUE(f.loadTable("serial,mch_text@0\n*,UNIT {n}\n"));

    test::writeFile(f.data.file("other.csv"), "name,value\n");
    EXPECT_FALSE(f.fleet.loadReport(QString::fromStdString(f.data.file("other.csv"))));
    ASSERT_EQ(f.w.screen.boxes.size(), 1u);
    EXPECT_NE(f.w.screen.boxes[0].text.find("is no fleet report"), std::string::npos);
    EXPECT_FALSE(f.fleet.onlyNotWritten()->isEnabled());

    const std::string report = f.data.file("earlier.csv");
    test::writeFile(report, std::string("port,serial,variant,row,counter,state,code,message\n") +
                                "/dev/pts/1," + kFirstSerial + ",Lmr,2,1,written,0,written\n" +
                                "/dev/pts/2," + kSecondSerial +
                                ",Lmr,2,2,partly written,5,no answer in time\n");
    ASSERT_TRUE(f.fleet.loadReport(QString::fromStdString(report)));
    EXPECT_TRUE(f.fleet.onlyNotWritten()->isEnabled());
    EXPECT_TRUE(f.fleet.onlyNotWritten()->isChecked());
    EXPECT_TRUE(f.fleet.onlyNotWritten()->text().contains("earlier.csv"));

    ASSERT_TRUE(f.fleet.start()) << problems(f.fleet);
    const std::string& question = f.w.screen.boxes.back().text;
    EXPECT_NE(question.find(std::string("into at most 1 radio: the one not written last time "
                                        "(serial ") +
                            kSecondSerial + ")"),
              std::string::npos)
        << question;
    ASSERT_TRUE(f.runToEnd());
    EXPECT_EQ(f.cell(0, 6), QStringLiteral("skipped"));
    EXPECT_EQ(f.cell(0, 7), QString::number(kFleetSkipped));
    EXPECT_EQ(f.cell(1, 6), QStringLiteral("written")) << f.cell(1, 9).toStdString();
    EXPECT_EQ(f.fleet.radios()[1].counter, 2) << "the count it had keeps";
}

TEST(FleetWindow, CloneMenuOpensTheWindow) {
    WindowFixture w(ModelKind::Lmr);
    QAction* entry = w.window.findChild<QAction*>(QStringLiteral("fleetWrite"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Fleet write..."));
    entry->trigger();
    auto* fleet = w.window.findChild<FleetWindow*>();
    ASSERT_NE(fleet, nullptr);
    EXPECT_TRUE(fleet->isVisible());
    fleet->close();
}

}  // namespace
}  // namespace qx::ui
