#pragma once

#include <vector>

#include "image/FieldAccess.h"

namespace qx {

class cmcEeprom;

// Copies of a run of records of one record kind, to be written back
// elsewhere: the edit clipboard of the editing commands, and the short-lived
// stores that carry and clear work with.
class RecordStore {
public:
    // Normal: a written record takes the marks of the slot it lands in, as a
    // priority channel stays a slot's. Move: the marks travel with the record
    // (carry up and down); what belongs to the slot's bank stays in both.
    enum class Paste { Normal, Move };

    // Replaces the content with copies of records start..start+count-1.
    void copy(const cmcEeprom& image, RecordKind kind, int start, int count);
    // Cleared records, for a blank slot where no factory data is at hand.
    void copyCleared(RecordKind kind, int start, int count);
    bool holds(RecordKind kind) const { return kind_ != RecordKind::None && kind_ == kind; }
    void clear();

    RecordKind kind() const { return kind_; }
    int start() const { return start_; }
    int count() const { return static_cast<int>(records_.size()); }

    // Writes the first min(count, held) records to start, start + 1, ...;
    // nothing unless the store holds `kind`. Returns how many were written.
    int paste(cmcEeprom& image, RecordKind kind, int start, int count,
              Paste mode = Paste::Normal) const;

private:
    RecordKind kind_ = RecordKind::None;
    int start_ = 0;
    std::vector<FieldAccess::Values> records_;
};

}  // namespace qx
