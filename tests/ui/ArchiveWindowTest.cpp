// Clone > Radio archive: the radios kept, found as the user types, their
// versions opened, compared and printed; an archive out of reach said in
// one line until Refresh finds it again.
#include "ui/ArchiveWindow.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/ArchiveRecords.h"
#include "app/FileCommands.h"
#include "common/Paths.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "overlay/ItemIds.h"
#include "sheets/HeadlessSheet.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "ui/CompareWindow.h"
#include "ui/PortMenu.h"
#include "ui/PrintDialogs.h"
#include "ui/SideWindows.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

// The search cases below rely on "0100" occurring only in kSerial and "5678" only in kOtherSerial.
constexpr const char* kSerial = "12340100482";
constexpr const char* kOtherSerial = "56780000017";

// The archive and the spool of a test in a folder of its own, named before
// the controller is made.
struct ArchiveHere {
    // The base is built before a derived fixture's members, so the variables are set before any
    // controller reads them. Without a location, the archive is an SQLite file in the test's
    // directory.
    explicit ArchiveHere(const std::string& location = {}) {
        // The data home points into the temporary directory, so nothing outside the test is
        // touched.
        qputenv("XDG_DATA_HOME", dir.path().c_str());
        qputenv(kArchiveEnv,
                (location.empty() ? "sqlite:" + dir.file("archive.sqlite") : location).c_str());
    }
    ~ArchiveHere() {
        qunsetenv(kArchiveEnv);
        qunsetenv("XDG_DATA_HOME");
    }
    test::TempDir dir;
};

// Opens a saved file and returns only the first kEepromSize bytes of the image.
std::vector<std::uint8_t> memoryOf(const std::string& path) {
    cmcEeprom memory;
    EXPECT_EQ(openCloneFile(path, memory, false), kFileOk) << path;
    return {memory.bytes(), memory.bytes() + place::kEepromSize};
}

// The sample as a radio holds it, with its time-out timer at `seconds`.
std::vector<std::uint8_t> sampleWithTimeout(WindowFixture& w, const std::string& seconds,
                                            const std::string& path) {
    // Opens the sample, types the timer value into the time-out cell, saves to path, and returns
    // the bytes of the saved file.
    Document& doc = w.controller.doc;
    EXPECT_TRUE(doc.open(test::kSample));
    EXPECT_TRUE(typeIntoCell(doc.cells(),
                             CellRef::temporary(kTitleCellType, item::CL_Comm_Tot_Timer, 0),
                             seconds)
                    .taken);
    EXPECT_TRUE(doc.save(path));
    return memoryOf(path);
}

void keep(Store& store, VersionKind kind, const std::string& serial,
          const std::vector<std::uint8_t>& image, int hoursAgo) {
    // The image bytes go at the start of a kImageSize memory filled with 0xFF, so everything past
    // them reads 0xFF.
    cmcEeprom memory(place::kImageSize);
    memory.fill(0xFF);
    memory.writeBlock(0, image.data(), std::int64_t(image.size()));
    Version v = versionOfMemory(kind, serial, memory);
    // The time is backdated by hoursAgo, which sets the order in which the window lists radios and
    // versions.
    v.time = archiveNow() - std::chrono::hours(hoursAgo);
    stampHere(v);
    ASSERT_TRUE(store.record(v)) << v.serial;
}

QStringList column(const QTreeWidget* list, int c) {
    QStringList texts;
    // Hidden rows are skipped, because the search hides radios instead of removing them.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (!list->topLevelItem(i)->isHidden()) texts << list->topLevelItem(i)->text(c);
    return texts;
}

// The window's questions to the archive's thread answered.
bool answered(ArchiveWindow* window) {
    // Waits up to 30 seconds for the window to stop asking the archive's thread.
    return QTest::qWaitFor([window] { return !window->asking(); }, 30000);
}

void choose(QTreeWidget* list, const QStringList& firstColumn) {
    // Replaces any selection with the rows whose first column is listed.
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (firstColumn.contains(list->topLevelItem(i)->text(0)))
            list->topLevelItem(i)->setSelected(true);
}

// Three radios: two versions of one (the time-out timer changed between
// them), a write into another, a read of one that told no serial number.
struct FilledArchive : ArchiveHere {
    // The versions are kept 5, 4, 3 and 1 hours ago. kSerial's newest is 1 hour old,
    // kOtherSerial's 3 and the serial-less read 4, which gives the listing order kSerial,
    // kOtherSerial, "no serial", with 2, 1 and 1 versions.
    FilledArchive() {
        auto opened = openStore(w.controller.archive.location());
        EXPECT_TRUE(opened) << opened.status.message;
        // Without a store, nothing is recorded and the tests fail on the expectation above.
        if (!opened) return;
        Store* store = opened.value.get();
        first = sampleWithTimeout(w, "60", dir.file("first.dat"));
        second = sampleWithTimeout(w, "120", dir.file("second.dat"));
        keep(*store, VersionKind::Read, kSerial, first, 5);
        keep(*store, VersionKind::Read, {}, memoryOf(dataFilePath("Initial_Pmr.dat")), 4);
        keep(*store, VersionKind::Written, kOtherSerial,
             memoryOf(dataFilePath("Initial_LmrLtr.dat")), 3);
        keep(*store, VersionKind::Read, kSerial, second, 1);
        // The document leaves second.dat for a new Lmr image before the window opens.
        w.controller.doc.newImage(ModelKind::Lmr);
        EXPECT_TRUE(caughtUp(w));
    }
    ArchiveWindow* open() {
        // The menu entry is found by its object name and triggered as the user would.
        QAction* entry = w.window.menuBar()->findChild<QAction*>("radioArchive");
        EXPECT_NE(entry, nullptr) << "Clone > Radio archive...";
        if (entry) entry->trigger();
        ArchiveWindow* window = w.window.findChild<ArchiveWindow*>();
        EXPECT_TRUE(window && answered(window));
        return window;
    }
    // Declared after the ArchiveHere base, so the controller is built with the archive variables
    // already set.
    WindowFixture w{ModelKind::Lmr};
    std::vector<std::uint8_t> first, second;
};

TEST(ArchiveWindow, ListsTheRadiosNewestFirstFindsThemAsTypedAndShowsAHistory) {
    FilledArchive a;
    ArchiveWindow* window = a.open();
    ASSERT_NE(window, nullptr);
    // The status line stays hidden while the archive is reachable; its text is printed if it
    // shows.
    EXPECT_FALSE(window->status()->isVisibleTo(window)) << window->status()->text().toStdString();
    QTreeWidget* radios = window->radios();
    EXPECT_EQ(column(radios, 0), QStringList({kSerial, kOtherSerial, "no serial"}));
    EXPECT_EQ(column(radios, 4), QStringList({"2", "1", "1"}));
    // Column 2 holds the last read and column 3 the last write, which only kOtherSerial has.
    EXPECT_FALSE(radios->topLevelItem(0)->text(2).isEmpty()) << "last read";
    EXPECT_TRUE(radios->topLevelItem(0)->text(3).isEmpty()) << "never written";
    EXPECT_FALSE(radios->topLevelItem(1)->text(3).isEmpty()) << "written";

    // The newest radio is chosen: its history, newest version on top.
    EXPECT_EQ(window->chosenRadio(), kSerial);
    EXPECT_EQ(column(window->history(), 0), QStringList({"2", "1"}));
    EXPECT_EQ(column(window->history(), 2), QStringList({"read", "read"}));

    struct Case {
        const char* typed;
        QStringList found;
    };
    // The cases cover a match on each serial, a match on none, and an empty text that shows all
    // three radios again.
    for (const Case& c :
         {Case{"5678", {kOtherSerial}}, Case{"0100", {kSerial}}, Case{"nothing like it", {}},
          Case{"", {kSerial, kOtherSerial, "no serial"}}}) {
        window->search()->setText(c.typed);
        ASSERT_TRUE(answered(window));
        EXPECT_EQ(column(radios, 0), c.found) << c.typed;
    }

    // Closed and opened again, it is where the user left it.
    window->move(window->pos() + QPoint(40, 30));
    const QRect place = window->geometry();
    QPointer<ArchiveWindow> closed = window;
    window->close();
    // Waiting until the QPointer clears shows that closing deletes the window, so showArchive must
    // build a new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }));
    ArchiveWindow* again = a.w.window.sideWindows()->showArchive();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->geometry(), place);
}

TEST(ArchiveWindow, AVersionOpensAsAnUntitledImageNamedByItsRadioAfterTheUsualQuestion) {
    FilledArchive a;
    ArchiveWindow* window = a.open();
    ASSERT_NE(window, nullptr);
    Document& doc = a.w.controller.doc;
    // Typing 30 leaves the document with unsaved changes, so opening a version asks first.
    ASSERT_TRUE(typeIntoCell(doc.cells(),
                             CellRef::temporary(kTitleCellType, item::CL_Comm_Tot_Timer, 0), "30")
                    .taken);
    const std::vector<std::uint8_t> before(doc.image().bytes(),
                                           doc.image().bytes() + place::kEepromSize);
    choose(window->history(), {"1"});

    // Cancel must refuse the open and leave the image's bytes untouched.
    a.w.screen.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(window->openChosen()) << "the unsaved changes kept";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), doc.image().bytes()));

    // No discards the changes and opens version 1.
    a.w.screen.answer(MsgAnswer::No);
    ASSERT_TRUE(window->openChosen());
    ASSERT_TRUE(answered(window));
    ASSERT_TRUE(caughtUp(a.w));
    // The image is the version's bytes as File Open makes a file's.
    std::unique_ptr<Document> file = doc.openBeside(a.dir.file("first.dat"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(doc.kind(), file->kind());
    EXPECT_TRUE(std::equal(file->image().bytes(), file->image().bytes() + place::kEepromSize,
                           doc.image().bytes()));
    EXPECT_TRUE(doc.untitled());
    // The untitled image takes the serial and version number as its title.
    EXPECT_EQ(doc.title(), std::string(kSerial) + " #1");
    EXPECT_TRUE(a.w.window.windowTitle().contains(QString(kSerial) + " #1"))
        << a.w.window.windowTitle().toStdString();
}

TEST(ArchiveWindow, TwoVersionsCompareTheirSettingsAndPrintAsAReport) {
    FilledArchive a;
    ArchiveWindow* window = a.open();
    ASSERT_NE(window, nullptr);
    // Versions 1 and 2 differ only in the time-out timer, 60 against 120, so one row is expected.
    choose(window->history(), {"1", "2"});
    auto* compare = window->findChild<QPushButton*>("archiveCompare");
    ASSERT_TRUE(compare && compare->isEnabled());
    compare->click();
    // Opened once the archive has handed out both versions.
    CompareWindow* compared = nullptr;
    (void)QTest::qWaitFor([&] { return (compared = a.w.window.findChild<CompareWindow*>()); },
                          30000);
    ASSERT_NE(compared, nullptr) << "boxes: " << a.w.screen.boxes.size();
    QTreeWidget* list = compared->list();
    ASSERT_EQ(list->topLevelItemCount(), 1) << compared->summary()->text().toStdString();
    EXPECT_EQ(list->headerItem()->text(3), QString(kSerial) + " #1");
    EXPECT_EQ(list->headerItem()->text(4), QString(kSerial) + " #2");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Time-out timer (s)");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "60.000");
    EXPECT_EQ(list->topLevelItem(0)->text(4), "120.000");

    const ComparisonReport report = compared->report();
    // The newer version is set against the older one.
    EXPECT_EQ(report.title,
              std::string("Settings of ") + kSerial + " #2 against " + kSerial + " #1");
    ASSERT_EQ(report.lines.size(), 2U);
    EXPECT_EQ(report.lines[0], compared->summary()->text().toStdString());
    EXPECT_EQ(report.lines[1], "Common / Time-out timer (s): 60.000 -> 120.000");
    // Printing to a PDF file lets the test check the file's "%PDF-" header and the status line
    // that counts its pages.
    QPrinter pdf;
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(QString::fromStdString(a.dir.file("differences.pdf")));
    ASSERT_TRUE(a.w.window.printing()->printReportWith(pdf, report));
    EXPECT_EQ(test::readFile(a.dir.file("differences.pdf")).substr(0, 5), "%PDF-");
    EXPECT_EQ(a.w.screen.status, "1 page printed to " + a.dir.file("differences.pdf"));
}

TEST(ArchiveWindow, WritesAVersionThroughTheCloneWriteIntoTheRadio) {
    FilledArchive a;
    // A virtual radio stands on the port, so the write and the read back run without hardware.
    ASSERT_TRUE(a.w.window.ports()->useVirtualRadio());
    ArchiveWindow* window = a.open();
    ASSERT_NE(window, nullptr);
    choose(window->history(), {"2"});
    auto* write = window->findChild<QPushButton*>("archiveWrite");
    ASSERT_TRUE(write && write->isEnabled());
    write->click();
    ASSERT_TRUE(answered(window));
    // Writing first opens the version, so the document takes its title.
    EXPECT_EQ(a.w.controller.doc.title(), std::string(kSerial) + " #2");
    // The clone write runs on its own, so the test waits up to 60 seconds for it to finish before
    // checking for error boxes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.w.controller.cloneCommands.busy(); }, 60000));
    EXPECT_TRUE(std::none_of(a.w.screen.boxes.begin(), a.w.screen.boxes.end(),
                             [](const auto& b) { return b.icon == MsgIcon::Error; }));

    // Read back, the radio holds the version's time-out timer.
    std::optional<int> code;
    // The read replaces the document with what the radio holds.
    ASSERT_TRUE(a.w.controller.cloneCommands.cloneRead([&](int c) { code = c; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return code.has_value(); }, 60000));
    ASSERT_EQ(code, 0);
    // Typing 120 is reported as unchanged only if the timer read back is already 120.
    EXPECT_EQ(typeIntoCell(a.w.controller.doc.cells(),
                           CellRef::temporary(kTitleCellType, item::CL_Comm_Tot_Timer, 0), "120")
                  .verdict,
              Verdict::Unchanged);
}

TEST(ArchiveWindow, AnArchiveOutOfReachIsSaidInOneLineUntilRefreshFindsIt) {
    test::TempDir place;
    // A file stands where the archive's folder should be.
    const std::string folder = place.file("archive");
    // A plain file sits where the archive's folder should be, so the SQLite file under it cannot
    // be created.
    test::writeFile(folder, "not a folder");
    ArchiveHere here("sqlite:" + folder + "/archive.sqlite");
    WindowFixture w(ModelKind::Lmr);
    ArchiveWindow* window = w.window.sideWindows()->showArchive();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(answered(window));
    EXPECT_TRUE(window->status()->isVisibleTo(window));
    EXPECT_FALSE(window->status()->text().isEmpty());
    // The failure must show as a single line, with no radios listed.
    EXPECT_FALSE(window->status()->text().contains('\n'));
    EXPECT_EQ(window->radios()->topLevelItemCount(), 0);

    // Replacing the file with a folder makes the archive reachable, and Refresh must then hide the
    // status line.
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    auto* refresh = window->findChild<QPushButton*>("archiveRefresh");
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    ASSERT_TRUE(answered(window));
    EXPECT_FALSE(window->status()->isVisibleTo(window)) << window->status()->text().toStdString();
}

}  // namespace
}  // namespace qx::ui
