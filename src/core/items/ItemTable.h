#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/FieldLayout.h"
#include "items/RadioSettings.h"
#include "overlay/ItemIds.h"

namespace qx::items {

// How an item behaves. Every item id has one entry; None answers "%d *Yet*".
enum class Family : std::uint8_t {
    None,
    Caption,     // shows its caption (choice-window entries, labels)
    ChoiceMark,  // FlexMark: caption, and markers for the channel that opened the window
    PopupEntry,  // popup-menu entries the frame itself runs
    Menu,        // main-menu commands
    Check,       // check items of the warning check list
    Setting,     // radio-wide setting at a fixed place (RadioSettings)
    Field,       // setting in a field of the cell's record
    Own,         // a rule of its own
    Channel,     // channel, bank, group and repeater items (ChannelItems)
    Editing,     // the editing commands as menu entries: whether they are offered
};

const char* familyName(Family f);

// A family's rules, each beside the function that answers it, in the order
// of the rules: a rule's number is its row, as a family's is in the
// dispatcher's table.
template <typename Rule, typename Answer>
struct RuleRow {
    Rule rule;
    Answer answer;
};
// Whether the rows are in that order, the first row's rule being `first`.
template <typename Rule, typename Answer, std::size_t N>
constexpr bool inRuleOrder(const RuleRow<Rule, Answer> (&rows)[N], Rule first = Rule{}) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].rule) != static_cast<std::size_t>(first) + i)
            return false;
    return true;
}

struct Entry {
    Family family = Family::None;
    std::uint16_t row = 0;  // index into the family's table
};

// Whether the family answers the item.
constexpr bool answers(Family f) {
    return f != Family::None;
}

const Entry& entryOf(int item);
// Items that answer, and the ids left to "*Yet*".
int answeredCount();
std::vector<int> unansweredItems();

// ---- main-menu commands ----
enum class MenuAction : std::uint8_t {
    New,
    Open,
    Save,
    SaveAs,
    PrintCurrent,
    PrintAll,
    Recent,
    Exit,
    EditTop,
    FontSize,
    ToolBar,
    PortCom,
    PortUsb,
    SpeedHigh,
    CloneRead,
    CloneWrite,
    CloneInfo,
    Model,
    About,
    HelpContents,
    Debug,  // the controller's debug windows: nothing here
    CallSheet,
};

struct MenuRow {
    item::Id item;
    MenuAction action;
};
std::span<const MenuRow> menuRows();

// ---- check items ----
enum class CheckScope : std::uint8_t {
    BankChannels,  // the channels of the bank the check is asked for
    Entries,       // records 0 .. entries - 1 of the cell type
};

struct CheckRow {
    item::Id item;
    FamilyMask families;  // setting::Families
    int cellType;
    CheckScope scope;
    int entries;
    std::array<item::Id, 3> watched;  // CL_Null ends the list
    std::uint8_t watchedMark;
    std::uint8_t ownMark;
    const char* why;  // the text key that explains the check to the user
};
std::span<const CheckRow> checkRows();

// ---- settings in record fields ----
struct FieldRow {
    item::Id item;
    FieldId field;
    setting::FormSpec form;
};
std::span<const FieldRow> fieldRows();

// ---- rules of their own ----
enum class OwnRule : std::uint8_t {
    MskGroupAddress,
    MskIndividualRange,
    MskIdGroupAddress,
    UserToneEncode,
    UserToneDecode,
    TwoToneReceive,
    DtmfChannelLabel,
    RecordNumber,      // the row's record number, from 0 or from 1
    CloneInfo,         // read-only texts of the radio's last identity
    CharacterPattern,  // a user display character, drawn in its own editor
    NoSuchDisplay,     // a display the sets of this family do not have: "----"
    EepromAddress,     // the maker's EEPROM view: the address of a row of 16 bytes
    EepromByte,        // the maker's EEPROM view: one byte of the EEPROM area, typed in hexadecimal
};
struct OwnRow {
    item::Id item;
    OwnRule rule;
    FieldId field;  // the value's field, where the rule has one
};
std::span<const OwnRow> ownRows();

}  // namespace qx::items
