#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/Task.h"
#include "overlay/SheetDescriptor.h"

namespace qx {

class Screen;
class cmcGTex;
class cmcEvMan;
class ModelTree;

// The printer as a job drives it: one document, sheets into it.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    virtual void beginDocument() = 0;
    // Prints one sheet, `site` the repeater site of a repeater pass (-1
    // otherwise), and returns its pages. Stops early once `cancelled()` holds.
    virtual int printSheet(const SheetDescriptor& sheet, int site) = 0;
    virtual void endDocument() = 0;
};

// The repeater sites whose sheets follow a bank operation sheet: those
// holding channels (the working area's count per site).
inline constexpr std::int64_t kRepeaterCountsAt = 0x1A03C;
inline constexpr int kRepeaterSites = 128;
inline constexpr const char* kRepeaterSiteSheet = "GI_Sheet_RptSetWin,R 9";
inline constexpr const char* kBankOperationKey = "GI_Sheet_BankOpLtr";

// Which sheets of records (a bank's channels, a repeater site's repeaters)
// a print of every sheet takes: those holding records, or all of them.
enum class RecordSheets { Filled, All };

// The sheets of a print of every sheet, in tree order: a bank's channel
// sheet only when the bank holds channels, unless `records` is All.
std::vector<SheetDescriptor> sheetsToPrint(const ModelTree& tree, const std::uint8_t* image,
                                           RecordSheets records);

// A print job: one sheet per tick of a 50 ms task, so that the progress
// window's cancel button is heard between sheets. The main window takes no
// input while it runs.
class PrintJob {
public:
    static constexpr std::int32_t kTickMs = 50;

    PrintJob(Screen& screen, cmcGTex& texts, cmcEvMan* bus = nullptr);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Prints `sheets` in order into one document of `device`. `image` is
    // the memory image the repeater pass counts channels in (may be null);
    // with `sites` All the pass prints every site, empty ones too.
    // `ticking` runs the steps on a timer task; without it the caller steps
    // until step() says the document has ended.
    void start(PrintDevice& device, std::vector<SheetDescriptor> sheets, const std::uint8_t* image,
               bool ticking = true, RecordSheets sites = RecordSheets::Filled);
    // One sheet (or the repeater pass); false once the document has ended.
    bool step();
    void cancel() { cancelled_ = true; }

    bool active() const { return active_; }
    bool cancelled() const { return cancelled_; }
    bool pageStarted() const { return pages_ > 0; }
    int pages() const { return pages_; }
    int sheetsDone() const { return sheetsDone_; }
    int repeaterSite() const { return site_; }

private:
    static void onTick(void* self, cmcTask* task);
    void finish();

    Screen& screen_;
    cmcGTex& texts_;
    cmcEvMan* bus_;
    PrintDevice* device_ = nullptr;
    std::vector<SheetDescriptor> sheets_;
    const std::uint8_t* image_ = nullptr;
    RecordSheets sites_ = RecordSheets::Filled;
    std::size_t next_ = 0;
    bool active_ = false;
    bool cancelled_ = false;
    bool begun_ = false;
    bool repeaterPass_ = false;
    int site_ = -1;
    int pages_ = 0;
    int sheetsDone_ = 0;
    TaskPtr task_;
};

}  // namespace qx
