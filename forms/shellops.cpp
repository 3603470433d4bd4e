#include "forms/shellops.h"

#include "controls/shellbindings.h"
#include "controls/shellcommands.h"
#include "forms/operations.h"
#include "forms/progress.h"

#include <QWidget>

namespace {

// A paste runs like the dialogs' operations: in the progress window of its
// kind, with the same figures and the same stop.
void pasteShown(bool cut, const ShellCommands::Paste& paste) {
    progress::runShown(cut ? progress::moveWindow() : progress::copyWindow(), dialogOptions(false),
                       paste);
}

} // namespace

ShellCommands* attachShellCommands(QWidget* window, ShellList* list,
                                   std::initializer_list<ShellTree*> trees) {
    auto* commands = new ShellCommands(window);
    commands->setPasteRunner(pasteShown);
    auto* bindings = new ShellBindings(commands);
    if (list) bindings->attach(list);
    for (ShellTree* tree : trees)
        bindings->attach(tree);
    return commands;
}
