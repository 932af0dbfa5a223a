// The news tree as an item model: the nodes of a read feed, their texts, links and kinds, for a tree view.
#pragma once

#include "news_feed.h"

#include <QAbstractItemModel>
#include <QVariant>

#include <array>
#include <memory>

namespace zord {

class NewsTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The node's link (a QString, empty when none) and kind (FeedNodeKind as int).
    static constexpr int LinkRole = Qt::UserRole + 1;
    static constexpr int KindRole = Qt::UserRole + 2;

    explicit NewsTreeModel(QObject* parent = nullptr);
    ~NewsTreeModel() override;

    // Takes the nodes of a read feed (the root's children become the top level).
    void setTree(std::unique_ptr<FeedNode> root);
    void clear();
    bool isEmpty() const { return root_->children.empty(); }
    const FeedNode& root() const { return *root_; }

    // The decoration shown for each kind of node (the window sets its images here).
    void setDecoration(FeedNodeKind kind, const QVariant& decoration);

    const FeedNode* nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(const FeedNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::unique_ptr<FeedNode> root_;
    std::array<QVariant, 4> decorations_;
};

}  // namespace zord
