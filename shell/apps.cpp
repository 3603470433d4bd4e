// GLib's headers come before any Qt header (they name a member `signals`).
#include "shell/gobjects.h"

#include "shell/apps.h"
#include "shell/jobs.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace shell {

namespace {

// Copies what GIO knows about one application into an App. An entry without an id or icon leaves
// that field empty, so a caller that relies on the id has to test it first.
App appOf(GAppInfo* info) {
    App app;
    if (const char* id = g_app_info_get_id(info)) app.id = id;
    app.name = QString::fromUtf8(g_app_info_get_name(info));
    if (GIcon* icon = g_app_info_get_icon(info)) {
        if (G_IS_THEMED_ICON(icon)) {
            // GIO lists a themed icon's names in order of preference; the first alone is kept.
            const char* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
            if (names && names[0]) app.icon = QString::fromUtf8(names[0]);
        } else if (G_IS_FILE_ICON(icon)) {
            // GIO returns this path as a new allocation, so it needs an owner here. It is null for
            // a file with no local path, and the icon then stays empty.
            glib::Text path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
            if (path) app.icon = QString::fromUtf8(path.get());
        }
    }
    return app;
}

} // namespace

AppsForFile appsForFile(const QByteArray& path) {
    offUiThread("appsForFile");
    AppsForFile out;
    glib::Ref<GFile> file(g_file_new_for_path(path.constData()));
    glib::Ref<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    // The string belongs to info, which must therefore outlive the last use of type.
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (!type) return out;
    out.contentType = QString::fromUtf8(type);
    glib::Ref<GAppInfo> fallback(g_app_info_get_default_for_type(type, FALSE));
    if (fallback) out.apps.append(appOf(fallback.get()));
    const glib::ObjectList all(g_app_info_get_all_for_type(type));
    // The full list may name the default again, so an id already taken is skipped: default B with
    // the list A, B, C gives B, A, C. Entries without an id are left out.
    for (GList* l = all.list; l; l = l->next) {
        const App app = appOf(G_APP_INFO(l->data));
        if (!app.id.isEmpty() && std::none_of(out.apps.begin(), out.apps.end(),
                                              [&](const App& a) { return a.id == app.id; }))
            out.apps.append(app);
    }
    return out;
}

Apps allApps() {
    offUiThread("allApps");
    Apps out;
    const glib::ObjectList all(g_app_info_get_all());
    for (GList* l = all.list; l; l = l->next)
        if (g_app_info_should_show(G_APP_INFO(l->data))) out.append(appOf(G_APP_INFO(l->data)));
    QCollator order{QLocale(QLocale::Russian, QLocale::Russia)};
    order.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps applications whose names compare equal in the order GIO gave them.
    std::stable_sort(out.begin(), out.end(),
                     [&](const App& a, const App& b) { return order.compare(a.name, b.name) < 0; });
    return out;
}

QString setDefaultApp(const QByteArray& appId, const QString& contentType) {
    offUiThread("setDefaultApp");
    // Null when no desktop entry has this id any more, as after an uninstall.
    glib::Ref<GDesktopAppInfo> app(g_desktop_app_info_new(appId.constData()));
    if (!app) return QStringLiteral("программы «%1» больше нет").arg(QString::fromUtf8(appId));
    // GLib requires the error pointer to be null before the call.
    GError* raw = nullptr;
    if (g_app_info_set_as_default_for_type(G_APP_INFO(app.get()), contentType.toUtf8().constData(),
                                           &raw))
        return {};
    const glib::Error error(raw);
    return QString::fromUtf8(error ? error->message : "");
}

} // namespace shell
