#include "controls/pathtext.h"

#include "shell/paths.h"
#include "shell/reasons.h"

QString displayName(const QByteArray& bytes) {
    return shell::decodeName(bytes);
}

namespace failures {

QString copyText(const QByteArray& name, const QByteArray& folder, int error) {
    return QStringLiteral("Не удалось скопировать файл «%1» в папку «%2»: %3")
        .arg(displayName(name), displayName(folder), shell::reasonText(error));
}

QString moveText(const QByteArray& name, const QByteArray& folder, int error) {
    if (shell::endedAsCopy(error)) return shell::movedAsCopyText(name, folder, false, error);
    return QStringLiteral("Не удалось переместить файл «%1» в папку «%2»: %3")
        .arg(displayName(name), displayName(folder), shell::reasonText(error));
}

QString deleteText(const QByteArray& path, int error) {
    return QStringLiteral("Не удалось удалить файл «%1»: %2")
        .arg(displayName(path), shell::reasonText(error));
}

} // namespace failures
