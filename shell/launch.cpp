// GLib's headers name a member `signals`, which Qt defines as a keyword:
// they come before any Qt header.
#include "shell/gobjects.h"

#include "shell/failures.h"
#include "shell/jobs.h"
#include "shell/launch.h"
#include "shell/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

template <typename T> using GRef = glib::Ref<T>;
using Error = glib::Error;

QString failed(const QByteArray& path, const QString& why) {
    QByteArray name = fileName(path);
    // fileName returns nothing for "/", so the path itself is quoted then.
    if (name.isEmpty()) name = path;
    return failureText(Failed::Open, decodeName(name), why);
}

// Why GIO found no application for the file; `none` when it is that
// nothing is registered for its type.
QString lookupReason(const GError* error, bool& none) {
    none = false;
    if (error && error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_NOT_FOUND:
            return reasonText(ENOENT);
        case G_IO_ERROR_PERMISSION_DENIED:
            return reasonText(EACCES);
        default:
            break;
        }
    }
    // Reached with no error, with an error of another domain and with any other G_IO_ERROR code:
    // what is not plainly an absent or forbidden file counts as a type without an application.
    none = true;
    return QStringLiteral("нет программы для файлов этого типа");
}

// Why the application did not start.
QString launchReason(const GError* error, const QString& app) {
    if (error && error->domain == G_SPAWN_ERROR) {
        switch (error->code) {
        case G_SPAWN_ERROR_ACCES:
        case G_SPAWN_ERROR_PERM:
            return QStringLiteral("нет прав на запуск программы «%1»").arg(app);
        default:
            break;
        }
    }
    // Also the text for a null error, which run passes when the desktop entry did not load and
    // nothing was launched.
    return QStringLiteral("программа «%1» не запустилась").arg(app);
}

// Starts `app` on the file made from the bytes.
LaunchOutcome launch(GAppInfo* app, const QByteArray& path) {
    // A GFile made from the bytes: GIO keeps them as they are.
    GRef<GFile> file(g_file_new_for_path(path.constData()));
    GRef<GAppLaunchContext> context(g_app_launch_context_new());
    // A list of one on the stack, with null next and prev. It only borrows the GFile, so `file`
    // has to outlive the launch call, and there is no list to free.
    GList files{file.get(), nullptr, nullptr};
    GError* raw = nullptr;
    if (g_app_info_launch(app, &files, context.get(), &raw)) return {};
    Error error(raw);
    return {failed(path, launchReason(error.get(), QString::fromUtf8(g_app_info_get_name(app))))};
}

} // namespace

LaunchOutcome openWithDefault(const QByteArray& path) {
    offUiThread("openWithDefault");
    GRef<GFile> file(g_file_new_for_path(path.constData()));
    GError* raw = nullptr;
    GRef<GAppInfo> app(g_file_query_default_handler(file.get(), nullptr, &raw));
    Error error(raw);
    if (!app) {
        LaunchOutcome out;
        // lookupReason sets out.noApplication while the message is built, so flag and text come
        // from the same look at the error.
        out.message = failed(path, lookupReason(error.get(), out.noApplication));
        return out;
    }
    return launch(app.get(), path);
}

LaunchOutcome openWith(const QByteArray& path, const QByteArray& appId) {
    offUiThread("openWith");
    GRef<GDesktopAppInfo> app(g_desktop_app_info_new(appId.constData()));
    // Without the entry there is no application name to show, so the message quotes the id.
    // noApplication stays false: it speaks only of the lookup by type.
    if (!app)
        return {failed(path,
                       QStringLiteral("программы «%1» больше нет").arg(QString::fromUtf8(appId)))};
    return launch(G_APP_INFO(app.get()), path);
}

namespace {

// The first bytes of a regular file, empty when it cannot be read.
QByteArray head(const QByteArray& path, qsizetype size) {
    // O_NONBLOCK keeps the open from waiting for a writer should the path have become a FIFO since
    // the stat in runnable.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    QByteArray out(size, Qt::Uninitialized);
    const ssize_t n = ::read(fd, out.data(), size_t(size));
    ::close(fd);
    // Cuts off the uninitialized tail: two bytes read into a buffer of four leave a size of 2, and
    // a failed read (-1) leaves 0.
    out.resize(n > 0 ? n : 0);
    return out;
}

bool trusted(const QByteArray& path) {
    GRef<GFile> file(g_file_new_for_path(path.constData()));
    GRef<GFileInfo> info(g_file_query_info(file.get(), "metadata::trusted", G_FILE_QUERY_INFO_NONE,
                                           nullptr, nullptr));
    // The string belongs to `info`, which must outlive its use. A failed query gives null and
    // counts as not trusted, as does any value but exactly "true".
    const char* mark =
        info ? g_file_info_get_attribute_string(info.get(), "metadata::trusted") : nullptr;
    return mark && qstrcmp(mark, "true") == 0;
}

} // namespace

Runnable runnable(const QByteArray& path) {
    offUiThread("runnable");
    struct stat st;
    // stat follows links, so a link to a program is judged by its target. Folders have to drop out
    // here, since their execute bit only means that they can be entered.
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const bool executable = ::access(path.constData(), X_OK) == 0;
    if (path.endsWith(".desktop")) {
        // The group header must stand within the first 4096 bytes. Without it the file is a
        // document even when executable, since this suffix never gets to the "#!" test below.
        if (!head(path, 4096).contains("[Desktop Entry]")) return {};
        GRef<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(path.constData()));
        if (!app) return {}; // a link or a folder's entry: a document
        return {Runnable::Launcher, executable || trusted(path)};
    }
    if (!executable) return {};
    const QByteArray first = head(path, 4);
    // The literal is split because "\x7fE" would be read as one longer hex escape. An executable
    // file that starts with neither mark, such as a text file with mode 755, is still a document.
    if (first.startsWith("#!") || first == "\x7f"
                                           "ELF")
        return {Runnable::Program, true};
    return {};
}

LaunchOutcome run(const QByteArray& path) {
    offUiThread("run");
    if (path.endsWith(".desktop")) {
        const Runnable r = runnable(path);
        if (r.kind != Runnable::Launcher || !r.allowed)
            return {failed(path, QStringLiteral("файл запуска не помечен как исполняемый"))};
        GRef<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(path.constData()));
        GRef<GAppLaunchContext> context(g_app_launch_context_new());
        GError* raw = nullptr;
        if (app && g_app_info_launch(G_APP_INFO(app.get()), nullptr, context.get(), &raw))
            return {};
        // When the entry did not load, the launch was not tried and `raw` is still null;
        // launchReason then gives its general text.
        Error error(raw);
        return {failed(path, launchReason(error.get(), decodeName(fileName(path))))};
    }
    // The program itself, by its own bytes, in its own folder.
    QByteArray folder = parentPath(path);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    GError* raw = nullptr;
    // An empty folder becomes null, which leaves the child in this process's working directory.
    // G_SPAWN_DEFAULT does not search PATH, and GLib reaps the child itself, so no pid is asked
    // for.
    if (g_spawn_async(folder.isEmpty() ? nullptr : folder.constData(), argv, nullptr,
                      G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &raw))
        return {};
    Error error(raw);
    return {failed(path, launchReason(error.get(), decodeName(fileName(path))))};
}

} // namespace shell
