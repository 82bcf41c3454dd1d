/*
 * Builds the tree of one model variant from the outline of the tree section. Outline nodes become
 * ModelTreeNodes. Nodes that are flagged out for the model family or for maker mode are dropped.
 * The channel top sheet's children are then replaced by an operation node plus one node per bank.
 * Parent pointers are set last. After that, lookups and bank updates walk the nodes depth first,
 * and handleMessage routes bus messages to the caption and icon updates.
 */
#include "sheets/ModelTree.h"

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "common/TextCase.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/Outline.h"

namespace qx {
namespace {

constexpr const char* kTreeSection = "GI_Tree_Main";
constexpr const char* kChannelTopSheet = "GI_Sheet_Memory_CH_Top";

// Recursively moves an outline node into a tree node. The caption and both image indexes start
// from the cell, and the sheet comes from the cell's argument. Parent stays null here, because the
// vectors still move until link runs.
ModelTreeNode fromOutline(OutlineNode&& o) {
    ModelTreeNode n;
    n.cell = std::move(o.cell);
    n.caption = n.cell.text;
    n.imageIndex = n.selectedImageIndex = n.cell.imageIndex;
    n.sheet = parseSheetDescriptor(n.cell.argument);
    n.children.reserve(o.children.size());
    for (auto& c : o.children)
        n.children.push_back(fromOutline(std::move(c)));
    return n;
}

// Parents are set once the vectors no longer move.
void link(std::vector<ModelTreeNode>& nodes, ModelTreeNode* parent) {
    for (auto& n : nodes) {
        n.parent = parent;
        link(n.children, &n);
    }
}

// Pre-order walk, each node before its children. One template serves both the const and the
// non-const forEach.
template <typename Nodes, typename F>
void walk(Nodes& nodes, const F& f) {
    for (auto& n : nodes) {
        f(n);
        walk(n.children, f);
    }
}

}  // namespace

int treeOverlayIndex(TreeMark mark) {
    switch (mark) {
        case TreeMark::Error:
            return 0;
        case TreeMark::Warning:
            return 1;
        case TreeMark::None:
            break;
    }
    return -1;
}

int ModelTreeNode::bank() const {
    return sheet.bank();
}

// Any one matching flag drops the node. Flag 0 drops it outside maker mode. Flags 1 and 2 drop it
// for PMR and non-PMR families. Flags 3, 4 and 5 keep it only for PmrZ, LmrP25 and LmrLtr
// respectively. Flag 6 drops it for LmrP25. For example, with flags 3 and 5 both set, the node
// survives in no family.
bool prunedFromTree(const Cell& cell, ModelFamily family, bool makerMode) {
    const bool pmr = isPmrFamily(family);
    return (cell.flag(0) && !makerMode) || (cell.flag(1) && pmr) || (cell.flag(2) && !pmr) ||
           (cell.flag(3) && family != ModelFamily::PmrZ) ||
           (cell.flag(4) && family != ModelFamily::LmrP25) ||
           (cell.flag(5) && family != ModelFamily::LmrLtr) ||
           (cell.flag(6) && family == ModelFamily::LmrP25);
}

// Placeholders without a text left stay literal. For example, fillFormat("Bank %d of %s", {"2"})
// gives "Bank 2 of %s". A lone '%' at the end is kept as is.
std::string fillFormat(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const char d = i + 1 < format.size() ? format[i + 1] : '\0';
        if (c == '%' && d == '%') {
            out += '%';
            ++i;
        } else if (c == '%' && (d == 's' || d == 'd') && next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

ModelTree::ModelTree(cmcGTex& texts, CellParser& parser, ModelKind kind, bool makerMode,
                     BankName bankName)
    : kind_(kind), makerMode_(makerMode), bankName_(std::move(bankName)) {
    // basic_ is kept because makeNode later parses the bank nodes against the same section
    // defaults.
    Outline outline = buildOutline(kTreeSection, texts, parser);
    basic_ = std::move(outline.basic);
    roots_.reserve(outline.roots.size());
    for (auto& o : outline.roots)
        roots_.push_back(fromOutline(std::move(o)));

    // Pruning runs before the bank branch is built, so the bank nodes are never subject to the
    // flags. The channel top sheet is only found if it survived pruning.
    prune(roots_, familyOf(kind_));
    buildBankBranch(texts, parser);
    // link runs only after every vector has stopped changing. A pointer taken before a push_back
    // or erase_if could point at a moved element.
    link(roots_, nullptr);
    if (!roots_.empty()) {
        roots_[0].expanded = true;
        roots_[0].caption += texts.text("GI_AppInd_ModelTree", numberOf(kind_));
    }
}

// Erases first, then recurses only into the survivors, so children of a dropped node are never
// visited.
void ModelTree::prune(std::vector<ModelTreeNode>& nodes, ModelFamily family) {
    std::erase_if(
        nodes, [&](const ModelTreeNode& n) { return prunedFromTree(n.cell, family, makerMode_); });
    for (auto& n : nodes)
        prune(n.children, family);
}

// Yields a childless node whose parent is set later by link.
ModelTreeNode ModelTree::makeNode(CellParser& parser, std::string_view definition) {
    ModelTreeNode n;
    parser.parseNextCell(definition, n.cell, basic_.get(), nullptr);
    n.caption = n.cell.text;
    n.imageIndex = n.selectedImageIndex = n.cell.imageIndex;
    n.sheet = parseSheetDescriptor(n.cell.argument);
    return n;
}

// Does nothing when the channel top sheet is absent. Any children it had are discarded. The
// operation text variant is 1 for families with LTR groups and 0 otherwise.
void ModelTree::buildBankBranch(cmcGTex& texts, CellParser& parser) {
    ModelTreeNode* top = findSheet(kChannelTopSheet);
    if (!top) return;
    top->children.clear();
    top->children.reserve(1 + kBanks);
    const int operation = hasLtrGroups(familyOf(kind_)) ? 1 : 0;
    top->children.push_back(
        makeNode(parser, texts.text("GI_Tree_Branch_Mch_BankOperation", operation)));
    // The bank nodes name the same sheets as the bank checks, so that the
    // check results find them.
    const std::string format = texts.text("GI_Tree_Branch_Mch_Bank");
    const std::string label = kindShortName(kind_);
    for (int b = 0; b < kBanks; ++b) {
        top->children.push_back(makeNode(parser, fillFormat(format, {label, std::to_string(b)})));
        // Runs right after node b is appended, so setBankCaption can find it. With no bankName
        // callback, the empty name makes the caption the numbered "Bank" text.
        setBankCaption(b, bankName_ ? bankName_(b) : std::string());
    }
}

int ModelTree::nodeCount() const {
    int n = 0;
    forEach([&n](const ModelTreeNode&) { ++n; });
    return n;
}

void ModelTree::forEach(const std::function<void(ModelTreeNode&)>& f) {
    walk(roots_, f);
}

void ModelTree::forEach(const std::function<void(const ModelTreeNode&)>& f) const {
    walk(roots_, f);
}

// The walk does not stop early; the !found test keeps the first depth-first match.
ModelTreeNode* ModelTree::findSheet(std::string_view key) {
    ModelTreeNode* found = nullptr;
    forEach([&](ModelTreeNode& n) {
        if (!found && equalsIgnoringCase(n.sheet.key, key)) found = &n;
    });
    return found;
}

ModelTreeNode* ModelTree::findBank(int bank) {
    ModelTreeNode* found = nullptr;
    // Non-bank nodes report -1 from bank(), so a negative request would match the first of them.
    if (bank < 0) return nullptr;
    forEach([&](ModelTreeNode& n) {
        if (!found && n.bank() == bank) found = &n;
    });
    return found;
}

void ModelTree::setExpanded(ModelTreeNode& node, bool expanded) {
    // The callback fires only on a real change, so repeated calls do not re-run the owner's
    // checks.
    if (node.expanded == expanded) return;
    node.expanded = expanded;
    if (onExpansionChanged) onExpansionChanged();
}

void ModelTree::setBankCaption(int bank, std::string_view name) {
    if (bank < 0) return;
    // A bank without a name would be a blank line in the tree; it shows its
    // number as its rows count it ("Bank 1" for the first) instead.
    const bool blank = name.find_first_not_of(' ') == std::string_view::npos;
    const std::string numbered = "Bank " + std::to_string(bankNumber(bank));
    forEach([&](ModelTreeNode& n) {
        if (n.bank() == bank) n.caption.assign(blank ? std::string_view(numbered) : name);
    });
}

void ModelTree::refreshBankIcons(const std::uint8_t* image) {
    forEach([image](ModelTreeNode& n) {
        const int b = n.bank();
        if (b < 0) return;
        // Flag B wins over flag A. The +1 picks the second picture of the pair when the bank holds
        // channels. For example, flag A alone with a count of 3 gives kBankFlagA + 1, which is 7.
        const int pair = bankFlagB(image, b)   ? treeimage::kBankFlagB
                         : bankFlagA(image, b) ? treeimage::kBankFlagA
                                               : treeimage::kBankEmpty;
        n.imageIndex = n.selectedImageIndex = pair + (bankCount(image, b) != 0 ? 1 : 0);
    });
}

// The three bank messages report true even when nothing changes, such as a null image or no
// bankName callback.
bool ModelTree::handleMessage(const BusMessage& message, const std::uint8_t* image) {
    switch (message.type()) {
        case busmsg::kBankDataChanged:
            if (image) refreshBankIcons(image);
            return true;
        case busmsg::kBankNameChanged:
            setBankCaption(message.first(), message.text());
            return true;
        case busmsg::kBankRowChanged:
            if (bankName_) setBankCaption(message.first(), bankName_(message.first()));
            return true;
        default:
            return false;
    }
}

}  // namespace qx
