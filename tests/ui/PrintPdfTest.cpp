// The desktop program printing to PDF without a window, its pages read back
// through a PDF-to-text tool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Main.h"
#include "comm/TimerHost.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "sheets/PrintLayout.h"
#include "support/FakeScreen.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "ui/MainWindow.h"
#include "ui/PrintDialogs.h"
#include "ui/PrintPreview.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetPane.h"
#include "ui/SheetPrinter.h"

namespace qx::ui {
namespace {

// The tests that read PDFs back depend on this fixed path. The first test asserts that it exists,
// so a missing tool fails once, with a hint.
const char* kPdfToText = "/usr/bin/pdftotext";

// Text without any white space: the PDF's lines and gaps fall where the
// page's columns do, not where the cell texts have theirs.
std::string squeezed(std::string_view s) {
    // Both the printed text and the expected text are squeezed, so a cell text such as "Time-out
    // timer" still matches where the PDF breaks a line or opens a column gap inside it. Words then
    // run together, so a search can also match across neighbouring cells.
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string pdfText(const std::string& pdf) {
    // -q silences warnings, -enc UTF-8 fixes the encoding, and the trailing - sends the text to
    // standard output. A failing run is reported, but whatever text was read is still returned.
    const test::RunResult r = test::runProgram(kPdfToText, {"-q", "-enc", "UTF-8", pdf, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Each page's text; the tool ends every page with a form feed.
std::vector<std::string> pdfPages(const std::string& pdf) {
    // Starting with one empty page gives text before the first form feed somewhere to go, and each
    // form feed opens the next page. "a\fb\f" gives a, b and an empty third page, which is trimmed
    // below to leave two. Empty text gives no pages at all.
    std::vector<std::string> pages(1);
    for (char c : pdfText(pdf)) {
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    }
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

// Each page's width and height in points, as the PDF's own pages say.
std::vector<std::pair<int, int>> pdfPageSizes(const std::string& pdf, int pages) {
    const test::RunResult r =
        test::runProgram("/usr/bin/pdfinfo", {"-f", "1", "-l", std::to_string(pages), pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<int, int>> sizes;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" size: ");
        // Only per-page lines count; with -f and -l, pdfinfo prints one size line for each page in
        // the range.
        if (line.rfind("Page", 0) != 0 || at == std::string::npos) continue;
        // "Page    1 size: 842 x 595 pts (A4)"
        double w = 0;
        double h = 0;
        std::string times;
        // at + 7 skips " size: ". Reading into w, a throwaway word for the x, and then h parses
        // "842 x 595". Sizes are cut to whole points, so 841.89 becomes 841.
        std::istringstream(line.substr(at + 7)) >> w >> times >> h;
        sizes.emplace_back(static_cast<int>(w), static_cast<int>(h));
    }
    return sizes;
}

// Members are built in the order written: the timer host and its scope first, then the screen and
// settings that indMain takes. So indMain never sees them unbuilt, and it is destroyed before
// them.
struct App {
    QtTimerHost timers;
    TimerHostScope scope{timers};
    test::FakeScreen screen;
    Settings settings;
    indMain app{screen, settings};
};

// What a printed sheet must show: its print title and its first row's texts.
std::vector<std::string> expectedTexts(indMain& app, const SheetDescriptor& d) {
    // The sheet's own options with the dpi set to 600, so the layout is built for the printer's
    // resolution rather than the screen's.
    SheetOptions options = app.doc.sheet(d).options;
    options.printerDpi = 600;
    const SheetLayout sheet = buildSheet(d.key, app.texts, app.doc.parser(), options);
    // A sheet styled not to print gives no expected text, so the caller checks nothing for it.
    if (sheet.style().noPrint) return {};
    std::vector<std::string> texts = {
        printTitle(app.texts, sheet, d.key, app.doc.printTitleSource(options))};
    ItemAnswer answer;
    for (int c = 0; c < sheet.colCount(); ++c) {
        const Cell& cell = sheet.cell(c, 0);
        // Cells with no item carry fixed text. The others ask the document for the value they
        // show.
        if (cell.item >= kNoItem) {
            texts.push_back(cell.text);
        } else {
            app.doc.cells().query(CellRef::in(sheet, cell), answer);
            texts.push_back(answer.text);
        }
    }
    return texts;
}

TEST(PrintPdf, EveryFactoryImagePrintsEachSheetsTitleAndFirstRow) {
    // Checked first, so a missing tool gives one clear failure instead of one failure per sheet.
    ASSERT_TRUE(std::filesystem::exists(kPdfToText)) << "scripts/install-deps brings poppler-utils";
    test::TempDir dir;
    for (ModelKind kind : allModelKinds()) {
        App a;
        const std::string file = std::string(QX_TEST_BIN_DIR) + "/" +
                                 a.app.texts.text("GI_App_InitialFile", numberOf(kind));
        SCOPED_TRACE(file);
        const std::string pdf = dir.file(std::string(kindShortName(kind)) + ".pdf");
        const test::RunResult r =
            test::runProgram("qx-r4410", {"--print-pdf", file, pdf, "--every-bank"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("pages"), std::string::npos) << r.out;
        // The whole printed output is squeezed once and then searched for each sheet's texts.
        const std::string printed = squeezed(pdfText(pdf));

        // The in-process app opens the same file to work out what each sheet should show.
        a.app.start();
        ASSERT_TRUE(a.app.doc.commands().openPath(file));
        int sheets = 0;
        a.app.tree->forEach([&](const ModelTreeNode& node) {
            // Tree nodes with no sheet key have nothing to print and are skipped.
            if (node.sheet.key.empty()) return;
            ++sheets;
            for (const std::string& text : expectedTexts(a.app, node.sheet)) {
                const std::string want = squeezed(text);
                // Texts that squeeze to nothing are skipped, since an empty string is found
                // anywhere.
                if (want.empty()) continue;
                EXPECT_NE(printed.find(want), std::string::npos)
                    << node.sheet.text << ": \"" << text << "\" not printed";
            }
        });
        // Guards against a tree that yields almost no sheets, which would let the checks above
        // pass with nothing checked.
        EXPECT_GT(sheets, 10);
    }
}

TEST(PrintPdf, OneSheetByItsKey) {
    test::TempDir dir;
    const std::string pdf = dir.file("common.pdf");
    const std::string sample = std::string(QX_TEST_BIN_DIR) + "/sample.dat";
    const test::RunResult r =
        test::runProgram("qx-r4410", {"--print-pdf", sample, pdf, "--sheet", "GI_Sheet_Common"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The program reports on standard output how many sheets it printed.
    EXPECT_NE(r.out.find(" 1 sheets printed"), std::string::npos) << r.out;
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Time-out timer"), std::string::npos);
    // A text from another sheet must be absent, showing that only the named sheet printed.
    EXPECT_EQ(text.find("Bank operation"), std::string::npos) << "only the sheet asked for";
}

TEST(PrintPdf, AChannelSheetsTitleNamesItsBankAndMarksSmarTrunk) {
    App a;
    a.app.start();
    std::uint8_t* bytes = a.app.doc.image().bytes();
    // Flags bank index 2. Titles count banks from one, so the mark belongs to Bank 3.
    setBankFlagA(bytes, 2, true);
    test::TempDir dir;
    QPdfWriter writer(QString::fromStdString(dir.file("banks.pdf")));
    writer.setResolution(300);
    {
        SheetPrinter printer(a.app.doc, writer);
        a.app.printJob.start(printer,
                             {parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_Lmr,Bank 1"),
                              parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_Lmr,Bank 2")},
                             bytes, false);
        // step returns true while work remains, so the empty loop drives the job to its end.
        while (a.app.printJob.step()) {
        }
    }
    const std::string text = pdfText(dir.file("banks.pdf"));
    EXPECT_NE(text.find("Bank 2:"), std::string::npos) << text;
    EXPECT_NE(text.find("Bank 3: (SmarTrunk)"), std::string::npos) << text;
}

// The sample's six channels in banks 0 and 1, as the channel sheets print
// them: a sheet on paper shows its own bank, not the one on screen (there is
// none without a window).
TEST(PrintPdf, TheSamplePrintsEveryChannelOnItsBanksSheet) {
    test::TempDir dir;
    const std::string pdf = dir.file("sample.pdf");
    const std::string sample = std::string(QX_TEST_BIN_DIR) + "/sample.dat";
    const test::RunResult r = test::runProgram("qx-r4410", {"--print-pdf", sample, pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string printed = squeezed(pdfText(pdf));
    for (const char* name :
         {"DISPATCH", "REPEATER 1", "TALKAROUND", "WEATHER", "MAINT 1", "MAINT 2"})
        EXPECT_NE(printed.find(squeezed(name)), std::string::npos) << name << " not printed";
    // Numbered within their banks: bank 1 counts from 1 again.
    for (const char* number : {"1-1", "1-4", "2-1", "2-2"})
        EXPECT_NE(printed.find(number), std::string::npos) << number;
    EXPECT_EQ(printed.find("1-5"), std::string::npos) << "bank 0 holds four channels";
}

// A print of every sheet takes the banks that hold channels; the option
// takes the empty ones too.
TEST(PrintPdf, TheBanksWithoutChannelsAreLeftOutUnlessAskedFor) {
    test::TempDir dir;
    const std::string sample = std::string(QX_TEST_BIN_DIR) + "/sample.dat";
    const std::string filled = dir.file("filled.pdf");
    const std::string every = dir.file("every.pdf");
    // The same sample is printed twice, once without --every-bank and once with it.
    ASSERT_EQ(test::runProgram("qx-r4410", {"--print-pdf", sample, filled}).status, 0);
    ASSERT_EQ(test::runProgram("qx-r4410", {"--print-pdf", sample, every, "--every-bank"}).status,
              0);
    const std::string few = pdfText(filled);
    const std::string all = pdfText(every);
    for (const char* bank : {"Bank 1:", "Bank 2:"}) {
        EXPECT_NE(few.find(bank), std::string::npos) << bank;
        EXPECT_NE(all.find(bank), std::string::npos) << bank;
    }
    // In the sample these banks hold no channel, so their titles appear only with the option.
    for (const char* bank : {"Bank 3:", "Bank 128:"}) {
        EXPECT_EQ(few.find(bank), std::string::npos) << bank << " holds no channel";
        EXPECT_NE(all.find(bank), std::string::npos) << bank;
    }
    EXPECT_NE(few.find("Common"), std::string::npos) << "the other sheets all print";
}

// A sheet wider than tall goes on pages turned across, a taller one upright;
// a sheet wider than a page goes on in column blocks, every page repeating
// the fixed column and its rows' numbers, and no column is cut in half.
TEST(PrintPdf, PagesTurnWithTheSheetAndRepeatItsFixedColumn) {
    test::TempDir dir;
    const std::string sample = std::string(QX_TEST_BIN_DIR) + "/sample.dat";
    // across says whether the sheet is wider than tall, and so whether it goes on landscape pages.
    struct {
        const char* key;
        bool across;
    } cases[] = {{"GI_Sheet_Mch_Lmr", true}, {"GI_Sheet_Common", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string pdf = dir.file(std::string(c.key) + ".pdf");
        const test::RunResult r =
            test::runProgram("qx-r4410", {"--print-pdf", sample, pdf, "--sheet", c.key});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> pages = pdfPages(pdf);
        ASSERT_FALSE(pages.empty());
        // The sizes are asked for the page count pdftotext found, so the two tools disagreeing on
        // the count fails here.
        const auto sizes = pdfPageSizes(pdf, static_cast<int>(pages.size()));
        ASSERT_EQ(sizes.size(), pages.size());
        for (const auto& [width, height] : sizes)
            EXPECT_EQ(width > height, c.across) << width << " x " << height;
        if (!c.across) continue;
        ASSERT_GT(pages.size(), 1u) << "the channel sheet is wider than a page";
        std::string together;
        for (const std::string& page : pages) {
            const std::string text = squeezed(page);
            // Every page repeats the fixed column's caption and its row numbers, so each block can
            // be read on its own.
            EXPECT_NE(text.find("Channel"), std::string::npos) << page;
            for (const char* number : {"1-1", "1-4"})
                EXPECT_NE(text.find(number), std::string::npos) << number << " on " << page;
            // The pages are joined so that each caption is looked for across all the blocks.
            together += text;
        }
        // Every column's caption whole on some page.
        for (const char* caption : {"Rx(MHz)", "Tx(MHz)", "Name", "Scrambler"})
            EXPECT_NE(together.find(caption), std::string::npos) << caption;
    }
}

// Printing a bank while another is on screen takes the printed bank's
// channels and numbers them from its own first one.
TEST(PrintPdf, APrintedBankNumbersItsRowsFromItsOwnFirstChannel) {
    App a;
    // Starting with a path opens the sample, and the main window then shows bank 0's sheet.
    a.app.start(std::string(QX_TEST_BIN_DIR) + "/sample.dat");
    MainWindow window(a.app);
    window.refreshTree();
    const ModelTreeNode* first = a.app.tree->findBank(0);
    const ModelTreeNode* second = a.app.tree->findBank(1);
    ASSERT_TRUE(first && second);
    window.sheetPane()->open(first->sheet);
    ASSERT_EQ(window.sheetPane()->bank(), 0);
    test::TempDir dir;
    QPdfWriter writer(QString::fromStdString(dir.file("bank2.pdf")));
    writer.setResolution(300);
    {
        SheetPrinter printer(a.app.doc, writer);
        // Only the second bank's sheet goes to the job. Its rows must come out numbered 2-1 and
        // 2-2, with bank 0's DISPATCH and any 1-5 absent.
        a.app.printJob.start(printer, {second->sheet}, a.app.doc.image().bytes(), false);
        while (a.app.printJob.step()) {
        }
    }
    const std::string printed = squeezed(pdfText(dir.file("bank2.pdf")));
    EXPECT_NE(printed.find("2-1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("2-2"), std::string::npos) << printed;
    // Squeezing turns "MAINT 1" into MAINT1, so that form is what is searched for.
    EXPECT_NE(printed.find("MAINT1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("MAINT2"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("DISPATCH"), std::string::npos) << "bank 0 is on screen, not on paper";
    EXPECT_EQ(printed.find("1-5"), std::string::npos) << printed;
}

TEST(PrintPdf, RefusesWithAReasonAndAFailingStatus) {
    test::TempDir dir;
    const std::string sample = std::string(QX_TEST_BIN_DIR) + "/sample.dat";
    struct {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"no such file",
         {"--print-pdf", dir.file("missing.dat"), dir.file("a.pdf")},
         "cannot open"},
        {"not a clone file",
         {"--print-pdf", std::string(QX_TEST_BIN_DIR) + "/KT5513B.OVL", dir.file("b.pdf")},
         "cannot open"},
        {"folder missing",
         {"--print-pdf", sample, dir.file("no/such/folder/c.pdf")},
         "cannot write"},
        {"no output named", {"--print-pdf", sample}, "usage"},
        {"unknown sheet",
         {"--print-pdf", sample, dir.file("d.pdf"), "--sheet", "GI_Sheet_Nope"},
         "no sheet"},
    };
    // Each case must fail with a nonzero status and a message on standard error that contains its
    // phrase. A missing file and a file of the wrong kind give the same phrase.
    for (const auto& c : cases) {
        const test::RunResult r = test::runProgram("qx-r4410", c.args);
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST(PrintPdf, ACancelledJobEndsTheDocumentWithoutMorePages) {
    App a;
    a.app.start();
    test::TempDir dir;
    QPdfWriter writer(QString::fromStdString(dir.file("cancel.pdf")));
    writer.setResolution(300);
    // The printer checks the job's cancelled flag through this callback, which is what stops pages
    // once a cancel arrives between steps.
    SheetPrinter printer(a.app.doc, writer, [&a] { return a.app.printJob.cancelled(); });
    std::vector<SheetDescriptor> sheets;
    a.app.tree->forEach([&](const ModelTreeNode& node) {
        if (!node.sheet.key.empty()) sheets.push_back(node.sheet);
    });
    ASSERT_GT(sheets.size(), 3u);
    a.app.printJob.start(printer, sheets, a.app.doc.image().bytes(), false);
    // One step prints at least one page, and the count is recorded before cancelling.
    ASSERT_TRUE(a.app.printJob.step());
    const int afterFirst = printer.pages();
    EXPECT_GT(afterFirst, 0);
    // The fake screen's cancel button marks the job cancelled, so the remaining steps end it
    // without adding pages.
    a.screen.cancelButton();
    while (a.app.printJob.step()) {
    }
    EXPECT_EQ(printer.pages(), afterFirst);
    EXPECT_FALSE(a.app.printJob.active());
    // The main window is enabled again once the job ends.
    EXPECT_TRUE(a.screen.mainEnabled);
}

// Answers the print dialog once it shows: OK (with the option of every
// record sheet as given) or Cancel; records what it offered.
struct DialogAnswer {
    // By default it accepts, with the every-record option off.
    explicit DialogAnswer(bool accepting = true, bool every = false)
        : accept(accepting), everyRecord(every) {}
    bool accept;
    bool everyRecord;
    QString fileName;
    bool hadOption = false;
    void arm() {
        // A zero-delay single shot runs once the event loop turns, which happens inside the modal
        // dialog that print opens, so arm must be called before print. The ASSERT inside the
        // lambda leaves only the lambda, not the test.
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog) << "no print dialog";
            // The file name is read before anything is chosen, to see what the dialog proposed.
            fileName = dialog->printer()->outputFileName();
            // The option is found by object name; hadOption records whether this print offered it.
            auto* option = dialog->findChild<QCheckBox*>("everyRecordSheet");
            hadOption = option != nullptr;
            if (option) option->setChecked(everyRecord);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    }
};

TEST(PrintMenu, WithoutAPrinterTheDialogMakesAPdf) {
    // With a printer installed, the dialog would default to it rather than to a PDF, so the test
    // is skipped.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed";
    test::TempDir dir;
    App a;
    a.app.start(std::string(QX_TEST_BIN_DIR) + "/sample.dat");
    // The last file the user took or put went there.
    a.app.settings.currentDirectory = dir.path();
    MainWindow window(a.app);
    window.refreshTree();
    ASSERT_TRUE(window.selectSheet("GI_Sheet_Common"));
    const std::string pdf = dir.file("sample.pdf");

    DialogAnswer cancel(false);
    cancel.arm();
    // print returns only after the dialog, which the armed timer answers, so the recorded answers
    // can be read right after.
    a.app.doc.commands().print(false);
    EXPECT_EQ(cancel.fileName.toStdString(), pdf) << "named after the image, where files go";
    EXPECT_FALSE(cancel.hadOption) << "the current sheet alone has no record sheets to choose";
    // Cancel starts no job, shows no box and writes no file.
    EXPECT_FALSE(a.app.printJob.active());
    EXPECT_TRUE(a.screen.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));

    DialogAnswer ok;
    ok.arm();
    a.app.doc.commands().print(false);
    // Once accepted, the job runs on as events are processed. qWaitFor processes them for up to
    // five seconds, until the job ends.
    EXPECT_TRUE(a.app.printJob.active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !a.app.printJob.active(); }, 5000));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_NE(pdfText(pdf).find("Time-out timer"), std::string::npos);
    EXPECT_TRUE(a.screen.boxes.empty());
}

TEST(PrintMenu, PrintAllOffersTheEmptyBanksToo) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed";
    test::TempDir dir;
    App a;
    a.app.start(std::string(QX_TEST_BIN_DIR) + "/sample.dat");
    a.app.settings.currentDirectory = dir.path();
    MainWindow window(a.app);
    window.refreshTree();
    int sheets = 0;
    // Adds one for each node that has a sheet key.
    a.app.tree->forEach([&](const ModelTreeNode& n) { sheets += !n.sheet.key.empty(); });
    struct {
        bool everyRecord;
        int want;
    } cases[] = {{false, sheets - (kBanks - 2)}, {true, sheets}};
    for (const auto& c : cases) {
        DialogAnswer answer(true, c.everyRecord);
        answer.arm();
        a.app.doc.commands().print(true);
        EXPECT_TRUE(answer.hadOption);
        ASSERT_TRUE(a.app.printJob.active());
        // The sample's channels are in banks 1 and 2.
        EXPECT_EQ(a.screen.progressTotal, c.want) << c.everyRecord;
        // Cancelling ends each job early, yet the file is still made.
        a.screen.cancelButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !a.app.printJob.active(); }, 5000));
        EXPECT_TRUE(std::filesystem::exists(answer.fileName.toStdString()));
    }
}

// The preview lays out exactly the pages the print makes: as many, each
// turned the same way, channel sheets without their row for a new channel;
// the print then says in the status line how many pages went where.
TEST(PrintMenu, ThePreviewShowsThePagesThePrintMakes) {
    test::TempDir dir;
    App a;
    a.app.start(std::string(QX_TEST_BIN_DIR) + "/sample.dat");
    MainWindow window(a.app);
    window.refreshTree();
    ASSERT_TRUE(window.selectSheet("GI_Sheet_Common"));
    const std::string pdf = dir.file("all.pdf");
    // A QPrinter set to PDF output is handed straight to printWith, so no dialog has to be
    // answered.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(window.printing()->printWith(std::move(printer), true));
    // The print has ended once the status line says where the pages went.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !a.app.printJob.active() && a.screen.status.ends_with(" to " + pdf); }, 60000))
        << a.screen.status;
    const std::vector<std::string> printed = pdfPages(pdf);
    const auto sizes = pdfPageSizes(pdf, static_cast<int>(printed.size()));
    ASSERT_EQ(sizes.size(), printed.size());
    EXPECT_EQ(a.screen.status, std::to_string(printed.size()) + " pages printed to " + pdf);

    // The preview of the same sheets must match the print page for page, orientation included.
    PrintPreviewWindow* preview = window.printing()->printPreview(true);
    ASSERT_TRUE(preview);
    const auto& pages = preview->pages().pages();
    ASSERT_EQ(pages.size(), printed.size());
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i]->across, sizes[i].first > sizes[i].second) << "page " << i + 1;
    EXPECT_TRUE(preview->summary().startsWith(QString::number(pages.size()) + " pages"))
        << preview->summary().toStdString();
    // The first page on screen carries its title line above the top rule.
    PreviewPagesView& view = *preview->view();
    // At zoom 0.1 the whole first page fits in the grab, with 40 pixels to spare each way.
    view.setZoom(0.1);
    const QSize paper = pages[0]->paper * 0.1;
    const QImage shot = view.grab(QRect(QPoint(0, 0), paper + QSize(40, 40))).toImage();
    int rule = -1;  // the first row dark across most of the page
    int inked = 0;  // dark pixels above it
    // Rows are scanned from the top. The first row with dark pixels (grey under 100) across more
    // than half the scaled paper width is the rule, and the dark pixels on the rows before it are
    // summed as ink. For paper 80 pixels wide, a row needs 41 dark pixels to count as the rule.
    for (int y = 0; y < shot.height() && rule < 0; ++y) {
        int dark = 0;
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 100;
        if (dark > paper.width() / 2)
            rule = y;
        else
            inked += dark;
    }
    // A rule below row zero leaves room above it, and more than 20 inked pixels there means the
    // title line was drawn.
    EXPECT_GT(rule, 0);
    EXPECT_GT(inked, 20) << "the title line is drawn";
    preview->close();

    // The sample's first bank holds four channels: its sheet ends at 1-4.
    for (const std::string& page : printed)
        if (page.find("1-4") != std::string::npos) {
            EXPECT_EQ(squeezed(page).find("New"), std::string::npos) << page;
        }
}

// A PDF that cannot be written is said before any page is made, by its
// name and the system's reason.
TEST(PrintMenu, APdfThatCannotBeWrittenIsSaidWithItsReason) {
    test::TempDir dir;
    App a;
    a.app.start();
    MainWindow window(a.app);
    window.refreshTree();
    ASSERT_TRUE(window.selectSheet("GI_Sheet_Common"));
    // The missing folder makes the PDF unwritable, so printWith refuses at once and starts no job.
    const std::string pdf = dir.file("no such folder/sheets.pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    EXPECT_FALSE(window.printing()->printWith(std::move(printer), false));
    EXPECT_FALSE(a.app.printJob.active());
    // Exactly one box, naming the path and giving the system's text for ENOENT as strerror reports
    // it.
    ASSERT_EQ(a.screen.boxes.size(), 1u);
    EXPECT_NE(a.screen.boxes[0].text.find(pdf), std::string::npos) << a.screen.boxes[0].text;
    EXPECT_NE(a.screen.boxes[0].text.find(std::strerror(ENOENT)), std::string::npos)
        << a.screen.boxes[0].text;
}

TEST(PrintMenu, TheSheetsOfPrintCurrentAndPrintAll) {
    App a;
    a.app.start();
    MainWindow window(a.app);
    window.refreshTree();
    ASSERT_TRUE(window.selectSheet("GI_Sheet_Common"));
    // Printing the current sheet takes only the selected sheet.
    const auto current = window.printing()->sheetsToPrint(false);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].key, "GI_Sheet_Common");
    int nodes = 0;
    int banks = 0;
    a.app.tree->forEach([&](const ModelTreeNode& n) {
        nodes += !n.sheet.key.empty();
        // bank() is non-negative only on bank nodes.
        banks += n.bank() >= 0;
    });
    // RecordSheets::All takes every bank's sheet. The default leaves out banks without channels,
    // which in the factory image is all of them.
    EXPECT_EQ(static_cast<int>(window.printing()->sheetsToPrint(true, RecordSheets::All).size()),
              nodes);
    // The factory image holds no channel: no bank's sheet is printed.
    EXPECT_EQ(banks, kBanks);
    EXPECT_EQ(static_cast<int>(window.printing()->sheetsToPrint(true).size()), nodes - banks);
    bool preview = false;
    // Searches each top menu's actions for the preview entry by its text; the name a2 keeps the
    // App's name a free.
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* a2 : menu->menu()->actions())
                preview |= a2->text() == "Print preview...";
    EXPECT_TRUE(preview);
}

}  // namespace
}  // namespace qx::ui
