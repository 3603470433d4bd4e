#include "shell/subfolders.h"
#include "shell/jobs.h"
#include "shell/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

bool hasSubfolder(const QByteArray& path) {
    offUiThread("hasSubfolder");
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const char* n = e->d_name;
        if (isDotEntry(n)) continue;
        if (e->d_type == DT_DIR) {
            found = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // A link to a folder lists as one; the type alone does not say.
            struct stat st;
            found = ::fstatat(::dirfd(dir), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
    }
    ::closedir(dir);
    return found;
}

void SubfolderProbe::ask(const QByteArray& path) {
    runJob(
        path, this, [path] { return hasSubfolder(path); },
        [this, path](bool has) { emit answered(path, has); });
}

} // namespace shell
