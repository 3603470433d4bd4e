#pragma once
// The shell's commands (menus, rename in place, paste, Trash, properties) for
// a window's views.
#include <initializer_list>

class QWidget;
class ShellCommands;
class ShellList;
class ShellTree;

namespace forms {

// Owned by `window`; `list` may be null (the dialogs have only a tree).
ShellCommands* attachShellCommands(QWidget* window, ShellList* list,
                                   std::initializer_list<ShellTree*> trees);

} // namespace forms
