#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppItemOperations.h"
#include "app/ChannelCsv.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "formats/FCacheLists.h"
#include "items/RecordStore.h"
#include "items/SheetContext.h"
#include "overlay/CellParser.h"
#include "overlay/LayoutEnv.h"
#include "overlay/SelList.h"
#include "overlay/SheetDescriptor.h"
#include "overlay/SheetLayout.h"
#include "sheets/EditCommands.h"
#include "sheets/ItemCellChecker.h"
#include "sheets/ItemHandler.h"
#include "sheets/ModelTree.h"
#include "sheets/PrintLayout.h"
#include "sheets/SetCells.h"
#include "sheets/SheetClipboard.h"

namespace qx {

class cmcEvMan;
class cmcGTex;
class Settings;
class Shell;
class Document;

// Where the sheets stand, for a cell that does not name its bank (a menu
// command of the current cell, typing on a new row). In the desktop program
// the open sheet answers on the bus; without a bus, the bank and repeater
// group a caller has opened, read afresh from the image at every question.
class DocumentSheets final : public SheetContext {
public:
    DocumentSheets(const cmcEeprom& image, cmcEvMan* bus);

    RecordRange currentBank() override;
    RecordRange currentGroup() override;

    // Without a bus: the bank and repeater group that stand open; -1 (or
    // any number beyond the last bank) for none.
    int bank = -1;
    int group = -1;

private:
    const cmcEeprom& image_;
    std::optional<BusSheetContext> bus_;
};

// The directives' questions answered from the document as it is at the
// moment of asking: a grid builds its sheet again whenever its font changes.
class DocumentConditions final : public LayoutConditions {
public:
    explicit DocumentConditions(Document& doc) : doc_(doc) {}
    ModelKind modelKind() const override;
    std::uint8_t imageByte(std::int64_t address) const override;

private:
    Document& doc_;
};

// How a sheet is built: the options of its layout, among them the bank (or
// repeater group) whose records it shows, and those records as they were
// when it was built.
struct SheetSetup {
    SheetOptions options;
    RecordRange records;
    int bank() const { return options.bank; }
};

// One image being edited with everything that answers for it: the images and
// the model variant, the cells' parser, caches and lists, the item handler
// with its application operations and undo history, the cell checker the
// warning check list asks, and the record clipboard of the editing commands. The desktop program,
// the command-line tool, printing, the tests and the benchmarks all compose one; nothing here knows
// a window.
//
// The overlay text table is the process's and is taken by reference: it is
// read once and shared by every document the process makes (the command-line
// tool goes through all ten variants, a test through many images). The
// settings are the program's too: the menus read and change them.
class Document {
public:
    // `bus` is the desktop program's notification bus; without one (the
    // command-line tool, tests) nothing is posted and the sheets stand where
    // `sheets` is told. What the user sees goes through `shell`; the image's
    // name reaches the window's title only once `images` is shown on it.
    Document(cmcGTex& texts, Shell& shell, Settings& settings, cmcEvMan* bus = nullptr);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    ModelKind kind() const { return models_.kind(); }
    cmcEeprom& image() { return images_.main(); }

    // File Open without its questions: the file, with every check, becomes
    // the image, and the document follows its variant. A failure leaves the
    // image as it was and is told through the shell (unless `tell` says
    // nobody) in the words both programs use: the file, the line of a
    // damaged one, the system's reason.
    FileOutcome open(const std::string& path, Tell tell = Tell::User);
    // Another image beside this one, on the same texts, shell and settings,
    // opened as open() opens it: a file to compare with, a kept read, a fleet
    // template. It has no bus: no window follows it. Null when the file
    // cannot be opened; `outcome` (if given) receives what came of it.
    std::unique_ptr<Document> openBeside(const std::string& path, Tell tell = Tell::User,
                                         FileOutcome* outcome = nullptr);
    // A radio's memory as a clone data file keeps it (a version from the
    // archive) becomes the image, untitled and named `name` until saved.
    // Bytes beyond that memory are ignored. The variant it holds.
    ModelKind openMemory(std::span<const std::uint8_t> memory, const std::string& name);
    // File New without its question: the factory data of `kind`, as saved.
    void newImage(ModelKind kind);
    // File Save without its dialogs: the image prepared for leaving the
    // program and written to `path`, which it then comes from; told as
    // open() tells.
    FileOutcome save(const std::string& path, Tell tell = Tell::User);
    // The image as File Save writes it, written from a copy: the document,
    // its name and its modified mark stay as they are (the fleet's template
    // of the open image). Never told: the caller words it.
    FileOutcome saveSnapshot(const std::string& path);

    // How sheet `d` is built: a channel sheet for the bank its descriptor
    // names, a repeater site sheet for the repeater group `bank`; `bank`
    // also stands in for a channel sheet whose descriptor names none. On
    // `paper` a site sheet shows what only printing shows. Every sheet of
    // the programs is built from this: on screen, on paper, in the
    // command-line tool.
    SheetSetup sheet(const SheetDescriptor& d, int bank = -1, bool paper = false);
    // The same built without a window.
    SheetLayout buildSheet(const SheetDescriptor& d, int bank = -1);

    // What the title of a sheet printed with `options` names: its bank,
    // with the bank's name and SmarTrunk mark, or its repeater site.
    PrintTitleSource printTitleSource(const SheetOptions& options);

    // A bank's name as the channel sheet shows it, trailing blanks dropped.
    std::string bankName(int bank);
    // The model tree of the current variant, bank nodes named and pictured
    // from the image.
    std::unique_ptr<ModelTree> buildTree(bool makerMode);
    // Every sheet a user can open, once by its layout key: the tree's (in
    // maker mode the maker's too), then the windows' own (the clone
    // information, a repeater site and, in maker mode, the EEPROM view).
    // A channel sheet stands for all banks; its descriptor is the first
    // bank's node.
    struct OpenableSheet {
        SheetDescriptor sheet;
        std::string caption;  // the tree node's; the key for a window's sheet
    };
    std::vector<OpenableSheet> openableSheets(bool makerMode);

    // Edit > Undo and Redo: the image as it was before the last action (or
    // after the last one undone); false when there is none. The modified
    // flag is the bytes' own again, and the tree is asked to be rebuilt.
    bool undo();
    bool redo();
    bool canUndo() { return handler_.history().canUndo(); }
    bool canRedo() { return handler_.history().canRedo(); }

    // Tab-separated text pasted into a sheet from its current cell, as one
    // action; the refused cells and what did not fit are told in one
    // message box at the end, the good cells stay.
    PasteResult pasteText(SheetView& view, std::string_view text);
    // One text set on many cells of a sheet at once (Edit > Set selected, a
    // value typed over highlighted rows), as one action; the status line
    // counts the cells taken and refused and names the first refusals.
    CellSetResult setCells(SheetView& view, const std::vector<CellPos>& cells,
                           std::string_view text);

    // A channel plan added to the image as one action.
    CsvImportResult importChannelPlan(std::string_view csv, const CsvImportOptions& options = {});
    // A plan file read whole and added as importChannelPlan adds it: the one
    // way both programs import. Told (unless `tell` says nobody): a file that
    // cannot be read, or what was added and every refused row in one message
    // box. True when something was added.
    struct PlanImport {
        int readError = 0;  // errno when the file could not be read
        CsvImportResult result;
        bool added() const { return readError == 0 && result.imported > 0; }
        explicit operator bool() const { return added(); }
    };
    PlanImport importChannelPlanFile(const std::string& path, const CsvImportOptions& options,
                                     Tell tell = Tell::User);
    // The channels of `bank` (-1: every bank) written to `path`, replacing it
    // only once the whole plan is written. A failure is told unless `tell`
    // says nobody.
    struct PlanExport {
        int error = 0;  // errno when the file could not be written
        int channels = 0;
        explicit operator bool() const { return error == 0; }
    };
    PlanExport exportChannelPlanFile(const std::string& path, int bank, Tell tell = Tell::User);
    // Which banks an export takes: with a channel sheet in view (`bankInView`,
    // named to the user as `shown`) the user is asked whether that bank
    // alone or every bank (-1); without one every bank. kNoExport when the
    // question was cancelled.
    static constexpr int kNoExport = -2;
    int planExportBanks(int bankInView, const std::string& shown);

    // Without a bus: the channel sheet of `bank` (the repeater window of
    // `group`) stands open for the cells that do not name theirs (-1: none);
    // and the records those stand for now, read afresh from the image.
    void openBank(int bank) { sheets_.bank = bank; }
    void openGroup(int group) { sheets_.group = group; }
    RecordRange currentBank() { return sheets_.currentBank(); }
    RecordRange currentGroup() { return sheets_.currentGroup(); }

    // The choices a list cell offers, as its popup list shows them.
    std::span<const SelectionChoice> listChoices(std::string_view list, int item) {
        return lists_.choices(list, item);
    }
    // The records Copy took, for Paste.
    const RecordStore& copiedRecords() const { return editClipboard_; }

    // The parts a front end works with. Every cell, on screen, on paper and
    // in the command-line tool, is asked and changed through `cells()`.
    ItemHandler& cells() { return handler_; }
    cmcGTex& texts() { return texts_; }
    CellParser& parser() { return parser_; }
    ItemCellChecker& checker() { return checker_; }
    Shell& shell() { return shell_; }
    cmcEvMan* bus() const { return bus_; }
    Settings& settings() { return settings_; }
    // The menu's commands as the menu runs them: File Open with its
    // questions, Save As, the recent files, the font size, the port.
    AppItemOperations& commands() { return ops_; }

    // The image's names and marks: the file it came from (empty when
    // untitled), the title and window caption, whether it changed since.
    const std::string& path() const { return images_.path(); }
    bool untitled() const { return images_.untitled(); }
    std::string title() const { return images_.title(); }
    std::string caption() { return images_.caption(); }
    bool isModified() { return images_.isModified(); }
    void markLoaded(const std::string& path = {}) { images_.markLoaded(path); }
    // Whose programming the image is, where known (ImageOrigin): a read
    // tells it, a kept read's name, an archived version; the archive may
    // tell it of a file at the write.
    const ImageOrigin& origin() const { return images_.origin(); }
    void setOrigin(ImageOrigin origin) { images_.setOrigin(std::move(origin)); }
    void markSaved(const std::string& path) { images_.markSaved(path); }
    // The image as read or opened (what a write is checked against), as
    // last saved, and the one taken for comparing.
    cmcEeprom& initialImage() { return images_.initial(); }
    const cmcEeprom& savedImage() const { return images_.saved(); }
    const cmcEeprom& referenceImage() const { return images_.reference(); }
    void takeReference(const cmcEeprom& image) { images_.takeReference(image); }
    // The window whose title follows this image's name and modified mark.
    void showTitleOn(const ShellPart<ShellFrame>* frame) { images_.showOn(frame); }
    // The variant changed as the model menu changes it.
    bool changeModel(ModelKind kind, bool ask) { return models_.changeModel(kind, ask); }

private:
    // The clone commands replace the image and its variant together.
    friend class CloneCommands;

    cmcGTex& texts_;
    Shell& shell_;
    Settings& settings_;
    cmcEvMan* const bus_;
    ImageSet images_;
    ModelController models_;
    CellParser parser_;
    cmcFCache cache_;
    FCacheSelectionLists lists_;
    DocumentSheets sheets_;
    DocumentConditions conditions_{*this};
    AppItemOperations ops_;
    ItemHandler handler_;
    // The records Copy took, for Paste; kept across files and model changes
    // (Paste looks at their kind).
    RecordStore editClipboard_;
    EditCommands editCommands_;
    ItemCellChecker checker_;

private:
    // The image changed under every view at once.
    void imageRestored();
};

}  // namespace qx
