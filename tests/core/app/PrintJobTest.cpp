#include "app/PrintJob.h"

#include <gtest/gtest.h>

#include "comm/ManualClock.h"
#include "comm/TimerHost.h"
#include "overlay/GTex.h"
#include "support/FakeScreen.h"

namespace qx {
namespace {

// Records what the job asked of the printer: "begin", "key" or "key@site"
// for each sheet, "end".
struct FakeDevice : PrintDevice {
    void beginDocument() override { calls.push_back("begin"); }
    int printSheet(const cmcSheetDescriptor& sheet, int site) override {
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
    std::vector<cmcSheetDescriptor> sheets(std::initializer_list<const char*> keys) {
        std::vector<cmcSheetDescriptor> out;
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
    cmcManualClock clock;
    cmcTimerHostScope scope(clock);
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
    struct {
        std::vector<int> sitesWithChannels;
        Calls want;
    } cases[] = {
        {{}, {"begin", "GI_Sheet_BankOpLtr", "GI_Sheet_Z", "end"}},
        {{0, 5, 127},
         {"begin", "GI_Sheet_BankOpLtr", "GI_Sheet_RptSetWin@0", "GI_Sheet_RptSetWin@5",
          "GI_Sheet_RptSetWin@127", "GI_Sheet_Z", "end"}},
    };
    for (const auto& c : cases) {
        std::fill(image.begin(), image.end(), 0);
        for (int s : c.sitesWithChannels)
            image[static_cast<std::size_t>(kRepeaterCountsAt + s)] = 3;
        FakeDevice d;
        PrintJob j{screen, texts};
        j.start(d, sheets({"GI_Sheet_BankOpLtr", "GI_Sheet_Z"}), image.data(), false);
        int ticks = 0;
        while (j.step())
            ++ticks;
        EXPECT_EQ(d.calls, c.want);
        // The sites take a tick of their own.
        EXPECT_EQ(ticks, c.sitesWithChannels.empty() ? 1 : 2);
    }
}

}  // namespace
}  // namespace qx
