#include "forms/shellops.h"

#include "controls/shellcommands.h"
#include "fileops/fileops.h"

namespace {

shell::OpResult wrap(const fileops::Result& r) {
    return {r.error, {}};
}

} // namespace

ShellCommands* attachShellCommands(QWidget* window, ShellList* list,
                                   std::initializer_list<ShellTree*> trees) {
    auto* commands = new ShellCommands(window);
    commands->setOperations({[](const std::string& source, const std::string& dest) {
                                 return wrap(fileops::copy(source, dest));
                             },
                             [](const std::string& source, const std::string& dest) {
                                 return wrap(fileops::move(source, dest));
                             }});
    if (list) commands->attachList(list);
    for (ShellTree* tree : trees)
        commands->attachTree(tree);
    return commands;
}
