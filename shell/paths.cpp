#include "shell/paths.h"
#include "shell/jobs.h"

#include <QStringDecoder>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace shell {

char32_t shownChar(char32_t c) {
    // Control characters would break a one-line label; show them as their
    // visible pictures instead (U+2400 block), C1 controls as the replacement mark.
    if (c < 0x20) return 0x2400 + c;
    if (c == 0x7f) return 0x2421;
    if (c >= 0x80 && c < 0xa0) return 0xfffd;
    return c;
}

qsizetype decodeNameInto(QByteArrayView bytes, char16_t* out) {
    // Most names are printable ASCII, which every decoding leaves as it is.
    bool plain = true;
    for (const char c : bytes)
        plain = plain && c >= 0x20 && c < 0x7f;
    if (plain) {
        std::copy(bytes.begin(), bytes.end(), out);
        return bytes.size();
    }
    QChar* const to = reinterpret_cast<QChar*>(out);
    // ICU's UTF-8 conversion: half the time of QStringDecoder's on names this
    // short (the reader decodes every name of a folder). Like Qt's decoder it
    // drops a byte order mark at the start.
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    const auto size = int32_t(bytes.size());
    u_strFromUTF8(reinterpret_cast<UChar*>(out), size, &n, bytes.data(), size, &err);
    QChar* end = to + (U_SUCCESS(err) ? n : 0);
    if (U_SUCCESS(err) && n > 0 && out[0] == 0xFEFF) end = std::copy(to + 1, end, to);
    if (U_FAILURE(err)) {
        QStringDecoder cp1251("windows-1251", QStringDecoder::Flag::Stateless);
        if (cp1251.isValid()) {
            end = cp1251.appendToBuffer(to, bytes);
        } else {
            end = to;
            for (const char c : bytes)
                *end++ = QChar(char16_t(static_cast<unsigned char>(c)));
        }
    }
    // Every character decoded here is in the BMP or a surrogate, none of
    // which shownChar changes but the controls.
    for (QChar* c = to; c != end; ++c)
        *c = QChar(char16_t(shownChar(c->unicode())));
    return end - to;
}

QString decodeName(QByteArrayView bytes) {
    QString s(bytes.size(), Qt::Uninitialized);
    s.truncate(decodeNameInto(bytes, reinterpret_cast<char16_t*>(s.data())));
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

QByteArray realPath(const QByteArray& path) {
    offUiThread("realpath");
    char buf[PATH_MAX];
    return ::realpath(path.constData(), buf) ? QByteArray(buf) : QByteArray();
}

} // namespace shell
