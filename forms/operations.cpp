#include "forms/operations.h"

FileOperations& fileOperations() {
    static FileOperations ops{
        [](const std::string& s, const std::string& d) { return fileops::copyFile(s, d); },
        [](const std::string& s, const std::string& d) { return fileops::moveFile(s, d); },
        [](const std::string& p) { return fileops::deleteFile(p); },
    };
    return ops;
}
