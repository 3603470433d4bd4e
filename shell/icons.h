#pragma once
#include <QIcon>
#include <QString>
#include <QStringList>

namespace shell {

// Icons from the installed theme. File types and their icons are in the
// table of types (shell/types.h); these are the same by name.
class Icons {
public:
    enum Standard { Folder, OpenFolder, Desktop, Computer, Home, Drive, Trash };
    static QIcon standard(Standard which);
    // Icon of a non-folder entry by its (decoded) name; broken links get a
    // link-ish icon.
    static QIcon forFile(const QString& display, bool brokenLink = false);
    // MIME description in the user's language ("Тип" column), by name.
    static QString typeName(const QString& display);
    // The first of `names` the theme has, else a plain page of our own.
    static QIcon fromTheme(const QStringList& names);
};

} // namespace shell
