#pragma once

#include <functional>
#include <string>
#include <vector>

#include "comm/Task.h"
#include "image/Kinds.h"
#include "sheets/CellChecker.h"

namespace qx {

class cmcGTex;
class CellParser;
class CellChecker;
class cmcEvMan;
class ModelTree;

// What one run of the checks found: the sheet descriptors of the entries that
// reported an error and of those that reported a warning only, in the order
// they were checked.
struct CheckFindings {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    // With details: each entry that found something, with its cells.
    struct Detail {
        std::string sheet;  // the descriptor of the sheet the cells are on
        bool error = false;
        std::vector<CheckHit> hits;
    };
    std::vector<Detail> details = {};
};

// Asks the checker about every entry of "GI_WarningCheckList" (up to its
// first line beginning with "#") and then about the channels of each of the
// 128 banks of the model kind's channel sheet.
// With `details` each finding also names its cells and why (for the one who
// asks; the marks of the tree need none of it).
CheckFindings collectFindings(cmcGTex& texts, CellParser& parser, CellChecker& checker,
                              ModelKind kind, bool details = false);

// The check entry of the channels of bank `bank`: a cell of the channel check
// whose argument is the descriptor of that bank's channel sheet.
std::string bankCheckEntry(ModelKind kind, int bank);

// Clears every mark, then marks the nodes named by the findings (letter case
// ignored): warnings first, errors over them. A collapsed ancestor takes the
// mark of a node it hides.
void markTree(ModelTree& tree, const CheckFindings& findings);

// The warning check list of the application: one operation that every place
// needing the checks calls (clone write, the tree being built, expanded or
// collapsed, edits). A run keeps nothing but the tree's marks.
class WarningCheckList {
public:
    // `bus` may be null (no view listens). `modelKind` gives the current model kind.
    WarningCheckList(cmcGTex& texts, CellParser& parser, CellChecker& checker,
                     std::function<ModelKind()> modelKind, cmcEvMan* bus);
    WarningCheckList(const WarningCheckList&) = delete;
    WarningCheckList& operator=(const WarningCheckList&) = delete;
    ~WarningCheckList();

    // The tree whose nodes take the marks, or null. An attached tree re-runs
    // the checks whenever a node is expanded or collapsed, and is checked at
    // once. The tree must be detached (null) before it goes.
    void attachTree(ModelTree* tree);
    ModelTree* tree() const { return tree_; }

    // Performs all checks, marks the tree, posts notifications 35 and 31, and
    // hands back the counts when asked for. Without a tree the checks still
    // run: clone write must not depend on a window being open.
    void run(int* errors = nullptr, int* warnings = nullptr);

    // After an edit: runs the checks once 250 ms have passed without another
    // call, so that typing does not check the whole image at every key.
    // Needs a timer host.
    void runSoon();

private:
    static void onDelay(void* self, cmcTask* task);

    cmcGTex& texts_;
    CellParser& parser_;
    CellChecker& checker_;
    std::function<ModelKind()> modelKind_;
    cmcEvMan* bus_;
    ModelTree* tree_ = nullptr;
    TaskPtr delay_;  // created on the first runSoon()
};

}  // namespace qx
