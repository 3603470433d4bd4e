#include "shell/naming.h"
#include "shell/paths.h"

#include <sys/stat.h>

namespace shell {

namespace {

bool taken(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// " (k)" at the end of a base: k, or 0 when there is none.
int trailingNumber(QByteArrayView base, qsizetype* at) {
    if (!base.endsWith(')')) return 0;
    const qsizetype open = base.lastIndexOf(" (");
    if (open < 1) return 0;
    const QByteArrayView digits = base.sliced(open + 2, base.size() - open - 3);
    if (digits.isEmpty() || digits.size() > 6 || digits.startsWith('0')) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    *at = open;
    return digits.toByteArray().toInt();
}

// Cuts a UTF-8 (or any) name to at most `max` bytes without splitting a
// multi-byte character.
QByteArrayView shorten(QByteArrayView s, qsizetype max) {
    if (s.size() <= max) return s;
    qsizetype n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.first(n);
}

} // namespace

qsizetype extensionStart(QByteArrayView name) {
    qsizetype lead = 0;
    while (lead < name.size() && name[lead] == '.')
        ++lead;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < lead || dot == name.size() - 1) return name.size();
    // "archive.tar.gz": the number goes before ".tar".
    const qsizetype before = name.first(dot).lastIndexOf('.');
    if (before > lead &&
        name.sliced(before, dot - before).compare(".tar", Qt::CaseInsensitive) == 0)
        return before;
    return dot;
}

QByteArray numberedName(QByteArrayView name, int n, bool folder, qsizetype max) {
    const qsizetype ext = folder ? name.size() : extensionStart(name);
    QByteArrayView base = name.first(ext);
    QByteArrayView suffix = name.sliced(ext);
    if (suffix.size() > max / 2) suffix = {}; // an "extension" that leaves no room is a name
    if (suffix.isEmpty()) base = name;
    qsizetype at = 0;
    if (n < 2) {
        if (name.size() <= max) return name.toByteArray();
        return shorten(base, max - suffix.size()).toByteArray() + suffix.toByteArray();
    }
    if (const int k = trailingNumber(base, &at); k >= 2) {
        base = base.first(at);
        n += k - 1; // "a (2)" goes on as "a (3)"
    }
    const QByteArray number = " (" + QByteArray::number(n) + ")";
    const qsizetype room = max - number.size() - suffix.size();
    QByteArray out = shorten(base, qMax<qsizetype>(room, 1)).toByteArray();
    out += number;
    out += suffix;
    return out;
}

QByteArray freeName(const QByteArray& folder, const QByteArray& name, bool isFolder) {
    if (!taken(joinPath(folder, name))) return name;
    for (int n = 2; n < 10000; ++n) {
        const QByteArray candidate = numberedName(name, n, isFolder);
        if (!taken(joinPath(folder, candidate))) return candidate;
    }
    return {};
}

} // namespace shell
