#pragma once
// The table of file types the listing's rows point into: each MIME type once,
// with its description and icon made when first asked for. Rows hold a
// 16-bit index instead of the type itself. UI thread only, like the icons.
#include <QIcon>
#include <QString>

namespace shell {

using TypeIndex = quint16;

class Types {
public:
    static constexpr TypeIndex Unknown = 0;    // not looked at yet
    static constexpr TypeIndex BrokenLink = 1; // a link whose target is missing

    // The type a name gives (MIME globs on the name only; content is never
    // read while listing).
    static TypeIndex byName(const QString& display);
    // The type of a MIME name ("image/png"), for types found another way.
    static TypeIndex byMime(const QString& mimeName);

    static QString mimeName(TypeIndex type);
    // Description in the user's language, for the "Тип" column.
    static QString comment(TypeIndex type);
    static QIcon icon(TypeIndex type);
};

} // namespace shell
