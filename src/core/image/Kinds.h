#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// What the three kinds of number the memory map works with mean: the model
// variant, the family it belongs to, and the kind of record field access
// loads. Each is its own type; the numbers appear only where they are stored
// or typed (settings, files, the overlay's tables, command-line options), and
// every conversion is here.
namespace qx {

// The model variants: five families as hand-held sets, then the same five as
// mobile sets. The enumerator names are the short names the program shows.
// clang-format off
#define QX_MODEL_KINDS(X) \
    X(Lmr) X(LmrLtr) X(LmrP25) X(Pmr) X(PmrZ) \
    X(Lmr_Mob) X(LmrLtr_Mob) X(LmrP25_Mob) X(Pmr_Mob) X(PmrZ_Mob)
// clang-format on

enum class ModelKind : std::uint8_t {
#define QX_MODEL_KIND_ENUM(name) name,
    QX_MODEL_KINDS(QX_MODEL_KIND_ENUM)
#undef QX_MODEL_KIND_ENUM
};

inline constexpr int kModelKindCount = 10;

// The families, numbered 1-5; a family's number is also the record kind of
// its channels. PmrZ is PMR with the MSK signalling ("Zeph" in the overlay).
enum class ModelFamily : std::uint8_t { Lmr = 1, LmrLtr, LmrP25, Pmr, PmrZ };

inline constexpr int kModelFamilyCount = 5;

// The record kinds field access loads records by, named after what a record
// holds; None is a cell that indexes no record.
// clang-format off
#define QX_RECORD_KINDS(X) \
    X(LmrChannel, 1) X(LmrLtrChannel, 2) X(LmrP25Channel, 3) X(PmrChannel, 4) X(PmrZChannel, 5) \
    X(CharacterPattern, 6) X(DtmfMemory, 7) X(ScanList, 8) X(CtcssTonePair, 9) \
    X(FiveToneRxCode, 10) X(FiveToneTxCode, 11) X(UserTone, 12) X(TwoToneCode, 13) \
    X(TwoToneTxCommon, 14) X(Bank, 15) X(MskIdGroup, 16) X(MskCallList, 17) \
    X(MskStatusMessage, 18) X(MskShortText, 19) X(DigitalIndividualId, 20) \
    X(DigitalTalkGroup, 21) X(NacChannel, 22) X(DigitalStatusMessage, 23) X(Repeater, 24) \
    X(DtmfDecode, 25)
// clang-format on

enum class RecordKind : std::uint8_t {
    None = 0,
#define QX_RECORD_KIND_ENUM(name, number) name = number,
    QX_RECORD_KINDS(QX_RECORD_KIND_ENUM)
#undef QX_RECORD_KIND_ENUM
};

inline constexpr int kRecordKindCount = 25;  // the kinds with a layout, 1..25

namespace kinds_detail {
inline constexpr std::array<ModelKind, kModelKindCount> kModelKinds = {
#define QX_MODEL_KIND_LIST(name) ModelKind::name,
    QX_MODEL_KINDS(QX_MODEL_KIND_LIST)
#undef QX_MODEL_KIND_LIST
};
inline constexpr std::array<ModelFamily, kModelFamilyCount> kModelFamilies = {
    ModelFamily::Lmr, ModelFamily::LmrLtr, ModelFamily::LmrP25, ModelFamily::Pmr,
    ModelFamily::PmrZ};
inline constexpr std::array<RecordKind, kRecordKindCount> kRecordKinds = {
#define QX_RECORD_KIND_LIST(name, number) RecordKind::name,
    QX_RECORD_KINDS(QX_RECORD_KIND_LIST)
#undef QX_RECORD_KIND_LIST
};
}  // namespace kinds_detail

// Every variant, family and record kind (without None), in number order.
constexpr std::span<const ModelKind> allModelKinds() {
    return kinds_detail::kModelKinds;
}
constexpr std::span<const ModelFamily> allModelFamilies() {
    return kinds_detail::kModelFamilies;
}
constexpr std::span<const RecordKind> allRecordKinds() {
    return kinds_detail::kRecordKinds;
}

// ---- numbers, where they are stored or typed ----

constexpr int numberOf(ModelKind kind) {
    return static_cast<int>(kind);
}
constexpr int numberOf(ModelFamily family) {
    return static_cast<int>(family);
}
constexpr int numberOf(RecordKind kind) {
    return static_cast<int>(kind);
}

// A stored variant number outside 0-9 counts as 0.
constexpr ModelKind modelKindFromNumber(int number) {
    return number >= 0 && number < kModelKindCount ? static_cast<ModelKind>(number)
                                                   : ModelKind::Lmr;
}
// 0 gives None; nothing outside 0-25.
constexpr std::optional<RecordKind> recordKindFromNumber(int number) {
    if (number < 0 || number > kRecordKindCount) return std::nullopt;
    return static_cast<RecordKind>(number);
}

// ---- variants and families ----

constexpr bool isMobile(ModelKind kind) {
    return numberOf(kind) >= kModelFamilyCount;
}
constexpr bool isHandHeld(ModelKind kind) {
    return !isMobile(kind);
}
constexpr ModelFamily familyOf(ModelKind kind) {
    return static_cast<ModelFamily>(numberOf(kind) % kModelFamilyCount + 1);
}
constexpr ModelKind modelKindOf(ModelFamily family, bool mobile) {
    return static_cast<ModelKind>(numberOf(family) - 1 + (mobile ? kModelFamilyCount : 0));
}

// "Lmr", "LmrLtr", "LmrP25", "Pmr", "PmrZ", then the same with "_Mob".
const char* kindShortName(ModelKind kind);
// The variant of a short name, case-insensitive.
std::optional<ModelKind> kindFromShortName(std::string_view name);

// The PMR families, whose channel records read some bytes otherwise.
constexpr bool isPmrFamily(ModelFamily family) {
    return family == ModelFamily::Pmr || family == ModelFamily::PmrZ;
}
// The family whose banks may be LTR group banks with repeaters.
constexpr bool hasLtrGroups(ModelFamily family) {
    return family == ModelFamily::LmrLtr;
}
// The family with the MSK signalling.
constexpr bool hasMsk(ModelFamily family) {
    return family == ModelFamily::PmrZ;
}

// Sets of families, bit f for family f, for tables that name the families
// an entry applies to.
using FamilyMask = std::uint8_t;
constexpr FamilyMask familyBit(ModelFamily family) {
    return static_cast<FamilyMask>(1u << numberOf(family));
}
constexpr bool inFamilies(FamilyMask mask, ModelFamily family) {
    return (mask & familyBit(family)) != 0;
}

// ---- record kinds ----

// A channel is loaded with the record kind of the model's family.
constexpr RecordKind channelRecordKind(ModelFamily family) {
    return static_cast<RecordKind>(numberOf(family));
}

// The enumerator name of a record kind ("ScanList"), "None" for None.
std::string_view recordKindName(RecordKind kind);

}  // namespace qx
