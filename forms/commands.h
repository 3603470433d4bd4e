#pragma once
// The shell's commands (menus, rename in place, paste, Trash, properties) for
// a window's views.
#include <initializer_list>

class QWidget;
class ItemCommands;
class FileList;
class FolderTree;

namespace forms {

// Owned by `window`; `list` may be null (the dialogs have only a tree).
ItemCommands* attachItemCommands(QWidget* window, FileList* list,
                                   std::initializer_list<FolderTree*> trees);

} // namespace forms
