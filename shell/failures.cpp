/*
 * Turns failures into the Russian sentences the user reads. A message has two halves: a table row
 * chosen by what was attempted, and a short reason made from an error number, which a caller
 * passes in as one of the row's arguments. Moves that ended with the copy kept bypass the table,
 * because they need wording that agrees with "file" or "folder". Nothing here keeps state; each
 * call builds a new string.
 */
#include "shell/failures.h"

#include "fileops/fileops.h"
#include "shell/paths.h"

#include <cerrno>
#include <cstring>

namespace shell {

// System errno values and the fileops codes share one int and one switch, so the codes named here
// must differ from each other or the duplicate case label fails to compile. The phrases start in
// lower case and have no final stop, since they follow a colon or sit inside brackets.
QString reasonText(int error) {
    switch (error) {
    // A rename onto a folder that has contents may report either of these, so both get the same
    // words.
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
        // Numbers without a phrase above get the C library's text, in the language of the process
        // locale, so it need not be Russian. Zero also lands here, so call this only after a real
        // failure.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

struct Text {
    Failed what;
    // Must equal the highest %N in the text: with fewer arguments a marker would stay visible in
    // the message.
    int args;
    const char16_t* text;
};

// The compiler does not check this table against the enum, so a new Failed value needs its row
// added by hand. The search takes the first match.
constexpr Text Texts[] = {
    {Failed::CopyFile, 3, u"Не удалось скопировать файл «%1» в папку «%2»: %3"},
    {Failed::MoveFile, 3, u"Не удалось переместить файл «%1» в папку «%2»: %3"},
    {Failed::DeleteFile, 2, u"Не удалось удалить файл «%1»: %2"},
    {Failed::Copy, 3, u"Не удалось скопировать «%1» в папку «%2»: %3"},
    {Failed::Move, 3, u"Не удалось переместить «%1» в папку «%2»: %3"},
    {Failed::PasteInto, 2, u"Не удалось вставить в папку «%1»: %2"},
    {Failed::PasteIntoItself, 1, u"Нельзя вставить папку «%1» в неё саму"},
    {Failed::MovedInPart, 4,
     u"Папка «%1» перемещена в папку «%2» не вся: на старом месте остались %3 (%4)"},
    {Failed::Movable, 2, u"Нельзя переместить «%1»: %2"},
    {Failed::Trash, 2, u"Не удалось переместить «%1» в корзину: %2. Ничего не удалено"},
    {Failed::Trashable, 2, u"Нельзя переместить «%1» в корзину: %2"},
    {Failed::Delete, 2, u"Не удалось удалить «%1»: %2"},
    {Failed::DeleteInPart, 3, u"Не удалось удалить «%1» целиком: «%2» — %3"},
    {Failed::Deletable, 2, u"Нельзя удалить «%1»: %2"},
    {Failed::Restore, 3, u"Не удалось восстановить «%1» в «%2»: %3"},
    {Failed::DeleteForGood, 2, u"Не удалось удалить «%1» навсегда: %2"},
    {Failed::MakeFolder, 2, u"Не удалось создать папку в «%1»: %2"},
    {Failed::Open, 2, u"Не удалось открыть «%1»: %2"},
    {Failed::RememberApp, 0, u"Не удалось запомнить программу для файлов этого типа"},
    {Failed::Mount, 1, u"Не удалось подключить «%1»"},
    {Failed::Eject, 1, u"Не удалось извлечь «%1»"},
};

} // namespace

QString failureText(Failed what, const QString& a, const QString& b, const QString& c,
                    const QString& d) {
    for (const Text& t : Texts) {
        if (t.what != what) continue;
        // No length is passed, so the text is read up to its terminating NUL.
        const QString text = QString::fromUtf16(t.text);
        // All at once: a name holding "%2" stays as it is.
        switch (t.args) {
        case 0:
            return text;
        case 1:
            return text.arg(a);
        case 2:
            return text.arg(a, b);
        case 3:
            return text.arg(a, b, c);
        default:
            return text.arg(a, b, c, d);
        }
    }
    // A value without a row gives a null string, not an error.
    return {};
}

// Check this before calling movedAsCopyText(), which words every code other than SourceGone as a
// changed source.
bool endedAsCopy(int error) {
    return error == fileops::SourceGone || error == fileops::Changed;
}

// Takes raw file name bytes and decodes them itself, unlike failureText(), whose arguments are
// already display text.
QString movedAsCopyText(const QByteArray& name, const QByteArray& folder, bool isFolder,
                        int error) {
    const bool gone = error == fileops::SourceGone;
    QString text = isFolder ? QStringLiteral("Папка «%1» скопирована в папку «%2»: ")
                            : QStringLiteral("Файл «%1» скопирован в папку «%2»: ");
    // The endings of the Russian participles follow the noun's gender, so each branch holds whole
    // phrases instead of swapping one word.
    if (isFolder)
        text += gone ? QStringLiteral("исходная папка удалена во время перемещения")
                     : QStringLiteral("исходная папка изменилась во время перемещения и "
                                      "осталась на старом месте");
    else
        text += gone ? QStringLiteral("исходный файл удалён во время перемещения")
                     : QStringLiteral("исходный файл изменился во время перемещения и "
                                      "остался на старом месте");
    // Both names go in with one call, so a file called "a%2" keeps its "%2" rather than receiving
    // the folder's name there.
    return text.arg(decodeName(name), decodeName(folder)) + QStringLiteral("; копия сохранена");
}

} // namespace shell
