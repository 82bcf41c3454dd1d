#include "ui/TreeMirror.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "app/CheckReport.h"
#include "app/Main.h"
#include "common/TextCase.h"
#include "ui/AfterInput.h"
#include "ui/Icons.h"
#include "ui/QtText.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"

namespace qx::ui {
namespace {

constexpr int kTreeIconSize = 16;

ModelTreeNode* nodeOf(const QTreeWidgetItem* item) {
    return item ? static_cast<ModelTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

TreeMirror::TreeMirror(indMain& app, QTreeWidget& view, QSplitter& splitter, SheetPane& pane,
                       ShellStatus& line)
    : QObject(&view), app_(app), tree_(&view), splitter_(&splitter), pane_(&pane), line_(line) {
    tree_->setHeaderHidden(true);
    // A caption wider than the pane scrolls rather than losing its end: the
    // root's names the model variant, and a bank's name is the user's.
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(false);
    tree_->setIconSize(QSize(kTreeIconSize, kTreeIconSize));
    tree_->viewport()->installEventFilter(this);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (rebuilding_) return;
        // The core's tree was rebuilt and the items point at nodes gone: the
        // sheet opens once they follow it.
        if (treeRefreshPending_) {
            afterInput(this, 2, [this] {
                if (treeRefreshPending_) refreshTree();
                if (ModelTreeNode* node = nodeOf(tree_->currentItem())) openSheet(*node);
            });
            return;
        }
        if (ModelTreeNode* node = nodeOf(item)) openSheet(*node);
    });
    auto expansion = [this](QTreeWidgetItem* item, bool expanded) {
        if (rebuilding_ || treeRefreshPending_) return;
        ModelTreeNode* node = nodeOf(item);
        if (!node || !app_.tree) return;
        app_.tree->setExpanded(*node, expanded);  // the checks run again
        refreshTree();
    };
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [expansion](QTreeWidgetItem* i) { expansion(i, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [expansion](QTreeWidgetItem* i) { expansion(i, false); });
}

void TreeMirror::treeChanged() {
    // The core may rebuild or re-mark its tree from inside a signal of the
    // tree view (a node opening a sheet whose cells announce changes): the
    // view follows once that signal has returned, never under its own feet.
    if (treeRefreshPending_) return;
    treeRefreshPending_ = true;
    // A timer, not a posted call: showing a window delivers the posted
    // events of its widgets on the way. A tree built anew opens its sheet,
    // which must not happen inside a box that a command of the sheet asked.
    afterInput(this, 1, [this] {
        treeRefreshPending_ = false;
        refreshTree();
    });
}

bool TreeMirror::syncTree(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes) {
    if (parent->childCount() != static_cast<int>(nodes.size())) return false;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* item = parent->child(i);
        ModelTreeNode& n = nodes[static_cast<std::size_t>(i)];
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&n)));
        refreshTreeItem(item);
        if (!syncTree(item, n.children)) return false;
    }
    return true;
}

void TreeMirror::refreshTree() {
    Q_EMIT refreshing();
    if (!app_.tree) return;
    treeRefreshPending_ = false;  // the items follow the core's tree from here on
    rebuilding_ = true;
    // Captions, pictures and marks change far more often than the tree's
    // shape: the items follow in place, and the view keeps its state.
    if (tree_->topLevelItemCount() > 0 &&
        syncTree(tree_->invisibleRootItem(), app_.tree->roots())) {
        rebuilding_ = false;
        Q_EMIT refreshed();
        return;
    }
    const QString current = tree_->currentItem() ? tree_->currentItem()->text(0) : QString();
    tree_->clear();
    QTreeWidgetItem* root = tree_->invisibleRootItem();
    addTreeNodes(root, app_.tree->roots());
    rebuilding_ = false;
    // The sheet open before, else the one asked for at start, else the first
    // node that opens one.
    QTreeWidgetItem* select = nullptr;
    if (current.isEmpty() && !startSheet_.empty()) {
        for (QTreeWidgetItemIterator it(tree_); *it && !select; ++it)
            if (nodeOf(*it) && nodeOf(*it)->sheet.key == startSheet_) select = *it;
    }
    for (QTreeWidgetItemIterator it(tree_); *it && !select; ++it) {
        const ModelTreeNode* n = nodeOf(*it);
        if (n && !n->sheet.key.empty() && (current.isEmpty() || (*it)->text(0) == current))
            select = *it;
    }
    if (!select && !current.isEmpty()) {
        for (QTreeWidgetItemIterator it(tree_); *it && !select; ++it)
            if (nodeOf(*it) && !nodeOf(*it)->sheet.key.empty()) select = *it;
    }
    if (select) tree_->setCurrentItem(select);
    Q_EMIT refreshed();
    fitTreeToRoot();
}

void TreeMirror::windowShown() {
    if (fitTreePending_) QTimer::singleShot(0, this, &TreeMirror::fitTreeToRoot);
}

void TreeMirror::fitTreeToRoot() {
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    if (!root) return;
    // The panes have their widths once the window shows.
    if (!splitter_->isVisible()) {
        fitTreePending_ = true;
        return;
    }
    fitTreePending_ = false;
    // Room for the branch mark, the picture, the caption and a scroll bar
    // the bank list may bring; never more than half the window.
    const int need = tree_->indentation() + kTreeIconSize + 12 +
                     tree_->fontMetrics().horizontalAdvance(root->text(0)) +
                     2 * tree_->frameWidth() +
                     tree_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() < 2 || sizes[0] >= need) return;
    const int total = sizes[0] + sizes[1];
    const int width = std::min(need, std::max(sizes[0], total / 2));
    splitter_->setSizes({width, std::max(total - width, 1)});
}

void TreeMirror::addTreeNodes(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes) {
    for (ModelTreeNode& n : nodes) {
        auto* item = new QTreeWidgetItem(parent);
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&n)));
        refreshTreeItem(item);
        addTreeNodes(item, n.children);
        item->setExpanded(n.expanded);
    }
}

QIcon TreeMirror::nodeIcon(int imageIndex, TreeMark mark) {
    // Marked pictures are painted once for each picture and mark.
    const int key = imageIndex * 4 + static_cast<int>(mark);
    auto it = nodeIcons_.find(key);
    if (it != nodeIcons_.end()) return it->second;
    QIcon icon = treeIcon(imageIndex);
    if (mark != TreeMark::None)
        icon = withMark(icon, mark == TreeMark::Error ? kTreeMarkError : kTreeMarkWarning,
                        kTreeIconSize);
    return nodeIcons_.emplace(key, icon).first->second;
}

void TreeMirror::refreshTreeItem(QTreeWidgetItem* item) {
    const ModelTreeNode* n = nodeOf(item);
    if (!n) return;
    item->setText(0, qs(n->caption));
    item->setIcon(0, nodeIcon(n->imageIndex, n->mark));
}

void TreeMirror::openSheet(const ModelTreeNode& node) {
    if (node.sheet.key.empty()) return;
    // The old sheet going may rebuild the tree `node` lives in.
    const QString caption = qs(node.caption);
    pane_->open(node.sheet);
    // Where the user is, in the line's own colours; no message to keep.
    line_.showStatus(caption.toStdString());
}

bool TreeMirror::selectSheet(std::string_view key) {
    // The items point into the core's tree: after a rebuild they are
    // followed up first, or they would be read after the nodes are gone.
    if (treeRefreshPending_) refreshTree();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        const ModelTreeNode* n = nodeOf(*it);
        if (n && n->sheet.key == key) {
            tree_->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void TreeMirror::goToCell(const std::string& asked, int col, int row, bool focus) {
    // A copy: opening the sheet runs the checks, and the list the name came
    // from is made anew.
    const std::string sheet = asked;
    if (treeRefreshPending_) refreshTree();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        const ModelTreeNode* n = nodeOf(*it);
        if (!n || n->sheet.text.empty() || !equalsIgnoringCase(n->sheet.text, sheet)) continue;
        tree_->scrollToItem(*it);
        tree_->setCurrentItem(*it);
        // The sheet may open once the tree has followed the core's.
        QTimer::singleShot(5, this, [this, sheet, col, row, focus] {
            SheetGridView* grid = pane_->grid();
            if (!grid || col < 0 || !equalsIgnoringCase(pane_->descriptor().text, sheet)) return;
            grid->setPosition({CellPos{col, row}, -1, -1});
            grid->ensureVisible(CellPos{col, row}, false, false);
            if (focus) grid->setFocus();
        });
        return;
    }
}

bool TreeMirror::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the filter also sees the events of the viewport's
    // destruction, when the tree around it is no longer a tree to ask.
    if (event->type() == QEvent::ToolTip && watched == tree_->viewport()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ModelTreeNode* node = nodeOf(tree_->itemAt(help->pos()));
        const QString text = node && node->mark != TreeMark::None
                                 ? qs(whyMarked(checkReport(app_.doc), *node))
                                 : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, tree_->viewport());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qx::ui
