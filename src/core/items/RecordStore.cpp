#include "items/RecordStore.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "image/Eeprom.h"

namespace qx {

namespace {

// Fields that belong to the slot's bank: they are bits of the bank's own
// flags, so writing another value would change the bank.
constexpr FieldId kBankFields[] = {FieldId::Mch_BankFlagA, FieldId::Mch_BankFlagB};
// Marks a record carries when it moves and leaves to the slot when pasted.
constexpr FieldId kMarkFields[] = {FieldId::Mch_Mark0, FieldId::Mch_Mark1, FieldId::Mch_Mark2,
                                   FieldId::Rpt_Atr};

}  // namespace

void RecordStore::copy(const cmcEeprom& image, RecordKind kind, int start, int count) {
    clear();
    if (count <= 0) return;
    // Field access reads through a writable pointer; nothing is stored here.
    FieldAccess fa(const_cast<std::uint8_t*>(image.bytes()));
    records_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        fa.load(kind, start + i);
        records_.push_back(fa.values());
    }
    kind_ = kind;
    start_ = start;
}

void RecordStore::copyCleared(RecordKind kind, int start, int count) {
    clear();
    if (count <= 0) return;
    records_.resize(static_cast<std::size_t>(count));
    kind_ = kind;
    start_ = start;
}

void RecordStore::clear() {
    kind_ = RecordKind::None;
    start_ = 0;
    records_.clear();
}

int RecordStore::paste(cmcEeprom& image, RecordKind kind, int start, int count, Paste mode) const {
    if (!holds(kind)) return 0;
    const int n = std::clamp(count, 0, this->count());
    FieldAccess dst(image.bytes());
    for (int i = 0; i < n; ++i) {
        dst.load(kind, start + i);
        if (!dst.hasRecord()) continue;
        std::int64_t bank[std::size(kBankFields)] = {};
        std::int64_t marks[std::size(kMarkFields)] = {};
        for (std::size_t f = 0; f < std::size(kBankFields); ++f)
            if (dst.has(kBankFields[f])) bank[f] = dst.value(kBankFields[f]);
        for (std::size_t f = 0; f < std::size(kMarkFields); ++f)
            if (dst.has(kMarkFields[f])) marks[f] = dst.value(kMarkFields[f]);
        dst.setValues(records_[static_cast<std::size_t>(i)]);
        for (std::size_t f = 0; f < std::size(kBankFields); ++f)
            if (dst.has(kBankFields[f])) dst.setValue(kBankFields[f], bank[f]);
        if (mode == Paste::Normal)
            for (std::size_t f = 0; f < std::size(kMarkFields); ++f)
                if (dst.has(kMarkFields[f])) dst.setValue(kMarkFields[f], marks[f]);
        dst.store();
    }
    return n;
}

}  // namespace qx
