#pragma once

#include <map>
#include <string>
#include <vector>

#include "items/ItemEvent.h"
#include "overlay/Outline.h"

namespace qx {

class ItemHandler;
class ShellFrame;
template <class Part>
class ShellPart;
class CellParser;
class cmcEvMan;
class BusMessage;
class cmcGTex;
struct Cell;

// The main window's Edit menu as the sheets fill it: the sheet with the
// focus clears it and fills it with the popup section of its current cell,
// the same entries its popup menu offers there, and a sheet that closes
// takes its entries along. The window shows what this holds and asks it
// how each entry shows; an entry is run by the sheet that filled the menu.
class EditMenu {
public:
    EditMenu(cmcGTex& texts, CellParser& parser, ItemHandler& handler, ShellPart<ShellFrame>& frame,
             cmcEvMan& bus);
    ~EditMenu();
    EditMenu(const EditMenu&) = delete;
    EditMenu& operator=(const EditMenu&) = delete;

    // The popup section the entries come from; empty while there are none.
    const std::string& section() const { return section_; }
    const std::vector<OutlineNode>& entries() const;
    int entryCount() const { return static_cast<int>(entries().size()); }
    // The sheet (SheetView::id) that filled the menu; 0 for none, as for
    // the placeholder of an empty menu.
    int owner() const { return owner_; }

    // How `entry` shows for the cell the menu was filled for: the item's
    // state for that cell, asked of the sheet on the bus.
    void query(const Cell& entry, ItemAnswer& answer);

private:
    static void onBus(void* self, const BusMessage& message);
    void clear();
    void fill(const std::string& section, int owner);

    cmcGTex& texts_;
    CellParser& parser_;
    ItemHandler& handler_;
    ShellPart<ShellFrame>& frame_;
    cmcEvMan& bus_;
    std::string section_;
    int owner_ = 0;
    // Built once per section: a sheet refills the menu at every cell whose
    // popup differs from the last one's.
    std::map<std::string, Outline, std::less<>> outlines_;
};

}  // namespace qx
