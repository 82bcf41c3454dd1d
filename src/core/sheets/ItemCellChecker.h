#pragma once

#include "sheets/CellChecker.h"
#include "sheets/ItemHandler.h"

namespace qx {

// The item handler answering the warning check list: a check entry is asked
// as a cell of its item, the request index standing for the record and for
// the bank that holds it.
class ItemCellChecker : public CellChecker {
public:
    explicit ItemCellChecker(ItemHandler& handler) : handler_(handler) {}
    std::uint32_t checkCell(const Cell& entry, int requestIndex) override {
        return handler_.checkMarks(entry.cellType, entry.item, requestIndex, requestIndex);
    }
    std::vector<CheckHit> checkHits(const Cell& entry, int requestIndex) override {
        return handler_.checkHits(entry.item, requestIndex);
    }

private:
    ItemHandler& handler_;
};

}  // namespace qx
