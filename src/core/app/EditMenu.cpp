/*
 * Keeps the main window's Edit menu in step with bus messages about the Edit menu's top item. A
 * clear message empties it, a rebuild message fills it with a named popup section and the sheet
 * that owns it, and a closing message for that owner empties it. Each section's outline is built
 * once and cached, so entries() is only a lookup. Every real change is passed to the frame through
 * editMenuChanged. query() asks the owning sheet for its current cell only while an owner is set.
 */
#include "app/EditMenu.h"

#include "app/Shell.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "overlay/ItemIds.h"
#include "sheets/ItemHandler.h"
#include "sheets/SheetView.h"

namespace qx {

EditMenu::EditMenu(cmcGTex& texts, CellParser& parser, ItemHandler& handler,
                   ShellPart<ShellFrame>& frame, cmcEvMan& bus)
    : texts_(texts), parser_(parser), handler_(handler), frame_(frame), bus_(bus) {
    // The menu itself is the listener's context, because the static onBus needs it to reach the
    // menu; the destructor removes the same pair so the bus never calls a destroyed menu.
    bus_.registerListener(&EditMenu::onBus, this);
}

EditMenu::~EditMenu() {
    bus_.unregisterListener(&EditMenu::onBus, this);
}

const std::vector<OutlineNode>& EditMenu::entries() const {
    // A function-local static lets entries() return a reference that stays valid while section_ is
    // empty or not cached.
    static const std::vector<OutlineNode> none;
    const auto it = outlines_.find(section_);
    return it == outlines_.end() ? none : it->second.roots;
}

void EditMenu::onBus(void* self, const BusMessage& m) {
    auto* menu = static_cast<EditMenu*>(self);
    switch (m.type()) {
        case busmsg::kClearSubmenu:
            if (m.first() == item::CL_Menu_Edit_Top) menu->clear();
            break;
        case busmsg::kRebuildSubmenu:
            if (m.first() == item::CL_Menu_Edit_Top) menu->fill(std::string(m.text()), m.second());
            break;
        case busmsg::kClosing:
            // Entries of a sheet that is gone would act on nothing.
            if (menu->owner_ != 0 && m.first() == menu->owner_) menu->clear();
            break;
        default:
            break;
    }
}

void EditMenu::clear() {
    // Returning early keeps a repeated clear from telling the frame again about a menu that is
    // already empty.
    if (section_.empty() && owner_ == 0) return;
    section_.clear();
    owner_ = 0;
    frame_->editMenuChanged(*this);
}

void EditMenu::fill(const std::string& section, int owner) {
    // An empty section is handled as a clear, so no empty key is ever cached.
    if (section.empty()) return clear();
    if (outlines_.find(section) == outlines_.end())
        outlines_.emplace(section, buildOutline(section, texts_, parser_));
    section_ = section;
    owner_ = owner;
    frame_->editMenuChanged(*this);
}

void EditMenu::query(const Cell& entry, ItemAnswer& answer) {
    HandlerItems items(handler_);
    // With owner 0 the bus is not asked and the entry is answered without a parent cell, as it
    // also is when the sheet reports no current cell.
    const auto at = owner_ != 0 ? queryCurrentCell(bus_, section_) : std::nullopt;
    if (!at) return queryMenuEntry(items, entry, nullptr, answer);
    const CellRef parent = at->cell();
    queryMenuEntry(items, entry, &parent, answer);
}

}  // namespace qx
