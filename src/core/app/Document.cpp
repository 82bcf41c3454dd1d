/*
 * Holds one opened image with the objects that read, show and edit it. Opening, saving and new
 * images go to the model controller; sheets, trees, pastes and channel plans work on the image
 * set's main image. Actions that change the image as a whole (undo, redo, a plan import) post a
 * tree rebuild on the bus instead of rebuilding here, so without a bus no rebuild follows.
 * DocumentSheets answers the bank and group on show from the bus when it has one, else from its
 * own bank and group fields. The plan file commands report through message boxes unless told
 * Tell::Nobody.
 */
#include "app/Document.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/FileCommands.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "formats/CtcssList.h"
#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "items/ChannelBanks.h"
#include "items/ChannelCells.h"
#include "items/ChannelItems.h"
#include "overlay/GTex.h"
#include "sheets/RepeaterSet.h"

namespace qx {
namespace {

// A bank number from 0 to kBanks - 1.
bool standsOpen(int bank) {
    return bank >= 0 && bank < kBanks;
}

}  // namespace

// Without a bus the caller sets bank and group; a value outside the banks gives an empty range.
DocumentSheets::DocumentSheets(const cmcEeprom& image, cmcEvMan* bus) : image_(image) {
    if (bus) bus_.emplace(*bus);
}

RecordRange DocumentSheets::currentBank() {
    if (bus_) return bus_->currentBank();
    return standsOpen(bank) ? bankRange(image_, bank) : RecordRange{};
}

RecordRange DocumentSheets::currentGroup() {
    if (bus_) return bus_->currentGroup();
    return standsOpen(group) ? repeaterGroupRange(image_, group) : RecordRange{};
}

ModelKind DocumentConditions::modelKind() const {
    return doc_.kind();
}

std::uint8_t DocumentConditions::imageByte(std::int64_t address) const {
    return doc_.image().GetByte(address);
}

// The edit commands can be attached, and the image set given the handler's edit history, only once
// the handler is built.
Document::Document(cmcGTex& textsIn, Shell& shellIn, Settings& settingsIn, cmcEvMan* busIn)
    : texts_(textsIn),
      shell_(shellIn),
      settings_(settingsIn),
      bus_(busIn),
      images_(place::kImageSize, nullptr, &texts_),
      models_(images_, texts_, shell_, bus_),
      parser_(texts_),
      cache_(texts_, parser_),
      lists_(cache_),
      sheets_(images_.main(), bus_),
      ops_(images_, models_, texts_, shell_, settings_, bus_),
      handler_(images_.main(), texts_, lists_, sheets_, ops_, bus_),
      editCommands_(images_.main(), texts_, shell_, ops_, sheets_, editClipboard_, bus_),
      checker_(handler_) {
    editCommands_.attach(handler_);
    images_.setHistory(&handler_.history());
}

FileOutcome Document::open(const std::string& path, Tell tell) {
    return models_.open(path, tell);
}

// The second document shares texts, shell and settings but gets no bus. The outcome is reported
// even when the open fails, and then no document is returned.
std::unique_ptr<Document> Document::openBeside(const std::string& path, Tell tell,
                                               FileOutcome* outcome) {
    auto other = std::make_unique<Document>(texts_, shell_, settings_);
    const FileOutcome opened = other->open(path, tell);
    if (outcome) *outcome = opened;
    if (!opened) return nullptr;
    return other;
}

// Memory beyond place::kEepromSize bytes is dropped, and every byte the memory does not reach
// stays zero.
ModelKind Document::openMemory(std::span<const std::uint8_t> memory, const std::string& name) {
    // Beyond the memory as File Open leaves it (zeros), so that a version
    // shows what its clone data file shows.
    cmcEeprom scratch(images_.main().size());
    scratch.fill(0x00);
    scratch.writeBlock(0, memory.data(),
                       std::min<std::int64_t>(std::int64_t(memory.size()), place::kEepromSize));
    return models_.openMemory(scratch, name);
}

void Document::newImage(ModelKind kind) {
    models_.changeModel(kind, false);
    models_.newImage();
}

FileOutcome Document::save(const std::string& path, Tell tell) {
    return models_.save(path, tell);
}

FileOutcome Document::saveSnapshot(const std::string& path) {
    cmcEeprom copy = image();
    FileProblem problem{0, path, 0, 0};
    problem.code = saveMainImage(path, copy, images_.initial(), kind(), &problem.systemError);
    return fileOutcome(texts_, problem);
}

namespace {

// The names of channels, banks and repeater groups, as their items keep them.
class NameCells final : public CellTexts {
public:
    // Channel, bank and repeater name items hold kNameBytes of text; any other item, or one not
    // among the channel rows, holds none.
    int textLength(int item) const override {
        using items::ChannelRule;
        for (const items::ChannelRow& row : items::channelRows())
            if (row.item == item)
                return row.rule == ChannelRule::Text || row.rule == ChannelRule::BankText ||
                               row.rule == ChannelRule::RepeaterText
                           ? items::kNameBytes
                           : 0;
        return 0;
    }
};

}  // namespace

SheetSetup Document::sheet(const SheetDescriptor& d, int bank, bool paper) {
    // One shared instance with no state serves every sheet.
    static const NameCells names;
    SheetSetup s;
    SheetOptions& o = s.options;
    o.cellTexts = &names;
    o.kind = d.key == RepeaterSet::kLayout ? SheetKind::RepeaterSite : d.sheetKind();
    o.conditions = &conditions_;
    // A bank named by the descriptor wins over the one passed in, which is clamped into range, so
    // -1 gives bank 0.
    if (o.kind == SheetKind::Channel) {
        // The channels of the bank and, on screen, the row for a new one.
        const int named = d.bank();
        o.bank = named >= 0 ? named : std::clamp(bank, 0, kBanks - 1);
        s.records = bankRange(images_.main(), o.bank);
        // A bank of 12 channels gives 13 rows on screen, the last for a new channel, and 12 on
        // paper.
        o.openLoopCount = s.records.count + (paper ? 0 : 1);
        o.channelRecordBase = s.records.first;
    } else if (o.kind == SheetKind::RepeaterSite) {
        // For a repeater site sheet the number passed in picks the repeater group, clamped the
        // same way.
        o.bank = std::clamp(bank, 0, kBanks - 1);
        s.records = repeaterGroupRange(images_.main(), o.bank);
        o.repeaterRecordBase = s.records.first;
        o.printCondition = paper;
    }
    return s;
}

SheetLayout Document::buildSheet(const SheetDescriptor& d, int bank) {
    return qx::buildSheet(d.key, texts_, parser_, sheet(d, bank).options);
}

PrintTitleSource Document::printTitleSource(const SheetOptions& options) {
    PrintTitleSource source;
    // Only repeater site and channel sheets fill the title source; any other kind returns it
    // empty.
    if (options.kind == SheetKind::RepeaterSite) source.site = options.bank;
    if (options.kind == SheetKind::Channel) {
        source.bank = options.bank;
        source.bankName = bankName(options.bank);
        // Flag A of a bank (the bitmap at 0x16CE4) marks a SmarTrunk bank.
        source.smarTrunk = bankFlagA(images_.main().bytes(), options.bank);
    }
    return source;
}

// Only trailing spaces are dropped: "HOME    " gives "HOME".
std::string Document::bankName(int bank) {
    FieldAccess names(images_.main().bytes());
    names.load(RecordKind::Bank, bank);
    std::string s = names.text(FieldId::K15_Text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The tree asks bankName for its captions and takes its bank icons from the bytes as they are now.
std::unique_ptr<ModelTree> Document::buildTree(bool makerMode) {
    auto tree = std::make_unique<ModelTree>(texts_, parser_, kind(), makerMode,
                                            [this](int b) { return bankName(b); });
    tree->refreshBankIcons(images_.main().bytes());
    return tree;
}

// A fresh tree is built only to list its sheets. A key seen before keeps its first caption, and an
// empty key is skipped; the fixed windows follow with their key as caption, the debug window only
// in maker mode.
std::vector<Document::OpenableSheet> Document::openableSheets(bool makerMode) {
    std::vector<OpenableSheet> sheets;
    auto add = [&](const SheetDescriptor& d, const std::string& caption) {
        if (d.key.empty()) return;
        for (const OpenableSheet& s : sheets)
            if (s.sheet.key == d.key) return;
        sheets.push_back({d, caption});
    };
    std::unique_ptr<ModelTree> tree = buildTree(makerMode);
    tree->forEach([&](const ModelTreeNode& n) { add(n.sheet, n.caption); });
    std::vector<const char*> windows = {"GI_Sheet_CloneInfo", RepeaterSet::kLayout};
    if (makerMode) windows.push_back("GI_Sheet_EeDebugWin");
    for (const char* window : windows)
        add(parseSheetDescriptor(window), window);
    return sheets;
}

// False when the history has nothing to undo; the image is then left as it was.
bool Document::undo() {
    if (!handler_.history().undo()) return false;
    imageRestored();
    return true;
}

bool Document::redo() {
    if (!handler_.history().redo()) return false;
    imageRestored();
    return true;
}

// The modified flag is worked out again from the bytes before the operations show it. The rebuild
// is only posted, so it happens when the bus delivers the message.
void Document::imageRestored() {
    images_.recomputeModified();
    ops_.updateModified();
    // Bank sizes and names may be other ones: the tree is made again, which
    // runs the checks, whose end redraws the bank pictures and the sheets.
    if (bus_) bus_->post(busmsg::kTreeRebuild);
}

// The cells that were taken stay; the message box appears only when some value was not.
PasteResult Document::pasteText(SheetView& view, std::string_view text) {
    const PasteResult r = pasteSheetText(view, handler_, text);
    ops_.updateModified();
    if (!r.complete())
        shell_.messageBox(texts_.text("GI_Sys_AppTitle"),
                          "Not every value of the paste was taken:\n" + r.report(),
                          MsgIcon::Warning, MsgButtons::Ok);
    return r;
}

CellSetResult Document::setCells(SheetView& view, const std::vector<CellPos>& cells,
                                 std::string_view text) {
    // With no cell selected nothing changes and an empty result is returned.
    if (cells.empty()) {
        shell_.showStatus("No selected cell takes a value.", StatusColours::notice());
        return {};
    }
    const CellSetResult r = qx::setCells(view, handler_, cells, text);
    ops_.updateModified();
    shell_.showStatus(r.summary(), r.complete() ? StatusColours{} : StatusColours::notice());
    return r;
}

CsvImportResult Document::importChannelPlan(std::string_view csv, const CsvImportOptions& options) {
    CsvImportResult r;
    {
        // The action lasts only for the import, so the history takes the whole import as one
        // action before the modified state is updated.
        const EditHistory::Action action(handler_.history());
        r = importChannelCsv(images_.main(), images_.initial(), models_.kind(),
                             CtcssList::load(texts_), csv, options);
    }
    ops_.updateModified();
    // The tree is rebuilt only when at least one channel came in.
    if (r.imported > 0 && bus_) bus_->post(busmsg::kTreeRebuild);
    return r;
}

// A file that cannot be read sets readError and leaves the result empty. The folder is remembered
// after any successful import, even when nobody is told.
Document::PlanImport Document::importChannelPlanFile(const std::string& path,
                                                     const CsvImportOptions& options, Tell tell) {
    const std::string title = texts_.text("GI_Sys_AppTitle");
    std::string text;
    PlanImport out;
    const FileRead csv = readWholeFile(path);
    if (!csv) {
        out.readError = csv.error;
        if (tell == Tell::Nobody) return out;
        textnum::assignFormat(text, texts_.message("GI_Mess_Plan_ReadError").c_str(),
                              fileNameOf(path).c_str());
        shell_.messageBox(title, text, MsgIcon::Error, MsgButtons::Ok);
        return out;
    }
    out.result = importChannelPlan(csv.bytes, options);
    const CsvImportResult& r = out.result;
    if (r.ok()) settings_.rememberFolderOf(path);
    if (tell == Tell::Nobody) return out;
    if (!r.ok()) {
        textnum::assignFormat(text, texts_.message("GI_Mess_Plan_Failed").c_str(),
                              r.failure.c_str());
        shell_.messageBox(title, text, MsgIcon::Error, MsgButtons::Ok);
        return out;
    }
    if (r.imported == 1)
        text = texts_.message("GI_Mess_Plan_ImportedOne");
    else
        textnum::assignFormat(text, texts_.message("GI_Mess_Plan_Imported").c_str(), r.imported);
    if (!r.refused.empty()) {
        // Every refused row is named, however many: the user fixes them from
        // this list. A long list is cut only where a box could not show it.
        constexpr std::size_t kShown = 40;
        text += "\n\n" + texts_.message("GI_Mess_Plan_Refused");
        for (std::size_t i = 0; i < r.refused.size() && i < kShown; ++i)
            text += "\n" + r.refused[i].text();
        if (r.refused.size() > kShown) {
            std::string more;
            textnum::assignFormat(more, texts_.message("GI_Mess_Plan_More").c_str(),
                                  int(r.refused.size() - kShown));
            text += "\n" + more;
        }
    }
    shell_.messageBox(title, text, r.refused.empty() ? MsgIcon::Information : MsgIcon::Warning,
                      MsgButtons::Ok);
    return out;
}

// With no bank in view every bank goes out without a question. Cancel, or any other answer, gives
// kNoExport.
int Document::planExportBanks(int bankInView, const std::string& shown) {
    if (bankInView < 0) return -1;
    std::string text;
    textnum::assignFormat(text, texts_.message("GI_Mess_Plan_Banks").c_str(), shown.c_str());
    // The buttons say which banks go out.
    enum { kThisBank, kEveryBank, kCancel };
    switch (shell_.ask(texts_.text("GI_Sys_AppTitle"), text, MsgIcon::Question,
                       {"This bank", "Every bank", "Cancel"}, kThisBank, kCancel)) {
        case kThisBank:
            return bankInView;
        case kEveryBank:
            return -1;
        default:
            return kNoExport;
    }
}

Document::PlanExport Document::exportChannelPlanFile(const std::string& path, int bank, Tell tell) {
    const std::string csv =
        exportChannelCsv(images_.main(), models_.kind(), CtcssList::load(texts_), bank);
    PlanExport out;
    // A line a channel after the heading.
    out.channels = int(std::count(csv.begin(), csv.end(), '\n')) - 1;
    const FileWrite written = writeFileAtomically(path, csv);
    out.error = written.error;
    if (!written) {
        if (tell == Tell::Nobody) return out;
        std::string text;
        textnum::assignFormat(text, texts_.message("GI_Mess_Plan_WriteError").c_str(),
                              fileNameOf(path).c_str());
        text += "\n\n" + std::string(std::strerror(written.error));
        shell_.messageBox(texts_.text("GI_Sys_AppTitle"), text, MsgIcon::Error, MsgButtons::Ok);
        return out;
    }
    // The folder is remembered only when the file was written.
    settings_.rememberFolderOf(path);
    return out;
}

}  // namespace qx
