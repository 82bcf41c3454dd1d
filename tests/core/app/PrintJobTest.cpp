#include "app/PrintJob.h"

#include <gtest/gtest.h>

#include "comm/ManualClock.h"
#include "comm/TimerHost.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "sheets/ModelTree.h"
#include "support/FakeScreen.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

// Records what the job asked of the printer: "begin", "key" or "key@site"
// for each sheet, "end".
struct FakeDevice : PrintDevice {
    void beginDocument() override { calls.push_back("begin"); }
    int printSheet(const SheetDescriptor& sheet, int site) override {
        calls.push_back(site < 0 ? sheet.key : sheet.key + "@" + std::to_string(site));
        if (onSheet) onSheet();
        return pagesPerSheet;
    }
    void endDocument() override { calls.push_back("end"); }
    std::vector<std::string> calls;
    std::function<void()> onSheet;
    int pagesPerSheet = 2;
};

using Calls = std::vector<std::string>;

class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override { texts.setLineSource(&overlay); }
    std::vector<SheetDescriptor> sheets(std::initializer_list<const char*> keys) {
        std::vector<SheetDescriptor> out;
        for (const char* k : keys)
            out.push_back(parseSheetDescriptor(k));
        return out;
    }
    std::vector<std::string> overlay = {"#GI_Sys_Printer_PrintingDialog", "Printing",
                                        "Printing the sheets...", "Cancel", "#End_Of_Ovl"};
    cmcGTex texts;
    test::FakeScreen screen;
    FakeDevice device;
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(0x21000, 0);
    PrintJob job{screen, texts};
};

TEST_F(PrintJobTest, OneSheetATickIntoOneDocument) {
    ManualClock clock;
    TimerHostScope scope(clock);
    job.start(device, sheets({"GI_Sheet_A", "GI_Sheet_B", "GI_Sheet_C"}), image.data());
    EXPECT_TRUE(job.active());
    EXPECT_FALSE(screen.mainEnabled);
    EXPECT_EQ(screen.progressTexts, (Calls{"Printing", "Printing the sheets...", "Cancel"}));
    EXPECT_TRUE(device.calls.empty());  // nothing before the first tick

    struct {
        int ms;
        Calls want;
    } ticks[] = {
        {PrintJob::kTickMs, {"begin", "GI_Sheet_A"}},
        {PrintJob::kTickMs, {"begin", "GI_Sheet_A", "GI_Sheet_B"}},
        {PrintJob::kTickMs, {"begin", "GI_Sheet_A", "GI_Sheet_B", "GI_Sheet_C", "end"}},
        {10 * PrintJob::kTickMs, {"begin", "GI_Sheet_A", "GI_Sheet_B", "GI_Sheet_C", "end"}},
    };
    for (const auto& t : ticks) {
        clock.advance(static_cast<std::uint32_t>(t.ms));
        EXPECT_EQ(device.calls, t.want);
    }
    EXPECT_FALSE(job.active());
    EXPECT_EQ(job.pages(), 6);
    EXPECT_TRUE(screen.mainEnabled);
    EXPECT_FALSE(screen.progressShown);
}

TEST_F(PrintJobTest, TheCurrentSheetAlone) {
    job.start(device, sheets({"GI_Sheet_Common"}), image.data(), false);
    while (job.step()) {
    }
    EXPECT_EQ(device.calls, (Calls{"begin", "GI_Sheet_Common", "end"}));
}

TEST_F(PrintJobTest, CancelEndsTheDocumentWithoutFurtherSheets) {
    device.onSheet = [this] {
        if (device.calls.size() == 3) screen.cancelButton();  // during the second sheet
    };
    job.start(device, sheets({"GI_Sheet_A", "GI_Sheet_B", "GI_Sheet_C", "GI_Sheet_D"}),
              image.data(), false);
    while (job.step()) {
    }
    EXPECT_TRUE(job.cancelled());
    EXPECT_EQ(device.calls, (Calls{"begin", "GI_Sheet_A", "GI_Sheet_B", "end"}));
    EXPECT_TRUE(screen.mainEnabled);
}

TEST_F(PrintJobTest, TheBankOperationSheetIsFollowedByItsRepeaterSites) {
    Calls everySite = {"begin", "GI_Sheet_BankOpLtr"};
    for (int s = 0; s < kRepeaterSites; ++s)
        everySite.push_back("GI_Sheet_RptSetWin@" + std::to_string(s));
    everySite.insert(everySite.end(), {"GI_Sheet_Z", "end"});
    struct {
        std::vector<int> sitesWithChannels;
        RecordSheets sites;
        Calls want;
    } cases[] = {
        {{}, RecordSheets::Filled, {"begin", "GI_Sheet_BankOpLtr", "GI_Sheet_Z", "end"}},
        {{0, 5, 127},
         RecordSheets::Filled,
         {"begin", "GI_Sheet_BankOpLtr", "GI_Sheet_RptSetWin@0", "GI_Sheet_RptSetWin@5",
          "GI_Sheet_RptSetWin@127", "GI_Sheet_Z", "end"}},
        // Asked for, the empty sites print too.
        {{}, RecordSheets::All, everySite},
    };
    for (const auto& c : cases) {
        std::fill(image.begin(), image.end(), 0);
        for (int s : c.sitesWithChannels)
            image[static_cast<std::size_t>(kRepeaterCountsAt + s)] = 3;
        FakeDevice d;
        PrintJob j{screen, texts};
        j.start(d, sheets({"GI_Sheet_BankOpLtr", "GI_Sheet_Z"}), image.data(), false, c.sites);
        int ticks = 0;
        while (j.step())
            ++ticks;
        EXPECT_EQ(d.calls, c.want);
        // The sites take a tick of their own.
        EXPECT_EQ(ticks, c.want.size() == 4 ? 1 : 2);
    }
}

TEST(PrintJobSheets, PrintAllTakesTheBanksThatHoldChannelsOrAllOfThem) {
    test::TestDocument t;
    std::uint8_t* bytes = t.doc.image().bytes();
    setBankCount(bytes, 0, 2);
    setBankCount(bytes, 5, 1);
    const auto tree = t.doc.buildTree(false);
    int nodes = 0;
    tree->forEach([&](const ModelTreeNode& n) { nodes += !n.sheet.key.empty(); });
    const auto banksOf = [](const std::vector<SheetDescriptor>& sheets) {
        std::vector<int> banks;
        for (const SheetDescriptor& d : sheets)
            if (d.bank() >= 0) banks.push_back(d.bank());
        return banks;
    };
    const auto filled = sheetsToPrint(*tree, bytes, RecordSheets::Filled);
    EXPECT_EQ(banksOf(filled), (std::vector<int>{0, 5}));
    EXPECT_EQ(static_cast<int>(filled.size()), nodes - kBanks + 2) << "every other sheet prints";
    const auto all = sheetsToPrint(*tree, bytes, RecordSheets::All);
    EXPECT_EQ(static_cast<int>(all.size()), nodes);
    EXPECT_EQ(banksOf(all).size(), static_cast<std::size_t>(kBanks));
    // In tree order either way.
    std::vector<std::string> order;
    tree->forEach([&](const ModelTreeNode& n) {
        if (!n.sheet.key.empty()) order.push_back(n.sheet.text);
    });
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].text, order[i]);
}

// On paper a bank's channel sheet ends with its last channel: the row a new
// channel is typed into is the screen's alone. A bank without channels
// prints its column captions only.
TEST(PrintJobSheets, APrintedChannelSheetHasNoRowForANewChannel) {
    test::TestDocument t;
    std::uint8_t* bytes = t.doc.image().bytes();
    setBankCount(bytes, 0, 3);
    const auto tree = t.doc.buildTree(false);
    for (int bank : {0, 1}) {
        const ModelTreeNode* node = tree->findBank(bank);
        ASSERT_TRUE(node);
        const SheetLayout screen = t.doc.buildSheet(node->sheet);
        const SheetLayout paper = qx::buildSheet(node->sheet.key, t.texts, t.doc.parser(),
                                                 t.doc.sheet(node->sheet, -1, true).options);
        // One row of column captions, then the channels.
        const int channels = bankCount(bytes, bank);
        EXPECT_EQ(screen.rowCount(), 1 + channels + 1) << bank;
        EXPECT_EQ(paper.rowCount(), 1 + channels) << bank;
    }
}

}  // namespace
}  // namespace qx
