#include "forms/failures.h"

#include <cerrno>

namespace failures {

QString reason(const fileops::Result& result) {
    switch (result.error) {
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("в папке уже есть файл с таким именем");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("на диске нет места");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case ENOENT:
        return QStringLiteral("файл не найден");
    case ENOTDIR:
        return QStringLiteral("папка не найдена");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    case EINVAL:
        return QStringLiteral("это не обычный файл");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EIO:
        return QStringLiteral("ошибка чтения или записи на диске");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    default:
        return QString::fromLocal8Bit(result.reason.c_str());
    }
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
