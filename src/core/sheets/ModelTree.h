#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/Kinds.h"
#include "overlay/Cell.h"
#include "overlay/SheetDescriptor.h"

namespace qx {

class cmcGTex;
class CellParser;
class BusMessage;

// The mark drawn over a node's icon by the warning check list.
enum class TreeMark : std::uint8_t { None, Warning, Error };

// Pictures of the tree's image list. The two warning pictures are registered
// as overlays: error as overlay 0, warning as overlay 1.
namespace treeimage {
inline constexpr int kRig = 0;
inline constexpr int kFolder = 1;
inline constexpr int kBankEmpty = 4;  // Bank0; Bank1 when the bank holds channels
inline constexpr int kBankFlagA = 6;  // Bank2 / Bank3
inline constexpr int kBankFlagB = 8;  // Bank4 / Bank5
inline constexpr int kWarning = 10;
inline constexpr int kError = 11;
}  // namespace treeimage

// Overlay number of a mark in the tree's image list; -1 for none.
int treeOverlayIndex(TreeMark mark);

// One node as the desktop tree shows it. The cell is the node's item
// definition; its argument names the sheet the node opens.
struct ModelTreeNode {
    std::string caption;
    int imageIndex = -1;
    int selectedImageIndex = -1;
    Cell cell;
    SheetDescriptor sheet;
    bool expanded = false;
    TreeMark mark = TreeMark::None;
    ModelTreeNode* parent = nullptr;  // none for a top-level node
    std::vector<ModelTreeNode> children;

    // The bank of a channel-sheet node ("[St_ChBank]...,Bank n"); -1 otherwise.
    int bank() const;
};

// The model tree of one model variant: the outline of "GI_Tree_Main" without
// the nodes that do not belong to the variant or, outside maker mode, to
// maker mode, with the channel branch holding one node per bank. Toolkit-free:
// the desktop tree mirrors it, the command-line tool prints it.
class ModelTree {
public:
    // A bank's name as the channel sheet reads it from the image.
    using BankName = std::function<std::string(int bank)>;

    // `bankName` may be empty: the bank nodes then keep the captions of the
    // overlay's format.
    ModelTree(cmcGTex& texts, CellParser& parser, ModelKind kind, bool makerMode,
              BankName bankName = {});
    ModelTree(const ModelTree&) = delete;
    ModelTree& operator=(const ModelTree&) = delete;

    ModelKind kind() const { return kind_; }
    bool makerMode() const { return makerMode_; }

    std::vector<ModelTreeNode>& roots() { return roots_; }
    const std::vector<ModelTreeNode>& roots() const { return roots_; }
    int nodeCount() const;

    // Depth first, parents before their children.
    void forEach(const std::function<void(ModelTreeNode&)>& f);
    void forEach(const std::function<void(const ModelTreeNode&)>& f) const;
    // The first node, depth first, whose sheet has the layout key (letter case
    // ignored); null when none.
    ModelTreeNode* findSheet(std::string_view key);
    ModelTreeNode* findBank(int bank);

    // Expanding or collapsing changes which nodes carry the marks of their
    // hidden descendants, so the owner re-runs the checks through the callback.
    void setExpanded(ModelTreeNode& node, bool expanded);
    std::function<void()> onExpansionChanged;

    // Bus message 36: the bank node takes the name as its caption; a blank
    // name gives back its number as the rows count it ("Bank 1" for bank 0).
    void setBankCaption(int bank, std::string_view name);
    // Bus message 35: every bank node's icon from the bank's two flags and
    // its channel count in the working area of a full image.
    void refreshBankIcons(const std::uint8_t* image);

    // Handles bus messages 35, 36 (bank, name) and 37 (bank: the name read
    // anew); returns false for any other message.
    bool handleMessage(const BusMessage& message, const std::uint8_t* image);

private:
    void prune(std::vector<ModelTreeNode>& nodes, ModelFamily family);
    void buildBankBranch(cmcGTex& texts, CellParser& parser);
    ModelTreeNode makeNode(CellParser& parser, std::string_view definition);

    ModelKind kind_;
    bool makerMode_;
    BankName bankName_;
    std::unique_ptr<Cell> basic_;  // the section defaults every node's cell inherits
    std::vector<ModelTreeNode> roots_;
};

// Whether the node's item definition asks for the node to be left out of the
// tree of a model family, in or out of maker mode.
bool prunedFromTree(const Cell& cell, ModelFamily family, bool makerMode);

// Fills the %s and %d of an overlay format with the texts in turn; "%%" gives
// "%". Anything else is kept as it stands, so an overlay text can never reach
// a printf-like function.
std::string fillFormat(std::string_view format, const std::vector<std::string>& args);

}  // namespace qx
