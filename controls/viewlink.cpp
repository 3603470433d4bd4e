/*
 * Passes a folder change in one view on to the others and keeps the back and forward stacks. A
 * view's signal enters follow() with that view as sender; follow() records the step, sets
 * m_current and moves the remaining views, while m_updating stops any signal they send meanwhile.
 * goBack() and goForward() shift places between the stacks themselves and go through travel(),
 * whose m_travelling flag keeps follow() from recording the move again.
 */
#include "controls/viewlink.h"
#include "controls/filelist.h"
#include "controls/foldercombo.h"
#include "controls/foldertree.h"

#include <QShortcut>
#include <QWidget>

namespace controls {

namespace {
// Enough for any walk through folders; the oldest go first.
constexpr qsizetype HistoryDepth = 100;
} // namespace

ViewLink::ViewLink(FolderTree* tree, FolderCombo* combo, FileList* list, QObject* parent)
    : QObject(parent), m_tree(tree), m_combo(combo), m_list(list) {
    if (tree)
        connect(tree, &FolderTree::placeSelected, this,
                [this, tree](const shell::Place& p) { follow(p, tree); });
    if (combo)
        connect(combo, &FolderCombo::placeChosen, this,
                [this, combo](const shell::Place& p) { follow(p, combo); });
    if (list)
        connect(list, &FileList::placeChanged, this,
                [this, list](const shell::Place& p) { follow(p, list); });
    shell::Place start = shell::desktop();
    if (tree && tree->hasSelectedNode()) start = tree->selectedPlace();
    m_travelling = true; // where it starts is no step of the history
    follow(start, tree);
    m_travelling = false;
}

void ViewLink::follow(const shell::Place& place, QObject* from) {
    if (m_updating) return;
    m_updating = true;
    // Showing the current folder again adds no step and keeps the forward places; a different one
    // discards them.
    if (!m_travelling && !shell::samePlace(place, m_current)) {
        m_back.append(m_current);
        if (m_back.size() > HistoryDepth) m_back.removeFirst();
        m_forward.clear();
    }
    m_current = place;
    // Each view does nothing when asked for what it already shows.
    if (m_tree && from != m_tree) m_tree->showPlace(place);
    if (m_combo && from != m_combo) m_combo->showPlace(place);
    if (m_list && from != m_list) m_list->showPlace(place);
    m_updating = false;
    // Sent after m_updating is cleared, or a move that a receiver starts from here would be
    // dropped.
    emit currentChanged(place);
}

void ViewLink::travel(const shell::Place& place) {
    m_travelling = true;
    follow(place, nullptr);
    m_travelling = false;
}

void ViewLink::goUp() {
    const shell::Places chain = shell::chainFor(m_current);
    // Not a travel: going up is a step of its own, which goBack() can undo.
    if (chain.size() >= 2) follow(chain[chain.size() - 2], nullptr);
}

void ViewLink::goBack() {
    if (m_back.isEmpty()) return;
    // Saved first, since follow() overwrites m_current. With back [A, B] and C shown, this leaves
    // back [A], forward [C] and B shown.
    m_forward.append(m_current);
    travel(m_back.takeLast());
}

void ViewLink::goForward() {
    if (m_forward.isEmpty()) return;
    m_back.append(m_current);
    travel(m_forward.takeLast());
}

void ViewLink::bindKeys(QWidget* window) {
    const std::pair<QKeyCombination, void (ViewLink::*)()> keys[] = {
        {Qt::AltModifier | Qt::Key_Up, &ViewLink::goUp},
        {Qt::AltModifier | Qt::Key_Left, &ViewLink::goBack},
        {Qt::AltModifier | Qt::Key_Right, &ViewLink::goForward},
    };
    for (const auto& [key, go] : keys)
        connect(new QShortcut(QKeySequence(key), window), &QShortcut::activated, this, go);
}

} // namespace controls
