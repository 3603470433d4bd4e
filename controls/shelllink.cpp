/*
 * Keeps a tree, a folder selector and a list on the same place. A change in one view is passed to
 * the other two, then announced once; any of the three may be absent.
 */
#include "controls/shelllink.h"
#include "controls/shellcombo.h"
#include "controls/shelllist.h"
#include "controls/shelltree.h"

ShellLink::ShellLink(ShellTree* tree, ShellCombo* combo, ShellList* list, QObject* parent)
    : QObject(parent), m_tree(tree), m_combo(combo), m_list(list) {
    if (tree)
        connect(tree, &ShellTree::placeSelected, this,
                [this, tree](const shell::Place& p) { follow(p, tree); });
    if (combo)
        connect(combo, &ShellCombo::placeChosen, this,
                [this, combo](const shell::Place& p) { follow(p, combo); });
    if (list)
        connect(list, &ShellList::placeChanged, this,
                [this, list](const shell::Place& p) { follow(p, list); });
    shell::Place start = shell::desktop();
    if (tree && tree->hasSelectedNode()) start = tree->selectedPlace();
    follow(start, tree);
}

void ShellLink::follow(const shell::Place& place, QObject* from) {
    // Showing a place can make a view signal its own change; this drops such nested calls, which
    // would otherwise bounce between the views.
    if (m_updating) return;
    m_updating = true;
    m_current = place;
    // Each view does nothing when asked for what it already shows.
    if (m_tree && from != m_tree) m_tree->showPlace(place);
    if (m_combo && from != m_combo) m_combo->showPlace(place);
    if (m_list && from != m_list) m_list->showPlace(place);
    // Lowered before the signal, so a listener may itself start another change.
    m_updating = false;
    emit currentChanged(place);
}
