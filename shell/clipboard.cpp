/*
 * Turns lists of file paths into clipboard data and back. encodeFiles() writes the same files in
 * several formats at once, so that the receiving program can take the one it knows. Reading goes
 * through decodeUriFiles(), which tries the Gnome format and then the URI list; decodeFiles() adds
 * plain text as a last resort. Both directions share the percent-encoding of escapePath() and
 * unescapePath(), which work on bytes and never assume that a name is valid UTF-8.
 */
#include "shell/clipboard.h"

#include "shell/paths.h"

#include <QMimeData>

namespace shell {

namespace {

const char kUriList[] = "text/uri-list";
const char kGnome[] = "x-special/gnome-copied-files";
const char kKdeCut[] = "application/x-kde-cutselection";
const char kText[] = "text/plain";

// Splits at line feeds, drops one carriage return before each and leaves out empty lines:
// "a\r\n\r\nb" gives "a" and "b". The views point into the caller's bytes, so no line is copied.
QList<QByteArrayView> lines(QByteArrayView text) {
    QList<QByteArrayView> out;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) out.append(line);
        start = end + 1;
    }
    return out;
}

// The digit's value from 0 to 15, or -1 for a character that is no hex digit, by which
// unescapePath() tells a real escape from a stray percent sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Entries that uriToPath() rejects are dropped silently, so a list of web addresses gives an empty
// result and the caller goes on to its next format.
QList<QByteArray> pathsOfUris(const QList<QByteArrayView>& uris) {
    QList<QByteArray> out;
    for (QByteArrayView uri : uris) {
        if (uri.startsWith('#')) continue; // comment lines of a URI list
        if (auto path = uriToPath(uri.trimmed())) out.append(*path);
    }
    return out;
}

} // namespace

QByteArray escapePath(QByteArrayView path) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size());
    for (char ch : path) {
        // Where char is signed, bytes from 0x80 up are negative and the shift below would index
        // before the table. As unsigned, 0xD0 gives 13 and 0, thus "%D0".
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
        if (keep) {
            out.append(ch);
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    return out;
}

QByteArray unescapePath(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text. An incomplete or malformed escape is kept as it
        // stands: "100%" and "%zz" come back unchanged, while "%20" becomes a space.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

QByteArray pathToUri(QByteArrayView path) {
    return "file://" + escapePath(path);
}

std::optional<QByteArray> uriToPath(QByteArrayView uri) {
    QByteArrayView rest;
    if (uri.startsWith("file:///"))
        rest = uri.sliced(7);
    else if (uri.startsWith("file://localhost/"))
        rest = uri.sliced(16);
    else
        return std::nullopt;
    // A query or fragment has no place in a file URI; cut it off.
    const qsizetype cut = rest.indexOf('#');
    if (cut >= 0) rest = rest.first(cut);
    // Decoding has to follow the cut: an escaped "%23" is part of the name and becomes "#" only
    // now, when it can no longer be taken for the start of a fragment.
    const QByteArray out = unescapePath(rest);
    // NUL cannot stand in a path; such a URI names no file.
    if (out.contains('\0')) return std::nullopt;
    return out;
}

std::unique_ptr<QMimeData> encodeFiles(const ClipboardFiles& files) {
    auto data = std::make_unique<QMimeData>();
    // The Gnome format starts with the verb and puts a line feed before each URI, so it has no
    // trailing one; the URI list ends each entry with CR LF.
    QByteArray uriList, gnome = files.cut ? "cut" : "copy", text;
    for (const QByteArray& path : files.paths) {
        const QByteArray uri = pathToUri(path);
        uriList += uri + "\r\n";
        gnome += '\n' + uri;
        if (!text.isEmpty()) text += '\n';
        // The X11 clipboard serves UTF8_STRING from the plain text, which
        // must then be UTF-8: the paths as shown. The URI formats keep the
        // exact bytes.
        text += decodeName(path).toUtf8();
    }
    data->setData(QString::fromLatin1(kUriList), uriList);
    data->setData(QString::fromLatin1(kGnome), gnome);
    if (files.cut) data->setData(QString::fromLatin1(kKdeCut), "1");
    data->setData(QString::fromLatin1(kText), text);
    return data;
}

ClipboardFiles decodeUriFiles(const QMimeData* data) {
    ClipboardFiles out;
    if (!data) return out;
    // The views of lines() point into these arrays, which must outlive them.
    if (data->hasFormat(QString::fromLatin1(kGnome))) {
        const QByteArray gnome = data->data(QString::fromLatin1(kGnome));
        const QList<QByteArrayView> ls = lines(gnome);
        // Without a known verb on the first line the data is not trusted to be this format, and
        // the URI list is tried instead.
        if (!ls.isEmpty() && (ls.first() == "cut" || ls.first() == "copy")) {
            out.cut = ls.first() == "cut";
            out.paths = pathsOfUris(ls.mid(1));
            if (!out.paths.isEmpty()) return out;
        }
    }
    if (data->hasFormat(QString::fromLatin1(kUriList))) {
        const QByteArray uris = data->data(QString::fromLatin1(kUriList));
        out.paths = pathsOfUris(lines(uris));
        // Assigned afresh, so a "cut" read from a Gnome block that held no usable path does not
        // carry over. A missing KDE mark reads as empty data and means copy.
        out.cut = data->data(QString::fromLatin1(kKdeCut)).trimmed() == "1";
        if (!out.paths.isEmpty()) return out;
    }
    return {};
}

ClipboardFiles decodeFiles(const QMimeData* data) {
    ClipboardFiles out = decodeUriFiles(data);
    if (!data || !out.paths.isEmpty()) return out;
    if (data->hasFormat(QString::fromLatin1(kText))) {
        const QByteArray text = data->data(QString::fromLatin1(kText));
        for (QByteArrayView line : lines(text)) {
            // A line that starts with a slash is taken literally, with no unescaping and no
            // trimming, since percent signs and trailing spaces may belong to the name. Other
            // lines count only as file URIs. The result is always a copy, as text carries no cut
            // mark.
            if (line.startsWith('/')) {
                if (!line.contains('\0')) out.paths.append(line.toByteArray());
            } else if (auto path = uriToPath(line.trimmed())) {
                out.paths.append(*path);
            }
        }
    }
    return out;
}

} // namespace shell
