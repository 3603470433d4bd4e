#pragma once
#include <QIcon>
#include <QString>

namespace shell {

// Icons from the installed theme, cached per MIME type. The type is matched
// on the name only; content is never read while listing.
class Icons {
public:
    enum Standard { Folder, OpenFolder, Desktop, Computer, Home, Drive };
    static QIcon standard(Standard which);
    // Icon of a non-folder entry by its (decoded) name; broken links get a
    // link-ish icon.
    static QIcon forFile(const QString& display, bool brokenLink = false);
    // MIME description in the user's language ("Тип" column), by name.
    static QString typeName(const QString& display);
};

} // namespace shell
