#pragma once

#include "shop/user_rights.h"

#include <QDialog>

class Database;
class QTreeWidget;
class QTreeWidgetItem;

// The rights of one staff member as a tree of check boxes: checking a group
// sets its items; a group whose items differ shows the mixed state.
class RightsEditorWindow : public QDialog {
    Q_OBJECT
public:
    RightsEditorWindow(Database& db, int userId, const QString& userName, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return tree_; }

private:
    void addNodes(QTreeWidgetItem* parent, const QList<userrights::Node>& nodes, int level);
    void save();

    Database& db_;
    int userId_;
    QTreeWidget* tree_;
};

// Shows the editor; true when it was closed with "确定(&Y)" and saved.
bool EditUserRights(Database& db, int userId, const QString& userName, QWidget* parent);
