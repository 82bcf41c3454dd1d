/*
 * Prints a list of sheets one step at a time, with a progress dialog whose cancel stops further
 * sheets. sheetsToPrint picks the tree's sheets, leaving out empty banks when only filled records
 * are asked for. start resets the job's state, disables the main window, and, when ticking under a
 * timer host, drives step from a timer. Each step prints one sheet. After the bank operation
 * sheet, a repeater pass in the next step prints the site sheet once for each site. finish ends
 * the document, stops the timer, enables the window again and asks for a redraw.
 */
#include "app/PrintJob.h"

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "comm/TimerHost.h"
#include "common/Screen.h"
#include "common/TextCase.h"
#include "image/Banks.h"
#include "overlay/GTex.h"
#include "sheets/ModelTree.h"

namespace qx {
namespace {

bool siteHolds(const std::uint8_t* image, int site) {
    // A site holds repeaters when its count byte is not zero.
    return image[kRepeaterCountsAt + site] != 0;
}

}  // namespace

std::vector<SheetDescriptor> sheetsToPrint(const ModelTree& tree, const std::uint8_t* image,
                                           RecordSheets records) {
    std::vector<SheetDescriptor> sheets;
    tree.forEach([&](const ModelTreeNode& node) {
        // Tree nodes with no sheet key have nothing to print.
        if (node.sheet.key.empty()) return;
        const int bank = node.bank();
        // A node with a negative bank is not a bank sheet, and with no image every bank is kept.
        if (records == RecordSheets::Filled && image && bank >= 0 && bankCount(image, bank) == 0)
            return;
        sheets.push_back(node.sheet);
    });
    return sheets;
}

PrintJob::PrintJob(Screen& screen, cmcGTex& texts, cmcEvMan* bus)
    : screen_(screen), texts_(texts), bus_(bus) {}

PrintJob::~PrintJob() {
    if (task_) task_->detach();
}

void PrintJob::start(PrintDevice& device, std::vector<SheetDescriptor> sheets,
                     const std::uint8_t* image, bool ticking, RecordSheets sites) {
    // A start while a job runs is ignored.
    if (active_) return;
    device_ = &device;
    sheets_ = std::move(sheets);
    image_ = image;
    sites_ = sites;
    next_ = 0;
    cancelled_ = false;
    begun_ = false;
    repeaterPass_ = false;
    site_ = -1;
    pages_ = 0;
    sheetsDone_ = 0;
    active_ = true;
    screen_.setMainEnabled(false);
    const std::string key = "GI_Sys_Printer_PrintingDialog";
    screen_.showCancellableProgress(texts_.text(key, 0), texts_.text(key, 1), texts_.text(key, 2),
                                    [this] { cancel(); });
    screen_.showProgress(0, static_cast<std::int64_t>(sheets_.size()));
    // Without ticking or an installed timer host, the caller must call step until it returns
    // false.
    if (ticking && TimerHost::installed()) {
        // The task is created once and reused by later jobs; finish stops it with an interval of
        // -1.
        if (!task_) {
            task_ = cmcTask::create();
            task_->setCallback(&PrintJob::onTick, this);
        }
        task_->setInterval(kTickMs);
    }
}

bool PrintJob::step() {
    if (!active_) return false;
    if (!begun_) {
        device_->beginDocument();
        begun_ = true;
    }
    // A cancelled job prints nothing more; its document still ends normally.
    if (!cancelled_ && next_ < sheets_.size()) {
        // This pass runs in the step after the bank operation sheet, with next_ still on that
        // sheet. For sheets A, bank operation, C: step 1 prints A; step 2 prints the bank sheet
        // and returns early; step 3 prints the sites; step 4 prints C and finishes.
        if (repeaterPass_) {
            const SheetDescriptor sites = parseSheetDescriptor(kRepeaterSiteSheet);
            for (int s = 0; s < kRepeaterSites && !cancelled_; ++s) {
                if (sites_ == RecordSheets::Filled && !siteHolds(image_, s)) continue;
                site_ = s;
                pages_ += device_->printSheet(sites, s);
            }
            site_ = -1;
            repeaterPass_ = false;
        } else {
            const SheetDescriptor& sheet = sheets_[next_];
            pages_ += device_->printSheet(sheet, -1);
            ++sheetsDone_;
            // Without an image there is nothing to judge the sites by, so no site pass follows.
            if (image_ && equalsIgnoringCase(sheet.key, kBankOperationKey)) {
                for (int s = 0; s < kRepeaterSites; ++s)
                    if (sites_ == RecordSheets::All || siteHolds(image_, s)) {
                        // The sites follow on the next tick.
                        repeaterPass_ = true;
                        return true;
                    }
            }
        }
    }
    ++next_;
    screen_.showProgress(static_cast<std::int64_t>(next_),
                         static_cast<std::int64_t>(sheets_.size()));
    // A cancelled job finishes at this step, even with sheets left.
    if (!cancelled_ && next_ < sheets_.size()) return true;
    finish();
    return false;
}

void PrintJob::finish() {
    device_->endDocument();
    active_ = false;
    if (task_) task_->setInterval(-1);
    screen_.setMainEnabled(true);
    screen_.endProgress();
    if (bus_) bus_->post(busmsg::kRedrawAll);
}

void PrintJob::onTick(void* self, cmcTask* task) {
    auto* job = static_cast<PrintJob*>(self);
    // When step reports the job done, the timer is stopped.
    if (!job->step()) task->setInterval(-1);
}

}  // namespace qx
