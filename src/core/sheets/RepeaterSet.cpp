/*
 * Edits one repeater site of an image and lets the user back out. The constructor snapshots the
 * repeater records, the counts, the group names and the group records. It also snapshots the whole
 * image and the work pack table. changed compares only the first four snapshots with the live
 * image. cancel asks before restore writes every snapshot back and tells the bus. While the object
 * lives it listens on the bus, answering current-group queries and forwarding sheet-change and
 * finish-edit messages to the owner's callbacks.
 */
#include "sheets/RepeaterSet.h"

#include <algorithm>
#include <cstring>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "common/Screen.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "items/ChannelBanks.h"
#include "overlay/GTex.h"

namespace qx {
namespace {

constexpr const char* kRevertQuestion = "GI_Mess_Confirm_Repeater";
constexpr const char* kAppTitle = "GI_Sys_AppTitle";
constexpr const char* kAreaTexts = "GI_AreaSetBit_Bar";

// Copies n bytes starting at the given offset into a new vector.
std::vector<std::uint8_t> copyOut(const cmcEeprom& image, std::int32_t at, int n) {
    const std::uint8_t* b = image.bytes() + at;
    return {b, b + n};
}

// Compares exactly as many bytes as the copy holds.
bool same(const cmcEeprom& image, std::int32_t at, const std::vector<std::uint8_t>& copy) {
    return std::memcmp(image.bytes() + at, copy.data(), copy.size()) == 0;
}

void copyIn(cmcEeprom& image, std::int32_t at, const std::vector<std::uint8_t>& copy) {
    std::memcpy(image.bytes() + at, copy.data(), copy.size());
}

}  // namespace

// An out-of-range group is clamped rather than refused. For example, −3 becomes 0.
RepeaterSet::RepeaterSet(cmcEeprom& image, cmcGTex& texts, Screen& screen, cmcEvMan* bus, int group)
    : image_(image),
      texts_(texts),
      screen_(screen),
      bus_(bus),
      group_(std::clamp(group, 0, kBanks - 1)),
      records_(
          copyOut(image, place::kRepeaterRecords, kRepeaterSlots * place::kRepeaterRecordBytes)),
      counts_(copyOut(image, place::kRepeaterCounts, kBanks)),
      names_(copyOut(image, place::kGroupNames, kBanks * place::kGroupNameBytes)),
      groupRecords_(copyOut(image, place::kGroupRecords, kBanks * place::kGroupRecordBytes)),
      packed_(copyOut(image, 0, place::kEepromSize)),
      packTable_(copyOut(image, place::kWorkPtbl, place::kPtblEntrySize * place::kPtblMaxEntries)) {
    // The destructor must pass the same function and this pointer to unregister it.
    if (bus_) bus_->registerListener(&RepeaterSet::onBus, this);
}

RepeaterSet::~RepeaterSet() {
    if (bus_) bus_->unregisterListener(&RepeaterSet::onBus, this);
}

// A static trampoline: the bus hands back the this pointer given at registration. Messages other
// than these three are ignored.
void RepeaterSet::onBus(void* self, const BusMessage& m) {
    auto* set = static_cast<RepeaterSet*>(self);
    if (m.type() == busmsg::kQueryCurrentGroup) {
        BusSheetContext::reply(*set->bus_, set->range());
    } else if (m.type() == busmsg::kSheetsChanged) {
        if (set->onTitlesChanged) set->onTitlesChanged();
    } else if (m.type() == busmsg::kFinishEdits) {
        if (set->onFinishEdits) set->onFinishEdits();
    }
}

RecordRange RepeaterSet::range() const {
    return repeaterGroupRange(image_, group_);
}

// Reads the live image, not the snapshot, so an edited name shows at once. The whole fixed-width
// field goes to textShown.
std::string RepeaterSet::siteName() const {
    std::string out;
    const auto* name = reinterpret_cast<const char*>(image_.bytes() + place::kGroupNames +
                                                     place::kGroupNameBytes * group_);
    textShown(out, std::string_view(name, place::kGroupNameBytes));
    return out;
}

std::string RepeaterSet::areaText() const {
    // The same bit the sheet's area cells show, so that the two never disagree.
    std::string text;
    texts_.tryText(kAreaTexts, groupAreaBit(image_.bytes(), group_) ? 1 : 0, text);
    return text;
}

int RepeaterSet::roomLeft() const {
    return banks::roomInGroup(image_, group_);
}

// For example, "Repeaters" for group 4 with 120 channels left gives " Repeaters - Site:  5  (Left
// CH -  120)".
std::string RepeaterSet::sheetTitle(std::string_view sheetName) const {
    std::string out;
    const std::string name(sheetName);
    textnum::assignFormat(out, " %s - Site:%3d  (Left CH - %4d)", name.c_str(), group_ + 1,
                          roomLeft());
    return out;
}

void RepeaterSet::shown() {
    if (bus_) bus_->send(busmsg::kSheetsChanged, group_, 0);
}

// The packed image and the pack table are not compared, so only edits to the four repeater areas
// count as a change.
bool RepeaterSet::changed() const {
    return !same(image_, place::kRepeaterRecords, records_) ||
           !same(image_, place::kRepeaterCounts, counts_) ||
           !same(image_, place::kGroupNames, names_) ||
           !same(image_, place::kGroupRecords, groupRecords_);
}

// Returns true when nothing changed or the user chose Discard. Returns false when the work is
// kept.
bool RepeaterSet::cancel() {
    if (!changed()) return true;
    // The buttons say what they do; Enter and Escape keep the work.
    enum { kDiscard, kKeep };
    if (screen_.ask(texts_.text(kAppTitle), texts_.message(kRevertQuestion), MsgIcon::Warning,
                    {"Discard", "Keep"}, kKeep, kKeep) != kDiscard)
        return false;
    restore();
    return true;
}

// Writes the four areas back and then the whole-image snapshot from offset 0. Afterwards,
// kSheetsChanged and kRedrawAll make the open sheets show the restored data.
void RepeaterSet::restore() {
    copyIn(image_, place::kRepeaterRecords, records_);
    copyIn(image_, place::kRepeaterCounts, counts_);
    copyIn(image_, place::kGroupNames, names_);
    copyIn(image_, place::kGroupRecords, groupRecords_);
    // Adding a repeater packed the image: the packed area and the table of
    // its blocks go back too, so that nothing is left to tell the image from
    // the one the window opened on.
    copyIn(image_, 0, packed_);
    copyIn(image_, place::kWorkPtbl, packTable_);
    if (bus_) {
        bus_->send(busmsg::kSheetsChanged, group_, 0);
        bus_->send(busmsg::kRedrawAll);
    }
}

}  // namespace qx
