/*
 * Runs the application's warning checks and shows their outcome on the model tree. collectFindings
 * parses each line of the check list text, then one generated entry per bank, asks the checker
 * about each and sorts the entries into errors and warnings; markTree turns those descriptors into
 * node marks. WarningCheckList joins the two: run is called directly, from the attached tree's
 * expansion callback, or from the delay task armed by runSoon, and every run recomputes the
 * findings from scratch and posts two bus notifications. The tree's callback captures this object,
 * so it is cleared on detach and in the destructor.
 */
#include "checks/WarningCheckList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_set>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "sheets/CellChecker.h"
#include "sheets/ModelTree.h"

namespace qx {
namespace {

constexpr const char* kCheckListKey = "GI_WarningCheckList";
constexpr std::int32_t kCheckDelayMs = 250;

// Folds case byte by byte so descriptors compare without regard to case; the cast to unsigned char
// keeps tolower defined for bytes above 127.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An answer with the error bit goes to errors even if the warning bit is also set; an answer with
// neither adds nothing, not even a detail. Details are gathered only when a checker is passed,
// with the same index the check itself used.
void collect(CheckFindings& f, const Cell& entry, std::uint32_t answer, CellChecker* details,
             int requestIndex) {
    if (answer & kCheckError)
        f.errors.push_back(entry.argument);
    else if (answer & kCheckWarning)
        f.warnings.push_back(entry.argument);
    else
        return;
    if (details)
        f.details.push_back(
            {entry.argument, (answer & kCheckError) != 0, details->checkHits(entry, requestIndex)});
}

using Names = std::unordered_set<std::string>;

// Marks the node when its sheet is named, and its collapsed ancestors with it.
void markNamed(ModelTreeNode& node, const Names& names, TreeMark mark) {
    // The name set holds lower-cased descriptors, so the node's argument is folded the same way
    // before the lookup.
    if (names.count(lower(node.cell.argument))) {
        node.mark = mark;
        // Walks up to the root: an expanded ancestor already shows this node, so only collapsed
        // ones take the mark, and a later call may overwrite a mark set by an earlier one.
        for (ModelTreeNode* a = node.parent; a; a = a->parent)
            if (!a->expanded) a->mark = mark;
    }
    // Children are visited whether or not this node matched, since a named sheet can sit anywhere
    // below.
    for (auto& c : node.children)
        markNamed(c, names, mark);
}

void clearMarks(ModelTreeNode& node) {
    node.mark = TreeMark::None;
    for (auto& c : node.children)
        clearMarks(c);
}

}  // namespace

// Builds the cell text the parser reads as the channel check of one bank; with short name X and
// bank 3 the argument becomes GI_Sheet_Mch_X,Bank 3. The %% gives a literal percent sign, and
// snprintf cuts the text at 95 characters.
std::string bankCheckEntry(ModelKind kind, int bank) {
    char text[96];
    std::snprintf(text, sizeof text, "{(%%CL_Check_Mch:[St_ChBank]GI_Sheet_Mch_%s,Bank %d)}",
                  kindShortName(kind), bank);
    return text;
}

CheckFindings collectFindings(cmcGTex& texts, CellParser& parser, CellChecker& checker,
                              ModelKind kind, bool details) {
    // A null checker tells collect to skip the details.
    CellChecker* why = details ? &checker : nullptr;
    CheckFindings f;
    Cell entry;
    // The loop has no bound of its own: it ends only when the text for some n begins with '#'.
    for (int n = 0;; ++n) {
        const std::string line = texts.text(kCheckListKey, n);
        if (!line.empty() && line[0] == '#') break;
        parser.parseNextCell(line, entry, nullptr, nullptr);
        // A line without an item is no check; the handler is not bothered.
        if (entry.item == kNoItem) continue;
        // The entry's own index goes both to the checker and to the details.
        collect(f, entry, checker.checkCell(entry, entry.index), why, entry.index);
    }
    // One generated entry per bank, 0 to kBanks - 1, checked with the bank number as its index.
    for (int b = 0; b < kBanks; ++b) {
        parser.parseNextCell(bankCheckEntry(kind, b), entry, nullptr, nullptr);
        collect(f, entry, checker.checkCell(entry, b), why, b);
    }
    return f;
}

void markTree(ModelTree& tree, const CheckFindings& findings) {
    // Every top-level subtree is cleared: a mark left on a second one would
    // otherwise outlive the fault it showed.
    for (auto& root : tree.roots())
        clearMarks(root);
    // An entry without a descriptor names no sheet; it must not mark every
    // node that opens none.
    Names errors, warnings;
    // Lower-cased so they match the folded node arguments in markNamed.
    for (const auto& e : findings.errors)
        if (!e.empty()) errors.insert(lower(e));
    for (const auto& w : findings.warnings)
        if (!w.empty()) warnings.insert(lower(w));
    auto& roots = tree.roots();
    // Roots are walked last to first, each taking warnings and then errors, so within a root an
    // error overwrites a warning on the same node or on a shared collapsed ancestor.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        markNamed(*it, warnings, TreeMark::Warning);
        markNamed(*it, errors, TreeMark::Error);
    }
}

WarningCheckList::WarningCheckList(cmcGTex& texts, CellParser& parser, CellChecker& checker,
                                   std::function<ModelKind()> modelKind, cmcEvMan* bus)
    : texts_(texts),
      parser_(parser),
      checker_(checker),
      modelKind_(std::move(modelKind)),
      bus_(bus) {}

// The tree's callback captures this; clearing it keeps a tree that outlives the list from calling
// into a destroyed object.
WarningCheckList::~WarningCheckList() {
    if (tree_) tree_->onExpansionChanged = nullptr;
}

void WarningCheckList::attachTree(ModelTree* tree) {
    // The old tree stops calling back before the new one is hooked up; passing null only detaches.
    if (tree_) tree_->onExpansionChanged = nullptr;
    tree_ = tree;
    if (!tree_) return;
    tree_->onExpansionChanged = [this] { run(); };
    // Checks once at once so the new tree's marks are current.
    run();
}

void WarningCheckList::run(int* errors, int* warnings) {
    if (errors) *errors = 0;
    if (warnings) *warnings = 0;
    const CheckFindings f =
        collectFindings(texts_, parser_, checker_, modelKind_ ? modelKind_() : ModelKind::Lmr);
    if (tree_) markTree(*tree_, f);
    if (errors) *errors = static_cast<int>(f.errors.size());
    if (warnings) *warnings = static_cast<int>(f.warnings.size());
    if (bus_) {
        // Posted after the marks are set, so listeners that redraw see the new marks.
        bus_->post(busmsg::kBankDataChanged);
        bus_->post(busmsg::kSheetsChanged);
    }
}

void WarningCheckList::runSoon() {
    if (!delay_) {
        // Made on first use and bound to this; each later call only sets the interval again.
        delay_ = cmcTask::create();
        delay_->setCallback(&WarningCheckList::onDelay, this);
    }
    delay_->setInterval(kCheckDelayMs);
}

void WarningCheckList::onDelay(void* self, cmcTask* task) {
    // Stops the repeating task before running, so a burst of runSoon calls gives one run rather
    // than one every 250 ms.
    task->setInterval(-1);
    static_cast<WarningCheckList*>(self)->run();
}

}  // namespace qx
