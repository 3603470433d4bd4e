#pragma once
// What the items' commands (those of the context menus) do: the clipboard,
// paste, the Trash, opening, ejecting and the properties, and which views
// re-read after them. Whatever changes files goes through the file
// operation core; no window is raised here but the question before the Trash
// and the properties window. How the menus, keys and the mouse reach these
// is CommandBindings'.
#include "shell/places.h"
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
namespace fileops {
struct Options;
}
namespace shell {
struct ClipboardFiles;
struct PasteOutcome;
struct TrashItem;
} // namespace shell

namespace controls {

class FileList;
struct FileDrop;
class PropertiesBox;
class FolderTree;

class ItemCommands : public QObject {
    Q_OBJECT
public:
    explicit ItemCommands(QObject* parent = nullptr);

    // Asked before something goes to the Trash; by default a question box.
    void setConfirm(std::function<bool(const QString& question)> confirm);

    // How the commands' file operations run: a paste's copies or moves, and
    // the move to the Trash or the removal for good. The runner calls `op`
    // with the options it is given and says whether `op` ended (false: the
    // user stopped it and it was left to end by itself, its outcome never to
    // be read); `where` is the folder it works in. By default as a job of
    // that folder's disk, waited for under the busy pointer.
    enum class Work { Copy, Move, Remove };
    using Op = std::function<void(const fileops::Options&)>;
    using Runner = std::function<bool(Work work, const QByteArray& where, const Op& op)>;
    void setRunner(Runner run);

    // The views that a paste or a delete keeps up to date: a list and the
    // tree beside it re-read each other.
    void keepInStep(FileList* list);
    void keepInStep(FolderTree* tree);

    // Failures throw std::runtime_error with the text for the error box.
    // Opens a file as controls::openFile does; `parent` is the view it is in.
    static void openFile(const QByteArray& path, QWidget* parent);
    // Selects the node, so that the views linked to the tree follow, and opens it.
    static void openFolder(FolderTree* tree, const QModelIndex& node);
    // Unmounts a volume, ejecting it where it can; a failure comes later.
    void eject(const QByteArray& volume);
    static void copyToClipboard(const QList<QByteArray>& paths, bool cut);
    static bool clipboardHasFiles();
    // The clipboard's files into `folder`; every tree re-reads its branch of
    // the folder (`tree` the node the paste came from) and every list its folder.
    void pasteInto(const QByteArray& folder, FolderTree* tree = nullptr,
                   const QPersistentModelIndex& node = {});
    // Dropped files copied or moved into their folder as a paste puts them,
    // and the views re-read the same way (`tree` the node dropped on); the
    // view they were dragged from too, wherever it is.
    void dropInto(const controls::FileDrop& drop, FolderTree* tree = nullptr,
                  const QPersistentModelIndex& node = {});
    // Asks, then moves to the Trash, or with `forGood` removes for good;
    // false when the user said no.
    bool trash(const QByteArray& path, bool folder, bool forGood = false);
    // The same, then the list reads its folder again.
    void trashFile(FileList* list, const QByteArray& path, bool forGood = false);
    // The same, then the folder's node goes and the lists read again.
    void trashFolder(FolderTree* tree, const QPersistentModelIndex& node, const QByteArray& path,
                     bool forGood = false);
    // Makes "Новая папка" in `folder` as a job, then selects it in `tree`
    // (by default the first kept in step) and opens its name for editing;
    // a refusal comes later, to the error box.
    void newFolder(const QByteArray& folder, FolderTree* tree = nullptr);
    // The Trash's items: put back where they came from (numbered where the
    // name is taken), removed for good after a question, or every one of
    // them after a question that counts them ("Очистить корзину").
    void restore(const shell::TrashItem& item);
    void removeForGood(const shell::TrashItem& item);
    void emptyTrash();
    static PropertiesBox* showProperties(const shell::Place& place, QWidget* parent);

private:
    // The paste behind both: through the file operation core, then every
    // tree re-reads the folder's branch (and after a move the branches the
    // items left), every list its folder; `source` is a view of another
    // window that the items came from.
    shell::PasteOutcome put(const shell::ClipboardFiles& files, const QByteArray& folder,
                            FolderTree* from, const QPersistentModelIndex& node,
                            QObject* source = nullptr);
    void rereadLists();

    bool run(Work work, const QByteArray& where, const Op& op);

    std::function<bool(const QString&)> m_confirm;
    Runner m_run;
    QList<QPointer<FileList>> m_lists;
    QList<QPointer<FolderTree>> m_trees;
};

} // namespace controls
