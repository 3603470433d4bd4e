#pragma once
// The file operations the dialogs run. They are the file operation core's;
// tests put slow or failing stand-ins here to watch a dialog mid-operation.
#include "fileops/fileops.h"

#include <functional>
#include <string>

struct FileOperations {
    std::function<fileops::Result(const std::string&, const std::string&)> copy;
    std::function<fileops::Result(const std::string&, const std::string&)> move;
    std::function<fileops::Result(const std::string&)> remove;
};

// The operations in use; the core's unless a test has replaced them.
FileOperations& fileOperations();
