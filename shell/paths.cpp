#include "shell/paths.h"

#include <QStringDecoder>

namespace shell {

namespace {

// Control characters would break a one-line label; show them as their
// visible pictures instead (U+2400 block), C1 controls as the replacement mark.
void makePrintable(QString& s) {
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7f)
            c = QChar(char16_t(0x2421));
        else if (u >= 0x80 && u < 0xa0)
            c = QChar(char16_t(0xfffd));
    }
}

} // namespace

QString decodeName(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder cp1251("windows-1251", QStringDecoder::Flag::Stateless);
        if (cp1251.isValid())
            s = cp1251.decode(bytes);
        else
            s = QString::fromLatin1(bytes);
    }
    makePrintable(s);
    return s;
}

namespace {

// Length of `path` without trailing "/" (a path made only of "/" keeps one).
qsizetype trimmedLength(QByteArrayView path) {
    qsizetype n = path.size();
    while (n > 1 && path[n - 1] == '/')
        --n;
    return n;
}

} // namespace

QByteArray fileName(QByteArrayView path) {
    const QByteArrayView p = path.first(trimmedLength(path));
    if (p == "/") return {};
    const qsizetype slash = p.lastIndexOf('/');
    return p.sliced(slash + 1).toByteArray();
}

QByteArray parentPath(QByteArrayView path) {
    const QByteArrayView p = path.first(trimmedLength(path));
    if (p.isEmpty() || p == "/") return {};
    qsizetype slash = p.lastIndexOf('/');
    if (slash < 0) return {};
    while (slash > 0 && p[slash - 1] == '/')
        --slash;
    return slash == 0 ? QByteArray("/") : p.first(slash).toByteArray();
}

QByteArray joinPath(QByteArrayView folder, QByteArrayView name) {
    if (folder.isEmpty()) return name.toByteArray();
    QByteArray out;
    out.reserve(folder.size() + name.size() + 1);
    out.append(folder.data(), folder.size());
    if (!out.endsWith('/')) out.append('/');
    out.append(name.data(), name.size());
    return out;
}

} // namespace shell
