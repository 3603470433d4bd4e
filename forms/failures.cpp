#include "forms/failures.h"

#include "controls/pathtext.h"

#include <cerrno>

namespace failures {

QString reason(const fileops::Result& result) {
    // A name taken in the destination folder is the usual case; say so plainly.
    if (result.error == EEXIST) return QStringLiteral("в папке уже есть файл с таким именем");
    return errorReason(result.error);
}

QString copyText(const QString& name, const QString& folder, const fileops::Result& result) {
    return QStringLiteral("Не удалось скопировать файл «%1» в папку «%2»: %3")
        .arg(name, folder, reason(result));
}

QString moveText(const QString& name, const QString& folder, const fileops::Result& result) {
    return QStringLiteral("Не удалось переместить файл «%1» в папку «%2»: %3")
        .arg(name, folder, reason(result));
}

QString deleteText(const QString& path, const fileops::Result& result) {
    return QStringLiteral("Не удалось удалить файл «%1»: %2").arg(path, reason(result));
}

} // namespace failures
