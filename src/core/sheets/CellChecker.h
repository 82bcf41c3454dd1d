#pragma once

#include <cstdint>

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
class cmcCellChecker {
public:
    virtual ~cmcCellChecker() = default;
    virtual std::uint32_t checkCell(const cmcCell& entry, int requestIndex) = 0;
};

}  // namespace qx
