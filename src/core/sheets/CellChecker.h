#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "items/ItemEvent.h"
#include "overlay/Cell.h"

namespace qx {

// Answer flags of a check: what the item handler sets when it checks a cell.
// An entry that reports both counts as an error only.
enum CheckAnswer : std::uint32_t {
    kCheckWarning = 0x04,
    kCheckError = 0x08,
};

// The item handler as the warning check list sees it: asked about one check
// entry (a cell whose item is one of the CL_Check_ items), it examines the
// records that check stands for and answers with CheckAnswer bits. For the
// channel check the request index is the bank whose channels are examined;
// for the other checks it is the entry's own record number.
// One marked cell behind a check entry, and the check's explanation in the
// user's words.
struct CheckHit {
    CellRef cell;
    bool error = false;
    std::string why;
};

class CellChecker {
public:
    virtual ~CellChecker() = default;
    virtual std::uint32_t checkCell(const Cell& entry, int requestIndex) = 0;
    // The cells behind the entry's marks, for the one who asks why.
    virtual std::vector<CheckHit> checkHits(const Cell& entry, int requestIndex) {
        (void)entry;
        (void)requestIndex;
        return {};
    }
};

}  // namespace qx
