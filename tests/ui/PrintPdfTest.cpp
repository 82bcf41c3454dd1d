// The desktop program printing to PDF without a window, its pages read back
// through a PDF-to-text tool.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Controller.h"
#include "comm/TimerHost.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "overlay/ImageConditions.h"
#include "sheets/PrintLayout.h"
#include "support/FakeScreen.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "ui/MainWindow.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetPane.h"
#include "ui/SheetPrinter.h"

namespace qx::ui {
namespace {

const char* kPdfToText = "/usr/bin/pdftotext";

// Text without any white space: the PDF's lines and gaps fall where the
// page's columns do, not where the cell texts have theirs.
std::string squeezed(std::string_view s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string pdfText(const std::string& pdf) {
    const test::RunResult r = test::runProgram(kPdfToText, {"-q", "-enc", "UTF-8", pdf, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

struct App {
    QtTimerHost timers;
    cmcTimerHostScope scope{timers};
    test::FakeScreen screen;
    cmcSettings settings;
    indMain app{screen, settings};
};

// What a printed sheet must show: its print title and its first row's texts.
std::vector<std::string> expectedTexts(indMain& app, const cmcSheetDescriptor& d) {
    cmcImageConditions conditions(app.kind(), app.images.main());
    cmcSheetOptions options;
    options.kind = d.sheetKind();
    options.conditions = &conditions;
    options.printerDpi = 600;
    PrintTitleSource source;
    if (options.kind == SheetKind::Channel) {
        source.bank = std::atoi(d.rest.c_str() + 5);
        source.bankName = app.bankName(source.bank);
        source.smarTrunk = bankFlagA(app.images.main().bytes(), source.bank);
        options.openLoopCount = bankCount(app.images.main().bytes(), source.bank) + 1;
    }
    const cmcSheetLayout sheet = buildSheet(d.key, app.texts, app.parser, options);
    if (sheet.style().noPrint) return {};
    std::vector<std::string> texts = {printTitle(app.texts, sheet, d.key, source)};
    ItemAnswer answer;
    for (int c = 0; c < sheet.colCount(); ++c) {
        const cmcCell& cell = sheet.cell(c, 0);
        if (cell.item >= kNoItem) {
            texts.push_back(cell.text);
        } else {
            app.handler.query(CellRef::of(cell), answer);
            texts.push_back(answer.text);
        }
    }
    return texts;
}

TEST(PrintPdf, EveryFactoryImagePrintsEachSheetsTitleAndFirstRow) {
    ASSERT_TRUE(std::filesystem::exists(kPdfToText)) << "scripts/install-deps brings poppler-utils";
    test::TempDir dir;
    for (int kind = 0; kind < kModelKindCount; ++kind) {
        App a;
        const std::string file =
            std::string(QX_TEST_BIN_DIR) + "/" + a.app.texts.text("GI_App_InitialFile", kind);
        SCOPED_TRACE(file);
        const std::string pdf = dir.file(std::string(kindShortName(kind)) + ".pdf");
        const test::RunResult r = test::runProgram("qx-r4410", {"--print-pdf", file, pdf});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("pages"), std::string::npos) << r.out;
        const std::string printed = squeezed(pdfText(pdf));

        a.app.start();
        ASSERT_TRUE(a.app.ops.openPath(file));
        int sheets = 0;
        a.app.tree->forEach([&](const ModelTreeNode& node) {
            if (node.sheet.key.empty()) return;
            ++sheets;
            for (const std::string& text : expectedTexts(a.app, node.sheet)) {
                const std::string want = squeezed(text);
                if (want.empty()) continue;
                EXPECT_NE(printed.find(want), std::string::npos)
                    << node.sheet.text << ": \"" << text << "\" not printed";
            }
        });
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
    EXPECT_NE(r.out.find(" 1 sheets printed"), std::string::npos) << r.out;
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Time-out timer"), std::string::npos);
    EXPECT_EQ(text.find("Bank operation"), std::string::npos) << "only the sheet asked for";
}

TEST(PrintPdf, AChannelSheetsTitleNamesItsBankAndMarksSmarTrunk) {
    App a;
    a.app.start();
    std::uint8_t* bytes = a.app.images.main().bytes();
    setBankFlagA(bytes, 2, true);
    test::TempDir dir;
    QPdfWriter writer(QString::fromStdString(dir.file("banks.pdf")));
    writer.setResolution(300);
    {
        SheetPrinter printer(a.app, writer);
        a.app.printJob.start(printer,
                             {parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_Lmr,Bank 1"),
                              parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_Lmr,Bank 2")},
                             bytes, false);
        while (a.app.printJob.step()) {
        }
    }
    const std::string text = pdfText(dir.file("banks.pdf"));
    EXPECT_NE(text.find("Bank 2:"), std::string::npos) << text;
    EXPECT_NE(text.find("Bank 3: (SmarTrunk)"), std::string::npos) << text;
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
    SheetPrinter printer(a.app, writer, [&a] { return a.app.printJob.cancelled(); });
    std::vector<cmcSheetDescriptor> sheets;
    a.app.tree->forEach([&](const ModelTreeNode& node) {
        if (!node.sheet.key.empty()) sheets.push_back(node.sheet);
    });
    ASSERT_GT(sheets.size(), 3u);
    a.app.printJob.start(printer, sheets, a.app.images.main().bytes(), false);
    ASSERT_TRUE(a.app.printJob.step());
    const int afterFirst = printer.pages();
    EXPECT_GT(afterFirst, 0);
    a.screen.cancelButton();
    while (a.app.printJob.step()) {
    }
    EXPECT_EQ(printer.pages(), afterFirst);
    EXPECT_FALSE(a.app.printJob.active());
    EXPECT_TRUE(a.screen.mainEnabled);
}

TEST(PrintMenu, PrintingWithoutAPrinterSaysSoAndPrintsNothing) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed";
    App a;
    a.app.start();
    MainWindow window(a.app);
    window.refreshTree();
    ASSERT_TRUE(window.sheetPane()->isOpen());
    struct {
        const char* what;
        bool all;
    } cases[] = {{"current", false}, {"all", true}};
    for (const auto& c : cases) {
        a.screen.boxes.clear();
        a.app.ops.print(c.all);
        ASSERT_EQ(a.screen.boxes.size(), 1u) << c.what;
        EXPECT_EQ(a.screen.boxes[0].text, a.app.texts.message("GI_Sys_Printer_NoPrinter"));
        EXPECT_EQ(a.screen.boxes[0].icon, MsgIcon::Error);
        EXPECT_FALSE(a.app.printJob.active());
    }
}

TEST(PrintMenu, TheSheetsOfPrintCurrentAndPrintAll) {
    App a;
    a.app.start();
    MainWindow window(a.app);
    window.refreshTree();
    ASSERT_TRUE(window.selectSheet("GI_Sheet_Common"));
    const auto current = window.sheetsToPrint(false);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].key, "GI_Sheet_Common");
    int nodes = 0;
    a.app.tree->forEach([&](const ModelTreeNode& n) { nodes += !n.sheet.key.empty(); });
    EXPECT_EQ(static_cast<int>(window.sheetsToPrint(true).size()), nodes);
    bool preview = false;
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* a2 : menu->menu()->actions())
                preview |= a2->text() == "Print preview...";
    EXPECT_TRUE(preview);
}

}  // namespace
}  // namespace qx::ui
