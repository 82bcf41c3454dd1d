#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "image/Kinds.h"
#include "overlay/ItemIds.h"

namespace qx {

class cmcEeprom;

// The settings that exist once per radio, each at its fixed place of the
// working area (and the maker's timers in the EEPROM area). One row per item: where the value
// lives, in which form the cell shows and edits it, the rules that tie it to other values and the
// channel families whose sheets carry it. The item handler reads the rows;
// nothing else knows these places.
namespace setting {

// Bits `shift`.. `shift + width - 1` of a big-endian number of `bytes` bytes
// at `address`; texts are `bytes` bytes with width 0.
struct Place {
    std::int32_t address = 0;
    std::uint8_t bytes = 1;
    std::uint8_t shift = 0;
    std::uint8_t width = 8;
    bool isSigned = false;
};

constexpr Place bit(std::int32_t a, int b) {
    return {a, 1, static_cast<std::uint8_t>(b), 1};
}
constexpr Place bits(std::int32_t a, int lo, int hi) {
    return {a, 1, static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi - lo + 1)};
}
constexpr Place byte(std::int32_t a) {
    return {a, 1, 0, 8};
}
constexpr Place signedByte(std::int32_t a) {
    return {a, 1, 0, 8, true};
}
constexpr Place word(std::int32_t a) {
    return {a, 2, 0, 16};
}
constexpr Place longWord(std::int32_t a) {
    return {a, 4, 0, 32};
}
constexpr Place text(std::int32_t a, int n) {
    return {a, static_cast<std::uint8_t>(n), 0, 0};
}

enum class Form : std::uint8_t {
    List,          // selection list; the value is the entry's value
    Number,        // decimal, no padding
    FourDigits,    // decimal shown with four digits
    Hex,           // hexadecimal word
    FixedPoint,    // decimals, parameters in the format tables
    Timer,         // seconds, parameters in the format tables
    MinSec,        // "mm:ss", parameters in the format tables
    Text,          // space-padded printable text
    Password,      // six digits, one per nibble, high nibble first
    KeyFunction,   // list of the key functions of the model's family
    DialFunction,  // list of the dial functions
    SpecialTone,   // one 5-tone digit
    ToneLength,    // tone length byte
    // Forms of record fields only.
    CodeSelection,  // decode code 1-32 or another choice
    FiveToneRx,     // 5-tone receive code with marks
    FiveToneTx,     // 5-tone transmit code
    Dtmf,           // DTMF digit string
    Tone,           // one CTCSS tone or DTCS code
};

// Which of a form's two lists applies.
enum class ListBy : std::uint8_t { Single, HandHeld, P25, Pmr };

struct FormSpec {
    Form form = Form::Number;
    std::string_view list;     // List: the list; with a rule, the list of mobile (LMR) sets
    std::string_view listAlt;  // the list on hand-held (P25) sets
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    // Shown value = stored x times / per.
    std::int32_t times = 1;
    std::int32_t per = 1;
    std::uint8_t digits = 0;
    bool wrap = true;
    bool allowF = false;             // SpecialTone
    ListBy listBy = ListBy::Single;  // listAlt applies to these sets
    bool upToUnitId = false;         // the maximum is the largest unit id
    // A stored value the radio takes as "unused" (-1 for none): shown blank,
    // never as a number a technician might believe, and what an empty text
    // stores.
    std::int64_t unused = -1;

    constexpr FormSpec storedTimes(int k) const {  // stored = shown x k
        FormSpec f = *this;
        f.per = k;
        return f;
    }
    constexpr FormSpec storedPer(int k) const {  // stored = shown / k
        FormSpec f = *this;
        f.times = k;
        return f;
    }
    constexpr FormSpec unusedAt(std::int64_t v) const {
        FormSpec f = *this;
        f.unused = v;
        return f;
    }
    constexpr FormSpec toUnitId() const {
        FormSpec f = *this;
        f.upToUnitId = true;
        return f;
    }
    constexpr FormSpec clamped() const {
        FormSpec f = *this;
        f.wrap = false;
        return f;
    }
};

constexpr FormSpec make(Form form, std::string_view list = {}, std::string_view listAlt = {}) {
    FormSpec f;
    f.form = form;
    f.list = list;
    f.listAlt = listAlt;
    return f;
}
constexpr FormSpec of(Form form) {
    return make(form);
}
constexpr FormSpec list(std::string_view key) {
    return make(Form::List, key);
}
// The list of mobile sets, then of hand-held sets.
constexpr FormSpec modelList(std::string_view mobile, std::string_view handHeld) {
    FormSpec f = make(Form::List, mobile, handHeld);
    f.listBy = ListBy::HandHeld;
    return f;
}
// The list of other sets, then of P25 sets.
constexpr FormSpec p25List(std::string_view other, std::string_view p25) {
    FormSpec f = make(Form::List, other, p25);
    f.listBy = ListBy::P25;
    return f;
}
constexpr FormSpec bounded(Form form, std::int64_t lo, std::int64_t hi, int digits = 0) {
    FormSpec f = make(form);
    f.minimum = lo;
    f.maximum = hi;
    f.digits = static_cast<std::uint8_t>(digits);
    return f;
}
constexpr FormSpec number(std::int64_t lo, std::int64_t hi) {
    return bounded(Form::Number, lo, hi);
}
constexpr FormSpec fourDigits(std::int64_t lo, std::int64_t hi) {
    return bounded(Form::FourDigits, lo, hi, 4);
}
constexpr FormSpec hex(int digits, std::int64_t lo, std::int64_t hi) {
    return bounded(Form::Hex, lo, hi, digits);
}
constexpr FormSpec fixedPoint() {
    return make(Form::FixedPoint);
}
constexpr FormSpec timer() {
    return make(Form::Timer);
}
constexpr FormSpec minSec() {
    return make(Form::MinSec);
}
constexpr FormSpec textForm() {
    return make(Form::Text);
}
constexpr FormSpec password() {
    return bounded(Form::Password, 0, 9, 6);
}
// The key functions of LMR sets, then of PMR sets.
constexpr FormSpec keyFunction() {
    FormSpec f = make(Form::KeyFunction, "GI_Sheet_Sel_KDisp_Key_LmrPopup",
                      "GI_Sheet_Sel_KDisp_Key_PmrPopup");
    f.listBy = ListBy::Pmr;
    return f;
}
constexpr FormSpec dialFunction() {
    return make(Form::DialFunction, "GI_Sheet_Sel_Dials_Conv_ZephPmr");
}
constexpr FormSpec specialTone(bool allowF) {
    FormSpec f = make(Form::SpecialTone);
    f.allowF = allowF;
    return f;
}
constexpr FormSpec toneLength() {
    return make(Form::ToneLength);
}

// Rules that tie a value to others.
enum Rule : std::uint16_t {
    kErrorFromGroup = 0x0001,      // error marker at or above the MSK group address
    kGreyWhileGlobalOff = 0x0002,  // grey while the P25 global switch is off
    kRedrawAll = 0x0004,           // a change redraws every cell
    kUnitIdBounds = 0x0008,        // 1 to the largest unit id
    kUpToEncMax = 0x0010,          // 0 to the encryption id maximum
    kFromEncMin = 0x0020,          // the encryption id minimum to the largest unit id
    kOffAtZero = 0x0040,           // 0 shows the timer "off" text
    kLevelBit6 = 0x0080,           // value = bits 0-3 + 100 x bit 6
    kPowerSwitch = 0x0100,         // value = bit 4 of the place + 2 x bit 7 of 0x16D4C
    kRotaryBits = 0x0200,          // entry = bits x 2
    kZeroAsOne = 0x0400,           // 0 is shown and stored as 1
    kUserToneEntry = 0x0800,       // one byte per user-tone entry, entry 15 shared
    kPrintableText = 0x1000,       // unprintable characters are stored as spaces
};

// Channel families whose sheets carry the item.
enum Families : FamilyMask {
    kConv = familyBit(ModelFamily::Lmr),
    kLtr = familyBit(ModelFamily::LmrLtr),
    kP25 = familyBit(ModelFamily::LmrP25),
    kPmr = familyBit(ModelFamily::Pmr),
    kZeph = familyBit(ModelFamily::PmrZ),
    kAll = kConv | kLtr | kP25 | kPmr | kZeph,
};

struct Row {
    item::Id item = item::CL_Null;
    Place place;
    FormSpec form;
    std::uint16_t rules = 0;
    FamilyMask families = kAll;
};

std::span<const Row> rows();
// nullptr when the item is no radio-wide setting.
const Row* find(int item);

// The MSK address plan: the group address and what lies below it.
inline constexpr std::int32_t kMskGroupAddress = 0x1812A;
inline constexpr std::int64_t kMskLastAddress = 4095;
// The P25 global switch (bit 7) that the unit id cells follow.
inline constexpr std::int32_t kP25Config = 0x19A2C;
inline constexpr std::uint8_t kP25GlobalBit = 0x80;
// The second half of the power switch value.
inline constexpr std::int32_t kPowerSwitchHigh = 0x16D4C;
inline constexpr std::uint8_t kPowerSwitchHighBit = 0x80;
// User tone entry 15 keeps its timing in the common bytes; the tables of
// tone period, no-tone time and length (0x17390, 0x17399, 0x173A2) have nine
// bytes each, so only entries 0-8 have timing of their own.
inline constexpr int kUserToneCommonEntry = 15;
inline constexpr int kUserToneTimedEntries = 9;
inline constexpr std::int32_t kUserToneCommonPeriod = 0x173AB;
inline constexpr std::int32_t kUserToneCommonNotone = 0x173AC;

// The stored number of a place (sign-extended where signed).
std::int64_t read(const cmcEeprom& image, const Place& place);
// Stores the low bits of `value`; the other bits of the bytes keep theirs.
void write(cmcEeprom& image, const Place& place, std::int64_t value);

}  // namespace setting
}  // namespace qx
