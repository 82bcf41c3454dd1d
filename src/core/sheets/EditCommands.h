#pragma once

#include "image/Banks.h"
#include "items/ItemEvent.h"
#include "items/RecordStore.h"
#include "items/SheetContext.h"

namespace qx {

class AppOperations;
class ItemHandler;
class cmcEeprom;
class cmcEvMan;
class cmcGTex;
class Screen;

// Copy, paste, carry up and down, clear, delete and insert of whole records:
// of the cell's record, or of the highlighted rows. Channels and repeaters
// stay within the bank or group the sheet shows, and the bank and group
// counts follow every record that comes or goes.
class EditCommands {
public:
    EditCommands(cmcEeprom& image, cmcGTex& texts, Screen& screen, AppOperations& app,
                 SheetContext& sheets, RecordStore& clipboard, cmcEvMan* bus = nullptr);
    EditCommands(const EditCommands&) = delete;
    EditCommands& operator=(const EditCommands&) = delete;

    // The handler's popup commands run here, and its menu entries look at
    // the clipboard.
    void attach(ItemHandler& handler);

    // Runs one command on records first..last of `kind` (the handler's bounds).
    void run(int command, RecordKind kind, int first, int last, const CellRef& cell,
             const ItemEvent& event, ItemAnswer& out);

private:
    struct Target;

    Target target(RecordKind kind, int first, int last, const CellRef& cell,
                  const ItemEvent& event);
    void copy(const Target& t, ItemAnswer& out);
    void paste(const Target& t, ItemAnswer& out);
    void carry(const Target& t, int step, ItemAnswer& out);
    void carryBanks(const Target& t, int step, ItemAnswer& out);
    void clear(const Target& t, ItemAnswer& out);
    void remove(const Target& t, ItemAnswer& out);
    void insert(const Target& t, ItemAnswer& out);
    void insertChannels(const Target& t, int at, int n, ItemAnswer& out);
    void insertRepeaters(const Target& t, int at, int n, ItemAnswer& out);
    void insertRecords(const Target& t, int at, int n, ItemAnswer& out);
    void insertedRecords(const banks::Change& added, int at, int n, ItemAnswer& out);

    // Blank records of `kind` from the factory data (cleared without it).
    RecordStore blanks(RecordKind kind, int start, int count);
    bool anyInUse(RecordKind kind, int low, int high);
    bool freeRecord(RecordKind kind, int index);
    bool confirm(const char* key);
    void status(const char* key);
    void send(int type, int first = 0, int second = 0);
    // Every change of the image runs through it: the packed data follows.
    banks::Editor bankEditor();

    cmcEeprom& image_;
    cmcGTex& texts_;
    Screen& screen_;
    AppOperations& app_;
    SheetContext& sheets_;
    RecordStore& clipboard_;
    cmcEvMan* bus_;
};

}  // namespace qx
