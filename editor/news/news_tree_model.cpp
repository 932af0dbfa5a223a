/*
 * Serves a FeedNode tree to Qt's views. Each index carries its node's address, so nodeAt() needs
 * no search and parent() just follows the node's own parent pointer. The root gets no index; the
 * invalid index stands for it. Indexes are good only while their tree lives, and setTree()
 * replaces it inside a model reset.
 */
#include "news_tree_model.h"

namespace zord {

NewsTreeModel::NewsTreeModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<FeedNode>()) {}

NewsTreeModel::~NewsTreeModel() = default;

void NewsTreeModel::setTree(std::unique_ptr<FeedNode> root) {
    beginResetModel();
    // Frees the old nodes, which is why views must be told to drop their indexes first. A null
    // tree becomes an empty root, so root_ is never null.
    root_ = root ? std::move(root) : std::make_unique<FeedNode>();
    endResetModel();
}

void NewsTreeModel::clear() {
    setTree(nullptr);
}

void NewsTreeModel::setDecoration(FeedNodeKind kind, const QVariant& decoration) {
    // The kind's value is the slot: a fifth kind would need a larger array.
    decorations_[static_cast<std::size_t>(kind)] = decoration;
}

const FeedNode* NewsTreeModel::nodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const FeedNode*>(index.internalPointer()) : nullptr;
}

QModelIndex NewsTreeModel::indexOf(const FeedNode* node) const {
    if (!node || node == root_.get()) return {};
    return createIndex(node->row(), 0, const_cast<FeedNode*>(node));
}

QModelIndex NewsTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const FeedNode* owner = parent.isValid() ? nodeAt(parent) : root_.get();
    if (column != 0 || row < 0 || row >= static_cast<int>(owner->children.size())) return {};
    return createIndex(row, 0, owner->children[static_cast<std::size_t>(row)].get());
}

QModelIndex NewsTreeModel::parent(const QModelIndex& child) const {
    const FeedNode* node = nodeAt(child);
    return node ? indexOf(node->parent) : QModelIndex();
}

int NewsTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0) return 0;
    const FeedNode* owner = parent.isValid() ? nodeAt(parent) : root_.get();
    return static_cast<int>(owner->children.size());
}

int NewsTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant NewsTreeModel::data(const QModelIndex& index, int role) const {
    const FeedNode* node = nodeAt(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
            return node->text;
        case Qt::DecorationRole:
            return decorations_[static_cast<std::size_t>(node->kind)];
        case LinkRole:
            return node->link;
        case KindRole:
            return static_cast<int>(node->kind);
        default:
            return {};
    }
}

}  // namespace zord
