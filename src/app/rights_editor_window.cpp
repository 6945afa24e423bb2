/*
 * Edits one user's rights as a two-column tree of check boxes, read from and written back to the
 * database through userrights. The constructor lays out the dialog, adds missing rows, loads the
 * tree and builds items recursively with addNodes. save walks every item and hands each id with
 * its checked state to userrights::save. EditUserRights wraps the dialog as a modal call.
 */
#include "app/rights_editor_window.h"

#include "kit/messages.h"
#include "data/database.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The right's id is kept under this role in column 0 so save() can send it back.
constexpr int IdRole = Qt::UserRole + 1;
}

RightsEditorWindow::RightsEditorWindow(Database& db, int userId, const QString& userName, QWidget* parent)
    : QDialog(parent)
    , db_(db)
    , userId_(userId)
{
    setObjectName(QStringLiteral("frmPromise"));
    setWindowTitle(QStringLiteral("更改用户权限, 当前用户:") + userName);
    auto* header = new QLabel(QStringLiteral("  权限管理"), this);
    QFont f = header->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    header->setFont(f);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("rightsTree"));
    tree_->setAccessibleName(QStringLiteral("权限"));
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("权限"), QStringLiteral("说明")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto* ok = new QPushButton(QStringLiteral("确定(&Y)"), this);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(tree_);
    layout->addLayout(buttons);
    resize(460, 560);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &RightsEditorWindow::save);

    try {
        // addMissingRows runs before loadTree, so the tree is read after any rows it adds; a
        // DbError from either is shown and the dialog still opens with whatever was built.
        userrights::addMissingRows(db_, userId_);
        addNodes(nullptr, userrights::loadTree(db_, userId_), 0);
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    tree_->expandAll();
}

void RightsEditorWindow::addNodes(QTreeWidgetItem* parent, const QList<userrights::Node>& nodes, int level)
{
    for (const userrights::Node& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, n.name);
        item->setText(1, n.description);
        item->setData(0, IdRole, n.id);
        item->setForeground(1, Qt::gray);
        // Top-level nodes always get the folder icon; below that, only childless nodes get the
        // file icon.
        item->setIcon(0, style()->standardIcon(n.children.isEmpty() && level > 0 ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        if (level == 0) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
        // A node with children gets auto tristate: Qt then shows it from its children's states
        // (checked, unchecked or mixed) rather than from its own enabled flag.
        if (!n.children.isEmpty())
            flags |= Qt::ItemIsAutoTristate;
        item->setFlags(flags);
        // Set before this node's children are added, so it does not spread down to them.
        item->setCheckState(0, n.enabled ? Qt::Checked : Qt::Unchecked);
        addNodes(item, n.children, level + 1);
    }
}

void RightsEditorWindow::save()
{
    QList<userrights::Saved> nodes;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        nodes << userrights::Saved{(*it)->data(0, IdRole).toInt(), (*it)->checkState(0) == Qt::Checked};
    try {
        userrights::save(db_, userId_, nodes);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    accept();
}

bool EditUserRights(Database& db, int userId, const QString& userName, QWidget* parent)
{
    RightsEditorWindow w(db, userId, userName, parent);
    return w.exec() == QDialog::Accepted;
}
