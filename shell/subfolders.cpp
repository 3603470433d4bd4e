#include "shell/subfolders.h"
#include "shell/jobs.h"

#include "fileops/entries.h"

#include <sys/stat.h>

namespace shell {

bool hasSubfolder(const QByteArray& path) {
    offUiThread("hasSubfolder");
    fileops::FolderEntries entries(AT_FDCWD, path.constData());
    while (const dirent* e = entries.next()) {
        if (e->d_type == DT_DIR) return true;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // A link to a folder lists as one; the type alone does not say.
            struct stat st;
            if (::fstatat(entries.fd(), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) return true;
        }
    }
    return false;
}

void SubfolderProbe::ask(const QByteArray& path) {
    runJob(
        path, this, [path] { return hasSubfolder(path); },
        [this, path](bool has) { emit answered(path, has); });
}

} // namespace shell
