#pragma once
// How the views reach the items' commands: what each view's context menu
// holds, with an accelerator on every entry; the keys (Alt+Enter, Delete,
// Ctrl+C / Ctrl+X / Ctrl+V; Ctrl+Shift+N a new folder; Shift+Delete deletes
// for good after a question;
// Shift+F10 and the menu key open the selected item's menu) and the mouse (a
// right click on a tree leaves its selection). Keys run the same entries the
// menus hold. Every view is attached the same way; what a command does is
// ItemCommands'. Renaming in place (F2, a slow second click) is the views'
// own (controls/renaming).
#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;

namespace controls {

class ItemCommands;
class FileList;
class FolderTree;
struct ItemCommand;

using ItemCommandList = QList<ItemCommand>;
struct ItemCommand {
    ItemCommand(QString text, bool enabled = true, std::function<void()> run = {}, QIcon icon = {})
        : text(std::move(text)), enabled(enabled), run(std::move(run)), icon(std::move(icon)) {}
    QString text;
    bool enabled = true;
    std::function<void()> run;
    QIcon icon;
    // A submenu in place of `run`: its entries are handed to `fill` when the
    // menu opens, at once or again when they come (the menu then shows them).
    using Fill = std::function<void(const ItemCommandList& entries)>;
    std::function<void(const Fill& fill)> submenu;
};

class CommandBindings : public QObject {
    Q_OBJECT
public:
    // Belongs to the commands it reaches.
    explicit CommandBindings(ItemCommands* commands);

    // Menus, keys and the mouse of a view; the commands keep it up to date.
    void attach(FileList* list);
    void attach(FolderTree* tree);

    // What the menus hold: for a file of the list (or, for item -1, the
    // list's own folder), and for a node of a tree.
    ItemCommandList commandsFor(FileList* list, int item);
    ItemCommandList commandsFor(FolderTree* tree, const QModelIndex& node);
    static QStringList texts(const ItemCommandList& commands);
    // Runs the command with that text; false when there is none or it is off.
    static bool run(const ItemCommandList& commands, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popup(const ItemCommandList& commands, const QPoint& globalPos, QWidget* parent);
    FileList* listOf(QObject* watched) const;
    FolderTree* treeOf(QObject* watched) const;
    bool handleKey(QObject* watched, QKeyEvent* key);
    ItemCommandList trashCommands(FileList* list, int item);

    ItemCommands* m_commands;
    QList<QPointer<FileList>> m_lists;
    QList<QPointer<FolderTree>> m_trees;
};

} // namespace controls
