#include "sheets/ItemHandler.h"

#include <algorithm>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "common/TextCase.h"
#include "formats/CodeSelection.h"
#include "formats/DigitStrings.h"
#include "formats/DtmfDigits.h"
#include "formats/FiveTone.h"
#include "formats/FixedPoint.h"
#include "formats/FormatTables.h"
#include "formats/Identifiers.h"
#include "formats/ListChoice.h"
#include "formats/MinSec.h"
#include "formats/ScaledLength.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
#include "formats/Timer.h"
#include "formats/Tone.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "sheets/AppOperations.h"
#include "sheets/ChannelBanks.h"
#include "sheets/ChannelItems.h"
#include "sheets/CharacterEditor.h"
#include "sheets/CloneInfo.h"
#include "sheets/EditCommands.h"
#include "sheets/RadioSettings.h"

namespace qx {

using items::Family;
using setting::Form;
using setting::FormSpec;

namespace {

constexpr const char* kUnitIdMaxKey = "GI_AppUnitIdMax";
constexpr std::string_view kNoValue = "----";
constexpr int kCommandEdit = item::CL_PMenu_Edit;
constexpr int kCommandHelp = item::CL_PMenu_Help;
constexpr int kCommandWinCopy = item::CL_PMenu_WinCopy;
constexpr const char* kEmptyEditMenu = "GI_PMenu_NoItem";
constexpr int kTwoToneKind = 13;

// A decode window edge: f x percent / 100 to the nearest stored unit.
std::int64_t windowEdge(std::int64_t f, int percent) {
    return (f * percent + 50) / 100;
}

int textBytes(int kind, FieldId field) {
    const fields::FieldDef* f = fields::findField(kind, field);
    if (!f) return 0;
    int n = 0;
    for (int i = 0; i < f->pieceCount; ++i)
        n += f->pieces[static_cast<std::size_t>(i)].bytes;
    return n;
}

}  // namespace

std::optional<std::string> serialNumberForClipboard(std::string_view stored) {
    constexpr std::size_t kDigits = 12;
    if (stored.size() < kDigits) return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < kDigits; ++i) {
        const int d = textnum::hexValue(stored[i]);
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<std::uint64_t>(d);
    }
    // The first eight of the twelve digits: maker code ("%02X") and serial ("%06X").
    const auto maker = static_cast<unsigned>((v >> 40) & 0xFF);
    const auto serial = static_cast<unsigned long>((v >> 16) & 0xFFFFFF);
    std::string out;
    textnum::assignFormat(out, "%02u%05lu", maker, serial);
    return out;
}

// Everything one call works with.
struct ItemHandler::Call {
    const CellRef& cell;
    ItemEvent event;
    ItemAnswer& out;
    int recordKind = 0;
    int family = 1;
    RecordRange range;  // the bank or repeater group of the cell
};

ItemHandler::ItemHandler(cmcEeprom& image, cmcGTex& texts, SelectionLists& lists,
                         SheetContext& sheets, AppOperations& app, cmcEvMan* bus)
    : image_(image),
      texts_(texts),
      lists_(lists),
      sheets_(sheets),
      app_(app),
      bus_(bus),
      delayedCheck_([this] { app_.runDataCheck(); }),
      history_(image) {}

int ItemHandler::channelFamily() const {
    const int k = app_.modelKind();
    return k < 5 ? k + 1 : k - 4;
}

bool ItemHandler::mobile() const {
    return app_.modelKind() >= 5;
}

void ItemHandler::query(const CellRef& cell, ItemAnswer& answer, const CellRef* parent) {
    ItemEvent e;
    e.grid = false;
    e.parent = parent;
    handle(cell, e, answer);
}

int ItemHandler::event(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) {
    if (!event.acts()) return handle(cell, event, answer);
    if (history_.acting()) return handle(cell, event, answer);
    // A key on a blank row may add the channel before the editor opens; the
    // text committed from that editor belongs to the same step.
    const bool sameCell = cell.cellType == editorCell_.cellType && cell.item == editorCell_.item &&
                          cell.record == editorCell_.record;
    const std::uint64_t joinTo = event.kind == CallKind::Commit && sameCell ? editorStep_ : 0;
    editorStep_ = 0;
    const std::uint64_t before = history_.lastStep();
    int result = 0;
    {
        const EditHistory::Action action(history_);
        result = handle(cell, event, answer);
    }
    const bool stepped = history_.lastStep() != before;
    if (stepped && joinTo != 0) history_.joinLast(joinTo);
    if (stepped && result == kResultEditor) {
        editorStep_ = history_.lastStep();
        editorCell_ = CellRef::temporary(cell.cellType, cell.item, cell.record);
    }
    return result;
}

std::uint8_t ItemHandler::checkMarks(const cmcCell& cell, int record, int bank) {
    return checkMarks(cell.cellType, cell.item, record, bank);
}

std::uint8_t ItemHandler::checkMarks(int cellType, int item, int record, int bank) {
    ItemAnswer answer;
    query(CellRef::temporary(cellType, item, record, bank), answer);
    return answer.marks & (kMarkWarning | kMarkError);
}

int ItemHandler::handle(const CellRef& cell, const ItemEvent& event, ItemAnswer& answer) {
    answer.reset();
    Call call{cell, event, answer, 0, 1, {}};
    kind_ = app_.modelKind();
    call.family = channelFamily();
    // Fatal for a cell type outside 0-29.
    call.recordKind = recordKindOfCellType(cell.cellType, call.family);

    // Only channel and repeater cells need to know where their records stand.
    call.range = ownerRange(image_, sheets_, cell);

    fa_.rebind(image_.bytes());
    if (call.recordKind != 0) fa_.load(call.recordKind, cell.record);

    answer.jumpCellType = cell.cellType;
    answer.jumpItem = cell.item;
    answer.jumpRecord = cell.record;
    if (call.event.code == ev::kSecondClick) call.event.code = ev::kEnter;
    if (call.event.command == kCommandEdit) {
        call.event.command = 0;
        call.event.code = ev::kEnter;
    }

    bool handled = popupCommand(call);
    if (!handled && blankRecord_ &&
        (cell.cellType == cell::CT_Mch || cell.cellType == cell::CT_Rpt) &&
        call.event.code <= ev::kLastCharacter)
        handled = blankRecord_(cell, call.event, call.range, answer);
    else if (!handled && (cell.cellType == cell::CT_Mch || cell.cellType == cell::CT_Rpt) &&
             call.event.code <= ev::kLastCharacter)
        handled = channelRedirect(cell, call.event, call.range, answer);
    if (!handled) dispatch(call);

    // A text or a pick that no value took is refused; one that opened a
    // window or the editor is not judged yet.
    if (call.event.kind != CallKind::Plain && answer.verdict == Verdict::None &&
        answer.result == kResultNone) {
        answer.verdict = Verdict::Refused;
        if (answer.refusal == Refusal::None) answer.refusal = Refusal::NoValue;
    }
    if (answer.verdict != Verdict::Refused) answer.refusal = Refusal::None;

    if (fa_.changed()) answer.refresh |= kRefreshRow;
    if (call.event.acts()) {
        delayedCheck_.restart();
        app_.updateModified();
    }
    return answer.result;
}

bool ItemHandler::popupCommand(Call& call) {
    const int command = call.event.command;
    if (command <= kCommandEdit) return false;
    if (command >= item::CL_PMenu_Copy && command <= item::CL_PMenu_Insert) {
        if (editCommand_) {
            int first = 0;
            int last = 0;
            if (isChannelCell(call.cell.cellType) || call.cell.cellType == cell::CT_Rpt) {
                first = call.range.first;
                last = call.range.last;
            } else {
                std::tie(first, last) = cmcFieldAccess::indexRange(call.recordKind);
            }
            editCommand_(command, call.recordKind, first, last, call.cell, call.event, call.out);
            // The record may have moved or gone: the cell shows what is there now.
            if (call.recordKind != 0) fa_.load(call.recordKind, call.cell.record);
        }
    } else if (command == kCommandHelp) {
        app_.showItemHelp(call.cell.item, call.cell.record);
    } else if (command == kCommandWinCopy && call.cell.item == item::CL_CloneInfo_Esn) {
        if (const auto text = serialNumberForClipboard(app_.serialNumberText()))
            app_.copyToClipboard(*text);
    }
    return true;
}

void ItemHandler::dispatch(Call& call) {
    switch (items::entryOf(call.cell.item).family) {
        case Family::Caption:
            return caption(call);
        case Family::ChoiceMark:
            return choiceMark(call);
        case Family::PopupEntry:
            return popupEntry(call);
        case Family::Menu:
            return menu(call);
        case Family::Check:
            return check(call);
        case Family::Setting:
            return settingItem(call);
        case Family::Field:
            return fieldItem(call);
        case Family::Own:
            return ownItem(call);
        case Family::Channel:
            return channelItem(call.cell, call.event, call.out, call.range);
        case Family::Editing:
            return editingEntry(call);
        case Family::None:
            return notYet(call);
    }
}

void ItemHandler::notYet(Call& call) {
    textnum::assignFormat(call.out.text, "%d *Yet*", call.cell.item);
}

void ItemHandler::noInput(Call& call, std::string_view shown, Refusal why) {
    call.out.refusal = why;
    call.out.text.assign(shown);
    call.out.caretStart = 0;
    call.out.caretLength = static_cast<int>(call.out.text.size());
}

void ItemHandler::caption(Call& call) {
    call.out.text.assign(call.cell.caption());
}

// Entries of a channel's choice window on PMR sets with the maker's digital
// signalling: with MSK signalling on, some choices need attention.
void ItemHandler::choiceMark(Call& call) {
    call.out.text.assign(call.cell.caption());
    const CellRef* parent = call.event.parent;
    if (call.family != 5 || !parent || !isChannelCell(parent->cellType)) return;
    parentFa_.rebind(image_.bytes());
    parentFa_.load(call.family, parent->record);
    if (!parentFa_.hasRecord() || !parentFa_.has(FieldId::Mch_Msk_Sig) ||
        parentFa_.value(FieldId::Mch_Msk_Sig) == 0)
        return;
    const int v = call.cell.record;
    switch (parent->item) {
        case item::CL_Mch_Moni:
        case item::CL_Mch_Moni_Zeph:
            if (v != 6 && v != 7) call.out.marks |= kMarkWarning;
            break;
        case item::CL_Mch_CH_Mute:
            if (v == 0) call.out.marks |= kMarkWarning;
            break;
        case item::CL_Mch_Sel:
        case item::CL_Mch_Sel_Zeph:
            if (v != 1) call.out.marks |= kMarkError;
            break;
        case item::CL_Mch_Call:
        case item::CL_Mch_Call_Zeph:
        case item::CL_Mch_PTT:
        case item::CL_Mch_PTT_Zeph:
            if (v != 0) call.out.marks |= kMarkError;
            break;
        default:
            break;
    }
}

void ItemHandler::popupEntry(Call& call) {
    call.out.text.assign(call.cell.caption());
    // The placeholder of an empty Edit menu is never a command, and shows
    // only while it is the menu's one entry.
    if (call.cell.item == item::CL_PMenu_NoItem) {
        call.out.state |= kStateDisabled;
        if (app_.editMenuEntries() != 1) call.out.state |= kStateHidden;
    }
}

// Copy to insert as entries of the popup or Edit menu: offered for the cell
// the menu was opened for.
void ItemHandler::editingEntry(Call& call) {
    call.out.text.assign(call.cell.caption());
    const CellRef* parent = call.event.parent;
    // Without the cell a menu was opened for there is no record to act on.
    if (!parent) {
        call.out.state |= kStateDisabled;
        return;
    }
    const int kind = recordKindOfCellType(parent->cellType, call.family);
    const RecordRange owner = ownerRange(image_, sheets_, *parent);
    const bool held = editClipboard_ && editClipboard_->holds(kind);
    if (editing::entryDisabled(call.cell.item, parent->cellType, kind, parent->record, owner, held))
        call.out.state |= kStateDisabled;
}

void ItemHandler::menu(Call& call) {
    using items::MenuAction;
    const items::MenuRow& row = items::menuRows()[items::entryOf(call.cell.item).row];
    const int record = call.cell.record;
    ItemAnswer& out = call.out;
    out.text.assign(call.cell.caption());
    auto checkedIf = [&](bool on) {
        if (on) out.state |= kStateChecked;
    };
    switch (row.action) {
        case MenuAction::PrintCurrent:
            if (!app_.canPrintCurrent()) out.state |= kStateDisabled;
            break;
        case MenuAction::Recent: {
            const std::string path = app_.recentFile(record);
            if (path.empty()) {
                out.state |= kStateDisabled;
                if (record != 0) out.state |= kStateHidden;
            } else {
                textnum::assignFormat(out.text, "&%d %s", record + 1, path.c_str());
                out.state |= kStateCaptionChanged;
            }
            break;
        }
        case MenuAction::FontSize:
            checkedIf(record == app_.fontSizeIndex());
            break;
        case MenuAction::ToolBar:
            checkedIf(app_.toolBarVisible());
            break;
        case MenuAction::PortCom:
            checkedIf(record == app_.port());
            break;
        case MenuAction::PortUsb:
            checkedIf(app_.port() > 4);
            break;
        case MenuAction::SpeedHigh:
            checkedIf(record == app_.speedHigh());
            break;
        case MenuAction::Model:
            checkedIf(call.cell.item - item::CL_Model_Lmr == kind_);
            break;
        case MenuAction::EditTop:
            // An Edit menu left without entries gets the placeholder entry.
            if (bus_ && app_.editMenuEntries() == 0)
                bus_->sendText(busmsg::kRebuildSubmenu, 0, 0, kEmptyEditMenu);
            break;
        default:
            break;
    }
    if (call.event.code != ev::kEnter || call.event.command != 0) return;

    switch (row.action) {
        case MenuAction::New:
            return app_.newFile();
        case MenuAction::Open:
            return app_.openFile();
        case MenuAction::Save:
            return app_.isUntitled() ? app_.saveAs() : app_.save();
        case MenuAction::SaveAs:
            return app_.saveAs();
        case MenuAction::PrintCurrent:
            if (app_.canPrintCurrent()) app_.print(false);
            return;
        case MenuAction::PrintAll:
            return app_.print(true);
        case MenuAction::Recent:
            if (!app_.recentFile(record).empty()) app_.openRecentFile(record);
            return;
        case MenuAction::Exit:
            return app_.exit();
        case MenuAction::FontSize:
            return app_.applyFontSize(record);
        case MenuAction::ToolBar:
            return app_.toggleToolBar();
        case MenuAction::PortCom:
            app_.selectPort(record);
            if (bus_) bus_->send(busmsg::kPortChanged, record);
            return;
        case MenuAction::PortUsb:
            return app_.usbPortNotice();
        case MenuAction::SpeedHigh:
            return app_.setSpeedHigh(record);
        case MenuAction::CloneRead:
            return app_.cloneRead();
        case MenuAction::CloneWrite:
            return app_.cloneWrite();
        case MenuAction::CloneInfo:
            return app_.cloneInformation();
        case MenuAction::Model:
            return app_.changeModel(call.cell.item - item::CL_Model_Lmr, true);
        case MenuAction::About:
            return app_.about();
        case MenuAction::HelpContents:
            return app_.showHelpContents();
        case MenuAction::CallSheet:
            return app_.openSheet(call.cell.argument());
        case MenuAction::EditTop:
        case MenuAction::Debug:
            return;
    }
}

// A check item asks the watched items of a set of records, each on a
// temporary cell record, and carries their marks.
void ItemHandler::check(Call& call) {
    call.out.text.assign(call.cell.caption());
    const std::uint8_t familyBit = static_cast<std::uint8_t>(1 << call.family);
    const int item = call.cell.item;
    // A bank check is asked with the bank as the entry's record number.
    const int bank = call.cell.bank != CellRef::kBankFromSheet ? call.cell.bank : call.cell.record;
    for (const items::CheckRow& row : items::checkRows()) {
        if (row.item != item || !(row.families & familyBit)) continue;
        int first = 0;
        int count = row.entries;
        if (row.scope == items::CheckScope::BankChannels) {
            first = firstSlot(image_.bytes(), bank);
            count = bankCount(image_.bytes(), bank);
        }
        bool found = false;
        for (int r = first; r < first + count && !found; ++r) {
            for (item::Id watched : row.watched) {
                if (watched == item::CL_Null) break;
                ItemEvent q;
                q.grid = false;
                const CellRef ref = CellRef::temporary(row.cellType, watched, r, bank);
                handle(ref, q, nested_);
                if (nested_.marks & row.watchedMark) {
                    found = true;
                    break;
                }
            }
        }
        if (found) call.out.marks |= row.ownMark;
    }
    // The nested queries used the scratch field access: the check's own
    // record kind is 0, so nothing of it is lost.
}

std::string_view ItemHandler::choiceList(int item) {
    kind_ = app_.modelKind();
    const items::Entry& e = items::entryOf(item);
    const FormSpec* form = nullptr;
    if (e.family == Family::Setting)
        form = &setting::rows()[e.row].form;
    else if (e.family == Family::Field)
        form = &items::fieldRows()[e.row].form;
    else if (e.family == Family::Channel)
        form = &items::channelRows()[e.row].form;
    if (!form) return {};
    switch (form->form) {
        case Form::List:
        case Form::KeyFunction:
        case Form::DialFunction:
            return listFor(*form);
        case Form::Tone:
            return kToneList;
        case Form::CodeSelection:
            return kCodeSelectionList;
        default:
            return {};
    }
}

std::string_view ItemHandler::listFor(const FormSpec& form) const {
    using setting::ListBy;
    switch (form.listBy) {
        case ListBy::Single:
            return form.list;
        case ListBy::HandHeld:
            return kind_ >= 5 ? form.list : form.listAlt;
        case ListBy::P25:
            return channelFamily() == 3 ? form.listAlt : form.list;
        case ListBy::Pmr:
            return channelFamily() >= 4 ? form.listAlt : form.list;
    }
    return form.list;
}

bool ItemHandler::editValue(const FormSpec& form, int item, std::int64_t& value, std::int64_t lo,
                            std::int64_t hi) {
    CellContext& c = ctx_;
    const auto id = static_cast<item::Id>(item);
    switch (form.form) {
        case Form::List:
        case Form::KeyFunction:
        case Form::DialFunction:
            return formatListChoice(c, value, {listFor(form), item, ListMatch::Caption}, lists_);
        case Form::Number:
        case Form::FourDigits: {
            const DecimalIdParams p{form.form == Form::FourDigits ? 4 : 0, lo, hi,
                                    form.form == Form::Number, form.wrap};
            std::int64_t shown = value * form.times / form.per;
            if (form.times > 1 && (c.key == kKeySpace || c.key == kKeyBackspace)) {
                // Steps of one stored unit: the shown grid is coarser than one.
                const std::int64_t slo = lo / form.times;
                const std::int64_t shi = hi / form.times;
                std::int64_t v = value + (c.key == kKeySpace ? 1 : -1);
                if (v > shi) v = form.wrap ? slo : shi;
                if (v < slo) v = form.wrap ? shi : slo;
                const int key = c.key;
                c.key = 0;
                shown = v * form.times;
                formatDecimalId(c, shown, p);
                c.key = key;
                const bool changed = v != value;
                value = v;
                return changed;
            }
            const bool changed = formatDecimalId(c, shown, p);
            if (changed) value = (shown * form.per + form.times / 2) / form.times;
            return changed;
        }
        case Form::Hex:
            return formatHexId(c, value, {lo, hi, form.digits});
        case Form::FixedPoint:
            if (const FixedPointSpec* spec = findFixedPoint(id))
                return formatFixedPoint(c, value, *spec);
            break;
        case Form::Timer:
            if (const TimerSpec* spec = findTimer(id))
                return formatTimer(c, value, *spec, spec->off ? offText() : std::string_view());
            break;
        case Form::MinSec:
            if (const MinSecSpec* spec = findMinSec(id)) return formatMinSec(c, value, *spec);
            break;
        case Form::SpecialTone:
            return formatSingleDigit(c, value, form.allowF);
        case Form::ToneLength: {
            auto stored = static_cast<std::uint8_t>(value);
            const bool changed = formatScaledLength(c, stored);
            value = stored;
            return changed;
        }
        case Form::CodeSelection:
            return formatCodeSelection(c, value, item, lists_);
        default:
            break;
    }
    textnum::assignFormat(c.text, "%d *Yet*", item);
    return false;
}

void ItemHandler::prepareContext(const ItemEvent& e) {
    CellContext& c = ctx_;
    c.mode = CellMode::Display;
    c.typed = {};
    c.key = 0;
    c.choice = false;
    c.choiceList = {};
    c.choiceValue = 0;
    c.text.clear();
    c.caretStart = c.caretLength = 0;
    c.mark = 0;
    c.beginEdit = false;
    c.editLimit = 0;
    c.openList = {};
    c.openBitField = false;
    c.openTextEntry = false;
    c.verdict = Verdict::None;
    if (e.kind == CallKind::Commit) {
        c.mode = CellMode::Commit;
        c.typed = e.input;
    } else if (e.kind == CallKind::Choice) {
        c.choice = true;
        c.choiceList = e.choiceList;
        c.choiceValue = e.choiceValue;
        c.typed = e.input;
    } else if (e.grid && e.command == 0 && e.code > 0 && e.code <= ev::kLastCharacter) {
        c.key = e.code;
    }
}

void ItemHandler::finishContext(ItemAnswer& out) {
    out.text.swap(ctx_.text);
    out.caretStart = ctx_.caretStart;
    out.caretLength = ctx_.caretLength;
    out.editLimit = ctx_.editLimit;
    out.openList = ctx_.openList;
    out.openBitField = ctx_.openBitField;
    if (ctx_.openBitField) out.bitField = ctx_.bitField;
    out.openTextEntry = ctx_.openTextEntry;
    if (ctx_.openTextEntry) out.entryText.swap(ctx_.entryText);
    out.result = ctx_.result();
    out.verdict = ctx_.verdict;
    if (ctx_.verdict == Verdict::Refused) out.refusal = Refusal::Form;
}

void ItemHandler::settingItem(Call& call) {
    using namespace setting;
    const Row& row = rows()[items::entryOf(call.cell.item).row];
    if (!(row.families & (1 << call.family))) return noInput(call, kNoValue, Refusal::NotOnModel);

    Place place = row.place;
    if (row.rules & kUserToneEntry) {
        const int entry = call.cell.record;
        if (entry == kUserToneCommonEntry) {
            if (row.form.form == Form::ToneLength) return noInput(call, kNoValue);
            place.address = row.item == item::CL_UTone_TonePeriod ? kUserToneCommonPeriod
                                                                  : kUserToneCommonNotone;
        } else if (entry >= 0 && entry < kUserToneTimedEntries) {
            place.address += entry;
        } else {
            // Each timing table holds nine entries; the byte past them is the
            // next table's (or the user CTCSS tone's), never this entry's.
            return noInput(call, kNoValue);
        }
    }

    prepareContext(call.event);
    // A value shown as the off text ("Off" for 0) is typed back as that text.
    if ((row.rules & kOffAtZero) && ctx_.committing() &&
        equalsIgnoringCase(textnum::trim(ctx_.typed), offText()))
        ctx_.typed = "0";
    bool changed = false;
    if (row.form.form == Form::Text) {
        std::uint8_t* bytes = image_.bytes() + place.address;
        changed = formatText(
            ctx_, std::span<std::uint8_t>(bytes, place.bytes),
            (row.rules & kPrintableText) ? TextCharset::Printable : TextCharset::Display);
    } else if (row.form.form == Form::Password) {
        std::uint8_t digits[6];
        for (int i = 0; i < 6; ++i) {
            const std::uint8_t b = image_.GetByte(place.address + i / 2);
            digits[i] = static_cast<std::uint8_t>(i % 2 ? b & 0x0F : b >> 4);
        }
        changed = formatDigitCode(ctx_, digits, false);
        if (changed)
            for (int i = 0; i < 3; ++i)
                image_.SetByte(
                    place.address + i,
                    static_cast<std::uint8_t>(digits[2 * i] << 4 | (digits[2 * i + 1] & 0x0F)));
    } else {
        std::int64_t v = read(image_, place);
        if (row.rules & kLevelBit6)
            v = (v & 0x0F) + ((image_.GetByte(place.address) & 0x40) ? 100 : 0);
        if (row.rules & kPowerSwitch)
            v += (image_.GetByte(kPowerSwitchHigh) & kPowerSwitchHighBit) ? 2 : 0;
        if (row.rules & kRotaryBits) v *= 2;
        if ((row.rules & kZeroAsOne) && v == 0) v = 1;

        std::int64_t lo = row.form.minimum;
        std::int64_t hi = row.form.maximum;
        if (row.rules & kUnitIdBounds) {
            lo = 1;
            hi = unitIdMax();
        }
        if (row.rules & kUpToEncMax)
            hi = read(image_, rows()[items::entryOf(item::CL_Digi_Ind_Op_Enc_Max).row].place);
        if (row.rules & kFromEncMin) {
            lo = read(image_, rows()[items::entryOf(item::CL_Digi_Ind_Op_Enc_Min).row].place);
            hi = unitIdMax();
        }
        const std::int64_t before = v;
        changed = editValue(row.form, row.item, v, lo, hi) && v != before;
        if ((row.rules & kOffAtZero) && v == 0 && ctx_.key == 0) ctx_.show(offText());
        if (changed) {
            if ((row.rules & kZeroAsOne) && v == 0) v = 1;
            if (row.rules & kRotaryBits) v /= 2;
            if (row.rules & kPowerSwitch) {
                const std::uint8_t high = image_.GetByte(kPowerSwitchHigh);
                image_.SetByte(kPowerSwitchHigh,
                               static_cast<std::uint8_t>(v & 2 ? high | kPowerSwitchHighBit
                                                               : high & ~kPowerSwitchHighBit));
                v &= 1;
            }
            if (row.rules & kLevelBit6) {
                const std::uint8_t b = image_.GetByte(place.address);
                image_.SetByte(place.address,
                               static_cast<std::uint8_t>((b & 0xB0) | (v % 100 & 0x0F) |
                                                         (v >= 100 ? 0x40 : 0)));
            } else {
                write(image_, place, v);
            }
        }
        if ((row.rules & kErrorFromGroup) && v >= mskGroupAddress()) call.out.marks |= kMarkError;
    }
    if ((row.rules & kGreyWhileGlobalOff) && !(image_.GetByte(kP25Config) & kP25GlobalBit))
        call.out.color = ItemColor::Grey;
    finishContext(call.out);
    if (changed) call.out.refresh |= (row.rules & kRedrawAll) ? kRefreshAll : kRefreshCell;
}

void ItemHandler::fieldItem(Call& call) {
    const items::FieldRow& row = items::fieldRows()[items::entryOf(call.cell.item).row];
    if (!fa_.hasRecord() || !fa_.has(row.field))
        return noInput(call, kNoValue, Refusal::NotOnModel);
    // Entry 0 of the 2-tone codes is the "none" of the channels' 2-tone
    // choice: it has no values of its own (its period bytes are the no-tone
    // timer's).
    if (call.recordKind == kTwoToneKind && call.cell.record == 0) return noInput(call, kNoValue);
    prepareContext(call.event);
    bool changed = false;
    switch (row.form.form) {
        case Form::Text:
            changed = formatText(ctx_, fa_, row.field,
                                 static_cast<std::size_t>(textBytes(call.recordKind, row.field)));
            break;
        case Form::Dtmf: {
            DtmfParams p;
            p.digitsField = row.field;
            p.countField =
                row.field == FieldId::Dtmf_Decode_Code ? FieldId::K25_Byte42 : FieldId::K7_Byte36;
            changed = formatDtmf(ctx_, fa_, p);
            break;
        }
        case Form::FiveToneRx:
            changed = formatFiveTone(ctx_, fa_, FiveToneParams::receiveCode(kFiveToneMaxDigits));
            break;
        case Form::FiveToneTx:
            changed = formatFiveTone(ctx_, fa_, FiveToneParams::transmitCode(kFiveToneMaxDigits));
            break;
        case Form::Tone:
            changed =
                formatTone(ctx_, fa_, ToneParams::single(row.field, row.item), ctcss(), lists_);
            break;
        default: {
            std::int64_t v = fa_.value(row.field);
            const std::int64_t hi = row.form.upToUnitId ? unitIdMax() : row.form.maximum;
            changed = editValue(row.form, row.item, v, row.form.minimum, hi);
            if (changed) fa_.setValue(row.field, v);
            break;
        }
    }
    if (changed) {
        fa_.storeAndReload();
        call.out.refresh |= kRefreshCell;
    }
    finishContext(call.out);
}

void ItemHandler::ownItem(Call& call) {
    const items::OwnRow& row = items::ownRows()[items::entryOf(call.cell.item).row];
    const int record = call.cell.record;
    ItemAnswer& out = call.out;
    switch (row.rule) {
        case items::OwnRule::MskGroupAddress: {
            if (record == 1) return noInput(call, "4095 (No Edit)");
            prepareContext(call.event);
            std::int64_t g = mskGroupAddress();
            const bool changed = formatDecimalId(ctx_, g, {4, 0, setting::kMskLastAddress});
            if (changed) {
                image_.SetWord(setting::kMskGroupAddress, static_cast<int>(g));
                out.refresh |= kRefreshAll;
            }
            return finishContext(out);
        }
        case items::OwnRule::MskIndividualRange: {
            const std::int64_t g = mskGroupAddress();
            if (g == 0) return noInput(call, kNoValue);
            if (record == 0) return noInput(call, "0000 (No Edit)");
            if (record != 1) return noInput(call, "error");
            textnum::assignFormat(out.text, "%04lld (No Edit)", static_cast<long long>(g - 1));
            return;
        }
        case items::OwnRule::MskIdGroupAddress: {
            if (!fa_.hasRecord() || !fa_.has(row.field))
                return noInput(call, kNoValue, Refusal::NotOnModel);
            prepareContext(call.event);
            std::int64_t v = fa_.value(row.field);
            if (formatDecimalId(ctx_, v, {4, 0, setting::kMskLastAddress})) {
                fa_.setValue(row.field, v);
                fa_.storeAndReload();
                out.refresh |= kRefreshCell;
            }
            const std::int64_t g = mskGroupAddress();
            // Entry 0 is the own individual address, the others group addresses.
            if (record == 0 ? v >= g : v < g) {
                out.marks |= kMarkError;
                out.markerPosition = 1;
            }
            return finishContext(out);
        }
        case items::OwnRule::UserToneEncode:
        case items::OwnRule::UserToneDecode:
        case items::OwnRule::TwoToneReceive: {
            if (!fa_.hasRecord() || !fa_.has(row.field))
                return noInput(call, kNoValue, Refusal::NotOnModel);
            if (row.rule == items::OwnRule::TwoToneReceive && record == 0)
                return noInput(call, kNoValue);
            const FixedPointSpec* spec = findFixedPoint(row.item);
            if (!spec) return notYet(call);
            prepareContext(call.event);
            std::int64_t f = fa_.value(row.field);
            if (formatFixedPoint(ctx_, f, *spec)) {
                fa_.setValue(row.field, f);
                if (row.rule == items::OwnRule::UserToneEncode) {
                    fa_.setValue(FieldId::UTone_Dec_Low,
                                 std::max<std::int64_t>(windowEdge(f, 97), 4000));
                    fa_.setValue(FieldId::UTone_Dec_High,
                                 std::min<std::int64_t>(windowEdge(f, 103), 30000));
                    out.refresh |= kRefreshRow;
                } else if (row.rule == items::OwnRule::TwoToneReceive) {
                    const bool first = row.field == FieldId::N2T_RxFreq_1st;
                    fa_.setValue(first ? FieldId::K13_DecLow1 : FieldId::K13_DecLow2,
                                 windowEdge(f, 97));
                    fa_.setValue(first ? FieldId::K13_DecHigh1 : FieldId::K13_DecHigh2,
                                 windowEdge(f, 103));
                    out.refresh |= kRefreshRow;
                } else {
                    out.refresh |= kRefreshRow;  // both window cells carry the marker
                }
                fa_.storeAndReload();
            }
            if (row.rule == items::OwnRule::UserToneDecode &&
                fa_.value(FieldId::UTone_Dec_High) < fa_.value(FieldId::UTone_Dec_Low))
                out.marks |= kMarkWarning;
            return finishContext(out);
        }
        case items::OwnRule::DtmfChannelLabel: {
            const bool labelled = call.family <= 3;
            if (record == 0) return noInput(call, "Autodial");
            if (labelled && record == 6) return noInput(call, "Emergency");
            if (labelled && record == 7) return noInput(call, "Log/ID");
            textnum::assignFormat(out.text, "%d", record + 1);
            out.refusal = Refusal::ReadOnly;
            return;
        }
        case items::OwnRule::RecordNumber:
            textnum::assignFormat(out.text, "%d",
                                  record + (call.cell.item == item::CL_Misc_ChNo_1Base ? 1 : 0));
            out.refusal = Refusal::ReadOnly;
            return;
        case items::OwnRule::CloneInfo:
            out.refusal = Refusal::ReadOnly;
            // Read-only: what the radio said of itself.
            cloneInfoText(call.cell.item, app_.identityBlock(), app_.modelKind(), texts_, out.text);
            out.caretStart = 0;
            out.caretLength = static_cast<int>(out.text.size());
            return;
        case items::OwnRule::CharacterPattern:
            return characterPattern(call, row.field);
    }
}

// The pattern is drawn in its own editor, which Enter opens; the cell shows
// the rows in hexadecimal, which can be typed as well, and takes the
// editor's dots back as a commit.
void ItemHandler::characterPattern(Call& call, FieldId field) {
    if (!fa_.hasRecord() || !fa_.has(field)) return noInput(call, kNoValue, Refusal::NotOnModel);
    const CharacterPatternSize size = characterPatternSize(image_, mobile());
    const ItemEvent& e = call.event;
    ItemAnswer& out = call.out;
    if (e.kind == CallKind::Commit) {
        std::string stored = fa_.text(field);
        if (!storePatternText(stored, e.input, size)) {
            out.verdict = Verdict::Refused;
            out.refusal = Refusal::Form;
        } else if (stored == fa_.text(field)) {
            out.verdict = Verdict::Unchanged;
        } else {
            out.verdict = Verdict::Taken;
            fa_.setText(field, stored);
            fa_.storeAndReload();
            out.refresh |= kRefreshCell;
        }
    }
    patternHex(out.text, fa_.text(field), size);
    out.caretStart = 0;
    out.caretLength = static_cast<int>(out.text.size());
    if (!e.grid || e.kind != CallKind::Plain || e.command != 0) return;
    if (e.code == ev::kEnter) {
        app_.openCharacterEditor({call.cell.record, size, patternDigits(fa_.text(field), size)});
    } else if (e.code > ev::kSpace && e.code <= ev::kLastCharacter &&
               textnum::hexValue(static_cast<char>(e.code)) >= 0) {
        out.text.assign(1, static_cast<char>(e.code));
        out.caretStart = 1;
        out.caretLength = 0;
        out.result = kResultEditor;
    }
}

const std::string& ItemHandler::offText() {
    if (!offText_) offText_ = texts_.text(kTimerOffKey);
    return *offText_;
}

std::int64_t ItemHandler::unitIdMax() {
    if (!unitIdMax_) {
        std::string text;
        std::int64_t v = 0;
        if (texts_.tryText(kUnitIdMaxKey, 0, text)) {
            if (const auto d = textnum::readDecimal(textnum::trim(text)))
                v = textnum::roundScaled(*d, 0);
        }
        // Without the overlay's number every 24-bit id is allowed.
        unitIdMax_ = v > 0 ? v : 0xFFFFFF;
    }
    return *unitIdMax_;
}

const CtcssList& ItemHandler::ctcss() {
    if (!ctcss_) ctcss_ = CtcssList::load(texts_);
    return *ctcss_;
}

std::int64_t ItemHandler::mskGroupAddress() const {
    return image_.GetWord(setting::kMskGroupAddress);
}

}  // namespace qx
