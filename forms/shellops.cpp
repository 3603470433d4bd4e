#include "forms/shellops.h"

#include "controls/shellbindings.h"
#include "controls/shellcommands.h"

#include <QWidget>

ShellCommands* attachShellCommands(QWidget* window, ShellList* list,
                                   std::initializer_list<ShellTree*> trees) {
    auto* commands = new ShellCommands(window);
    auto* bindings = new ShellBindings(commands);
    if (list) bindings->attach(list);
    for (ShellTree* tree : trees)
        bindings->attach(tree);
    return commands;
}
