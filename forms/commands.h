#pragma once
// The items' commands (menus, rename in place, paste, Trash, properties) for
// a window's views.
#include <initializer_list>

class QWidget;

namespace controls {
class ItemCommands;
class FileList;
class FolderTree;
} // namespace controls

namespace forms {

// Owned by `window`; `list` may be null (the dialogs have only a tree).
controls::ItemCommands* attachItemCommands(QWidget* window, controls::FileList* list,
                                           std::initializer_list<controls::FolderTree*> trees);

} // namespace forms
