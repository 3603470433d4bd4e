#pragma once
// Keeps the tree, the selector and the list on one current folder.
#include "shell/places.h"
#include <QObject>
#include <QPointer>

class ShellTree;
class ShellCombo;
class ShellList;

class ShellLink : public QObject {
    Q_OBJECT
public:
    // Any of the views may be null. The views are moved to the tree's folder.
    ShellLink(ShellTree* tree, ShellCombo* combo, ShellList* list, QObject* parent = nullptr);

    shell::Place current() const { return m_current; }

signals:
    void currentChanged(const shell::Place& place);

private:
    // A view moved to `place`; bring the others along, but not the one that
    // moved and not while the link is already passing an update on.
    void follow(const shell::Place& place, QObject* from);

    QPointer<ShellTree> m_tree;
    QPointer<ShellCombo> m_combo;
    QPointer<ShellList> m_list;
    shell::Place m_current;
    bool m_updating = false;
};
