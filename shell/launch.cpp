// GLib's headers name a member `signals`, which Qt defines as a keyword:
// they come before any Qt header.
#include <gio/gio.h>

#include "shell/jobs.h"
#include "shell/launch.h"
#include "shell/paths.h"
#include "shell/reasons.h"

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace shell {

namespace {

template <typename T> struct GUnref {
    void operator()(T* p) const { g_object_unref(p); }
};
template <typename T> using GRef = std::unique_ptr<T, GUnref<T>>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

QString failed(const QByteArray& path, const QString& why) {
    QByteArray name = fileName(path);
    if (name.isEmpty()) name = path;
    return QStringLiteral("Не удалось открыть «%1»: %2").arg(decodeName(name), why);
}

// Why GIO found no application for the file.
QString lookupReason(const GError* error) {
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
    return QStringLiteral("программа «%1» не запустилась").arg(app);
}

} // namespace

LaunchOutcome openWithDefault(const QByteArray& path) {
    offUiThread("openWithDefault");
    // A GFile made from the bytes: GIO keeps them as they are.
    GRef<GFile> file(g_file_new_for_path(path.constData()));
    GError* raw = nullptr;
    GRef<GAppInfo> app(g_file_query_default_handler(file.get(), nullptr, &raw));
    Error error(raw);
    if (!app) return {failed(path, lookupReason(error.get()))};

    GRef<GAppLaunchContext> context(g_app_launch_context_new());
    GList files{file.get(), nullptr, nullptr};
    raw = nullptr;
    if (!g_app_info_launch(app.get(), &files, context.get(), &raw)) {
        error.reset(raw);
        return {failed(
            path, launchReason(error.get(), QString::fromUtf8(g_app_info_get_name(app.get()))))};
    }
    return {};
}

void openSoon(const QByteArray& path, QObject* context) {
    runJob(
        path, context, [path] { return openWithDefault(path).message; },
        [](const QString& failure) {
            if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        });
}

} // namespace shell
