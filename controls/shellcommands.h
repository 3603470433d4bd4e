#pragma once
// The shell's commands on the views: context menus, rename in place, the
// clipboard, the Trash and the properties window. Whatever changes files
// goes through the file operation core.
#include "shell/places.h"
#include <QLineEdit>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QAbstractItemView;
class QKeyEvent;
class ShellList;
class ShellProperties;
class ShellTree;

struct ShellCommand {
    QString text;
    bool enabled = true;
    std::function<void()> run;
};
using ShellCommandList = QList<ShellCommand>;

class ShellCommands : public QObject {
    Q_OBJECT
public:
    explicit ShellCommands(QObject* parent = nullptr);
    ~ShellCommands() override;

    // Asked before something goes to the Trash; by default a question box.
    void setConfirm(std::function<bool(const QString& question)> confirm);

    // Menus, rename in place (F2, a slow second click), Alt+Enter for the
    // properties, Ctrl+C / Ctrl+X / Ctrl+V. A list and the tree beside it
    // also re-read each other after a paste or a delete.
    void attachList(ShellList* list);
    void attachTree(ShellTree* tree);

    // What the menus hold: for a file of the list (or, for item -1, the
    // list's own folder), and for a node of a tree.
    ShellCommandList commandsFor(ShellList* list, int item);
    ShellCommandList commandsFor(ShellTree* tree, const QModelIndex& node);
    static QStringList texts(const ShellCommandList& commands);
    // Runs the command with that text; false when there is none or it is off.
    static bool run(const ShellCommandList& commands, const QString& text);

    // The commands themselves. Failures throw std::runtime_error with the
    // text for the error box.
    void copyToClipboard(const QList<QByteArray>& paths, bool cut);
    static bool clipboardHasFiles();
    void pasteInto(const QByteArray& folder);
    // Asks, then moves to the Trash; false when the user said no.
    bool trash(const QByteArray& path, bool folder);
    void renameInList(ShellList* list, int item, const QString& newName);
    void renameInTree(ShellTree* tree, const QModelIndex& node, const QString& newName);
    ShellProperties* showProperties(const shell::Place& place, QWidget* parent);

    // Opens the in-place editor on an item; nothing for names that cannot
    // change. The editor, while it is open.
    void startRename(ShellList* list, int item);
    void startRename(ShellTree* tree, const QModelIndex& node);
    QLineEdit* renameEditor() const { return m_editor; }

    // Places whose name never changes and that are not deleted or cut:
    // the desktop, the computer, home, volume roots (and the desktop's and
    // home's folders wherever they appear).
    static bool isFixed(const shell::Place& place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SlowClick {
        QPointer<QAbstractItemView> view;
        QPersistentModelIndex index;
    };

    void pasteInto(const QByteArray& folder, ShellTree* from, const QPersistentModelIndex& node);
    void popup(const ShellCommandList& commands, const QPoint& globalPos, QWidget* parent);
    void afterChange(ShellTree* tree, const QModelIndex& node, bool removed);
    void rereadLists();
    ShellList* listOf(QObject* watched) const;
    ShellTree* treeOf(QObject* watched) const;
    bool handleKey(QObject* watched, QKeyEvent* key);
    void openEditor(QAbstractItemView* view, const QModelIndex& index, const QString& name,
                    bool folder, std::function<void(const QString&)> apply);
    void closeEditor();

    std::function<bool(const QString&)> m_confirm;
    QList<QPointer<ShellList>> m_lists;
    QList<QPointer<ShellTree>> m_trees;
    QPointer<QLineEdit> m_editor;
    SlowClick m_armed;
    QTimer m_slowClick;
};
