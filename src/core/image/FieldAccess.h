#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "image/FieldCodecs.h"
#include "image/FieldLayout.h"

namespace qx {

// Turns one record of the working area into typed fields and back. Bound to a
// full memory image (not owned); load decodes (kind, index), the caller changes
// fields, store encodes them into the same bits and leaves every other bit as
// it was. A load that finds no record (an unknown kind, channel 512, an index
// whose record would lie outside its block) leaves every field cleared and the
// status 0, and the following store writes nothing.
class FieldAccess {
public:
    static constexpr int kInUse = 1;   // status bit 0
    static constexpr int kActive = 2;  // status bit 1

    // The decoded fields of a record; copyable so that records can be held and
    // written back elsewhere.
    struct Values {
        std::array<std::int64_t, fields::countOfType(FieldType::Int)> ints{};
        std::array<std::string, fields::countOfType(FieldType::Text)> texts{};
        std::array<ToneSetting, fields::countOfType(FieldType::Tone)> tones{};
        void clear();
    };

    explicit FieldAccess(std::uint8_t* bytes = nullptr) : bytes_(bytes) {}

    // Binds another image; the decoded fields stay.
    void rebind(std::uint8_t* bytes);

    void load(RecordKind kind, int index);
    void store();
    // The usual call after an edit: derived flags and marks are recomputed.
    void storeAndReload();
    void reload();

    // The index range the sheets offer; None gives 0..100000000.
    static std::pair<int, int> indexRange(RecordKind kind);
    // Two-bit attribute of a kind (bit 0: clear, delete and insert allowed).
    static int kindAttribute(RecordKind kind);
    // Whether load(kind, index) finds a record. Wider than indexRange where a
    // block holds more records than the sheets offer (kinds 10, 13, 18).
    static bool canLoad(RecordKind kind, int index);

    RecordKind kind() const { return kind_; }
    int index() const { return index_; }
    int status() const { return status_; }
    bool inUse() const { return (status_ & kInUse) != 0; }
    bool active() const { return (status_ & kActive) != 0; }
    bool hasRecord() const { return hasRecord_; }
    // A store since binding changed at least one byte of the image.
    bool changed() const { return changed_; }

    // The fields of the loaded kind, in store order.
    std::span<const fields::FieldDef> fieldList() const { return fields::fieldsOf(kind_); }
    bool has(FieldId id) const { return fields::findField(kind_, id) != nullptr; }

    // Asking for a field with the accessor of another type is a program fault.
    std::int64_t value(FieldId id) const;
    void setValue(FieldId id, std::int64_t value);
    const std::string& text(FieldId id) const;
    void setText(FieldId id, std::string_view text);
    const ToneSetting& tone(FieldId id) const;
    void setTone(FieldId id, const ToneSetting& tone);

    const Values& values() const { return values_; }
    void setValues(const Values& values) { values_ = values; }

private:
    struct Place {
        bool present = false;
        std::int32_t address = 0;  // record start, bitmap byte, or 0 for absolute places
        std::uint8_t bit = 0;      // bitmap bit within that byte
        int number = 0;            // record, bank or group number
    };
    using Places = std::array<Place, fields::kMaxParts>;

    bool resolve(const fields::KindLayout& layout, int index, Places& places) const;
    std::int32_t addressOf(const fields::Piece& piece) const;
    bool piecesPresent(const fields::FieldDef& f) const;
    void decode(const fields::FieldDef& f);
    void encode(const fields::FieldDef& f);
    void encodeTracked(const fields::FieldDef& f);
    void computeStatus(const fields::KindLayout& layout);
    int slot(FieldId id, FieldType type) const;

    std::uint8_t* bytes_ = nullptr;
    RecordKind kind_ = RecordKind::None;
    int index_ = 0;
    int status_ = 0;
    bool hasRecord_ = false;
    bool changed_ = false;
    Places places_{};
    Values values_;
};

}  // namespace qx
