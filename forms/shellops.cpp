#include "forms/shellops.h"

#include "controls/shellbindings.h"
#include "controls/shellcommands.h"
#include "forms/operations.h"
#include "forms/progress.h"

#include <QWidget>

namespace forms {

namespace {

// The shell's commands run like the dialogs' operations: in the progress
// window of their kind, above the window they were asked for in, with the
// same figures and the same stop.
bool runShown(QWidget* window, ShellCommands::Work work, const QByteArray& where,
              const ShellCommands::Op& op) {
    using Work = ShellCommands::Work;
    const progress::Window shown = work == Work::Copy   ? progress::copyWindow()
                                   : work == Work::Move ? progress::moveWindow()
                                                        : progress::deleteWindow();
    return progress::runShown(shown, window, where, dialogOptions(), op) != progress::End::Left;
}

} // namespace

ShellCommands* attachShellCommands(QWidget* window, ShellList* list,
                                   std::initializer_list<ShellTree*> trees) {
    auto* commands = new ShellCommands(window);
    commands->setRunner(
        [window](ShellCommands::Work work, const QByteArray& where, const ShellCommands::Op& op) {
            return runShown(window, work, where, op);
        });
    auto* bindings = new ShellBindings(commands);
    if (list) bindings->attach(list);
    for (ShellTree* tree : trees)
        bindings->attach(tree);
    return commands;
}

} // namespace forms
