/*
 * Builds the sentences that tell the user why a copy, move or deletion failed, ending each with
 * errorReason for the result's error code.
 */
#include "forms/failures.h"

#include "controls/pathtext.h"

namespace failures {

QString copyText(const QString& name, const QString& folder, const fileops::Result& result) {
    // One arg call fills all the places in a single pass, so a file name that itself contains %2
    // stays as it is.
    return QStringLiteral("Не удалось скопировать файл «%1» в папку «%2»: %3")
        .arg(name, folder, errorReason(result.error));
}

QString moveText(const QString& name, const QString& folder, const fileops::Result& result) {
    return QStringLiteral("Не удалось переместить файл «%1» в папку «%2»: %3")
        .arg(name, folder, errorReason(result.error));
}

QString deleteText(const QString& path, const fileops::Result& result) {
    return QStringLiteral("Не удалось удалить файл «%1»: %2").arg(path, errorReason(result.error));
}

} // namespace failures
