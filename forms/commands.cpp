#include "forms/commands.h"

#include "controls/commandbindings.h"
#include "controls/itemcommands.h"
#include "forms/operations.h"
#include "forms/progress.h"

#include <QWidget>

namespace forms {

using namespace controls;

namespace {

// The items' commands run like the dialogs' operations: in the progress
// window of their kind, above the window they were asked for in, with the
// same figures and the same stop.
bool runShown(QWidget* window, ItemCommands::Work work, const QByteArray& where,
              const ItemCommands::Op& op) {
    using Work = ItemCommands::Work;
    const progress::Window shown = work == Work::Copy   ? progress::copyWindow()
                                   : work == Work::Move ? progress::moveWindow()
                                                        : progress::deleteWindow();
    return progress::runShown(shown, window, where, dialogOptions(), op) != progress::End::Left;
}

} // namespace

ItemCommands* attachItemCommands(QWidget* window, FileList* list,
                                 std::initializer_list<FolderTree*> trees) {
    auto* commands = new ItemCommands(window);
    commands->setRunner(
        [window](ItemCommands::Work work, const QByteArray& where, const ItemCommands::Op& op) {
            return runShown(window, work, where, op);
        });
    auto* bindings = new CommandBindings(commands);
    if (list) bindings->attach(list);
    for (FolderTree* tree : trees)
        bindings->attach(tree);
    return commands;
}

} // namespace forms
