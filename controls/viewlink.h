#pragma once
// Keeps the tree, the selector and the list on one current folder, and
// remembers the folders shown for going back and forward.
#include "shell/places.h"
#include <QObject>
#include <QPointer>

class QWidget;

namespace controls {

class FolderTree;
class FolderCombo;
class FileList;

class ViewLink : public QObject {
    Q_OBJECT
public:
    // Any of the views may be null. The views are moved to the tree's folder.
    ViewLink(FolderTree* tree, FolderCombo* combo, FileList* list, QObject* parent = nullptr);

    shell::Place current() const { return m_current; }

    // The folder above (nothing at the desktop), and back and forward
    // through the folders shown (nothing at either end).
    void goUp();
    void goBack();
    void goForward();
    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }

    // Alt+Up, Alt+Left and Alt+Right anywhere in `window` run the three above.
    void bindKeys(QWidget* window);

signals:
    void currentChanged(const shell::Place& place);

private:
    // A view moved to `place`; bring the others along, but not the one that
    // moved and not while the link is already passing an update on.
    void follow(const shell::Place& place, QObject* from);
    // All views to `place`, the history left as it is.
    void travel(const shell::Place& place);

    QPointer<FolderTree> m_tree;
    QPointer<FolderCombo> m_combo;
    QPointer<FileList> m_list;
    shell::Place m_current;
    bool m_updating = false;
    bool m_travelling = false;
    shell::Places m_back;    // the latest last
    shell::Places m_forward; // the nearest last
};

} // namespace controls
