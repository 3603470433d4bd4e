/*
 * Keeps one process-wide table of MIME types and hands out indexes into it. Lookups by file name
 * or MIME name both end in Table::add, which reuses the index of a type already seen; the
 * description and icon are worked out on first request and kept in the entry. Entries are never
 * removed, so an index stays valid.
 */
#include "shell/types.h"
#include "shell/icons.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>

#include <vector>

namespace shell {

namespace {

struct Type {
    QMimeType mime;
    QString comment; // made when first asked for
    QIcon icon;      // made when first asked for
    // Separate flags, so that an empty comment or a null icon is also looked up just once.
    bool described = false;
    bool drawn = false;
};

// A few hundred types at most: the table only grows, by types seen.
struct Table {
    QMimeDatabase db;
    std::vector<Type> types;
    QHash<QString, TypeIndex> byMime;

    Table() {
        // These two slots are reached by their fixed indexes and are not in byMime: inode/symlink
        // asked for by name gets an entry of its own.
        types.resize(2); // Unknown, BrokenLink
        types[Types::BrokenLink].mime = db.mimeTypeForName(QStringLiteral("inode/symlink"));
    }

    TypeIndex add(const QMimeType& mime) {
        auto it = byMime.constFind(mime.name());
        if (it != byMime.constEnd()) return *it;
        // Index 65535 is the last that fits TypeIndex; with 65536 entries held, a new type would
        // wrap round to 0.
        if (types.size() > 0xffff) return Types::Unknown; // more types than exist
        const auto index = TypeIndex(types.size());
        types.push_back(Type{mime, {}, {}, false, false});
        byMime.insert(mime.name(), index);
        return index;
    }

    // An index outside the table reads the Unknown entry. The reference lasts only until the next
    // add, which may move the vector's storage.
    Type& at(TypeIndex index) { return types[index < types.size() ? index : Types::Unknown]; }
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

TypeIndex Types::byName(const QString& display) {
    Table& t = table();
    return t.add(t.db.mimeTypeForFile(display, QMimeDatabase::MatchExtension));
}

TypeIndex Types::byMime(const QString& mimeName) {
    Table& t = table();
    const QMimeType mime = t.db.mimeTypeForName(mimeName);
    return mime.isValid() ? t.add(mime) : Unknown;
}

QString Types::mimeName(TypeIndex type) {
    return table().at(type).mime.name();
}

QString Types::comment(TypeIndex type) {
    Type& t = table().at(type);
    if (!t.described) {
        t.comment = t.mime.comment();
        t.described = true;
    }
    return t.comment;
}

QIcon Types::icon(TypeIndex type) {
    Type& t = table().at(type);
    if (!t.drawn) {
        // Ordered from the most specific name to the most general, with the link emblem ahead of
        // the generic fallbacks.
        QStringList names{t.mime.iconName(), t.mime.genericIconName()};
        if (type == BrokenLink) names << QStringLiteral("emblem-symbolic-link");
        names << QStringLiteral("text-x-generic") << QStringLiteral("unknown");
        t.icon = Icons::fromTheme(names);
        t.drawn = true;
    }
    return t.icon;
}

} // namespace shell
