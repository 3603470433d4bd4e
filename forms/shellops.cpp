#include "forms/shellops.h"

#include "controls/shellcommands.h"

ShellCommands* attachShellCommands(QWidget* window, ShellList* list,
                                   std::initializer_list<ShellTree*> trees) {
    auto* commands = new ShellCommands(window);
    if (list) commands->attachList(list);
    for (ShellTree* tree : trees)
        commands->attachTree(tree);
    return commands;
}
