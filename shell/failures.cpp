#include "shell/reasons.h"

#include "fileops/fileops.h"
#include "shell/paths.h"

#include <cerrno>
#include <cstring>

namespace shell {

QString reasonText(int error) {
    switch (error) {
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("в папке уже есть файл или папка с таким именем");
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
    case fileops::SpecialFile:
        return QStringLiteral("это не обычный файл");
    case fileops::IntoItself:
        return QStringLiteral("папку нельзя положить в неё саму");
    case fileops::Changed:
        return QStringLiteral("файл изменился во время перемещения");
    case fileops::SourceGone:
        return QStringLiteral("исходный файл удалён во время перемещения; копия сохранена");
    case fileops::ForeignTrash:
        return QStringLiteral("корзина этого диска принадлежит другому пользователю или "
                              "открыта для других");
    case fileops::NoTrash:
        return QStringLiteral("на этом диске нет корзины");
    case ECANCELED:
        return QStringLiteral("операция остановлена");
    case EINVAL:
        return QStringLiteral("неверное имя или путь");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EIO:
        return QStringLiteral("ошибка чтения или записи на диске");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EXDEV:
        return QStringLiteral("другой диск");
    case ELOOP:
        return QStringLiteral("слишком много символьных ссылок");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool endedAsCopy(int error) {
    return error == fileops::SourceGone || error == fileops::Changed;
}

QString movedAsCopyText(const QByteArray& name, const QByteArray& folder, bool isFolder,
                        int error) {
    const bool gone = error == fileops::SourceGone;
    QString text = isFolder ? QStringLiteral("Папка «%1» скопирована в папку «%2»: ")
                            : QStringLiteral("Файл «%1» скопирован в папку «%2»: ");
    if (isFolder)
        text += gone ? QStringLiteral("исходная папка удалена во время перемещения")
                     : QStringLiteral("исходная папка изменилась во время перемещения и "
                                      "осталась на старом месте");
    else
        text += gone ? QStringLiteral("исходный файл удалён во время перемещения")
                     : QStringLiteral("исходный файл изменился во время перемещения и "
                                      "остался на старом месте");
    return text.arg(decodeName(name), decodeName(folder)) + QStringLiteral("; копия сохранена");
}

} // namespace shell
