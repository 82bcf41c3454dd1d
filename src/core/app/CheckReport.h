#pragma once

#include <string>
#include <vector>

#include "checks/WarningCheckList.h"
#include "items/ItemEvent.h"
#include "sheets/ModelTree.h"

namespace qx {

class Document;

// One marked cell as a person reads it: the sheet by its tree caption, the
// cell as its sheet names it ("Selective call, 1-  3") and what the check
// asks for. The command-line check, the desktop's warnings window and the
// tooltips of marked cells and tree nodes all read these, so they tell the
// same thing.
struct FindingLine {
    bool error = false;
    std::string sheet;         // the sheet's descriptor, as the tree's nodes hold it
    std::string sheetCaption;  // its node's caption; the descriptor when no node shows it
    int bank = -1;             // the bank or repeater group the sheet shows; -1 for none
    CellRef cell;
    int col = -1;  // where the cell stands on its sheet; -1 when the sheet lays it out nowhere
    int row = -1;
    std::string cellName;
    std::string why;
};

// Runs every check of the document's image and describes what they found,
// errors first, each in the order the checks ran.
std::vector<FindingLine> checkReport(Document& doc);
// The same for findings already collected with their details.
std::vector<FindingLine> describeFindings(Document& doc, const CheckFindings& findings);

// What the marks of `cell` (as a built sheet refers to it) mean, one line a
// finding; empty when no check marks it.
std::string whyMarked(const std::vector<FindingLine>& lines, const CellRef& cell);
// What the findings on the sheet of `node` say, and those on the sheets of
// the nodes below it (whose marks a collapsed node shows), one line a
// finding ("cell: why", the sheet's caption first for a node below), at most
// `limit` lines and a count of the rest; empty when none.
std::string whyMarked(const std::vector<FindingLine>& lines, const ModelTreeNode& node,
                      int limit = 8);

}  // namespace qx
