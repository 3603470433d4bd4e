#pragma once
// The applications GIO knows: those for a file's type ("Открыть с помощью"),
// all of them (the chooser), and the default for a type. Reading the file
// and the desktop entries waits on disks: off the UI thread.
#include <QByteArray>
#include <QList>
#include <QString>

namespace shell {

struct App {
    QByteArray id; // its desktop entry's id: "org.example.Editor.desktop"
    QString name;
    QString icon; // a theme icon's name or an icon file's path; empty for none
    bool operator==(const App&) const = default;
};
using Apps = QList<App>;

struct AppsForFile {
    QString contentType; // from the name, and where that says nothing, the first bytes
    Apps apps;           // those GIO knows for the type, the default first
};
AppsForFile appsForFile(const QByteArray& path);

// Every application the desktop shows in its menus, in name order.
Apps allApps();

// Makes the application the default for files of `contentType`; the reason
// when it cannot be, else empty.
QString setDefaultApp(const QByteArray& appId, const QString& contentType);

} // namespace shell
