#include "forms/shellops.h"

#include "controls/shellbindings.h"
#include "controls/shellcommands.h"
#include "forms/operations.h"
#include "forms/progress.h"

#include <QWidget>

namespace {

// A paste runs like the dialogs' operations: in the progress window of its
// kind, above the window it was asked for in, with the same figures and the
// same stop.
void pasteShown(QWidget* window, bool cut, const ShellCommands::Paste& paste) {
    progress::runShown(cut ? progress::moveWindow() : progress::copyWindow(), window,
                       dialogOptions(false), paste);
}

} // namespace

ShellCommands* attachShellCommands(QWidget* window, ShellList* list,
                                   std::initializer_list<ShellTree*> trees) {
    auto* commands = new ShellCommands(window);
    commands->setPasteRunner(
        [window](bool cut, const ShellCommands::Paste& paste) { pasteShown(window, cut, paste); });
    auto* bindings = new ShellBindings(commands);
    if (list) bindings->attach(list);
    for (ShellTree* tree : trees)
        bindings->attach(tree);
    return commands;
}
