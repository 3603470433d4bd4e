/*
 * Defines the columns of the file list and the Trash and produces the text of their cells. A
 * column is known only by its position: columnText() switches on the order set by
 * describeColumns(true), and trashColumnText() on that of trashColumns(), so a reordered list
 * needs its switch changed with it. pickColumns() then reduces a described list to what a view
 * shows. Sizes pass through formatSize(), which hands small ones to byteCount() for the exact
 * form.
 */
#include "shell/columns.h"
#include "shell/paths.h"

#include <QDateTime>
#include <QLocale>

namespace shell {

namespace {

Column column(const char* caption, Qt::Alignment align, int width, bool byDefault = true) {
    return Column{QString::fromUtf8(caption), align, width, byDefault};
}

// Used by pickColumns() when no described column is left.
Columns fallback(bool fileSystemFolder) {
    if (!fileSystemFolder) return {column("Name", Qt::AlignLeft, 25)};
    return {column("Name", Qt::AlignLeft, 25), column("Size", Qt::AlignRight, 10),
            column("Type", Qt::AlignLeft, 10), column("Modified", Qt::AlignLeft, 14)};
}

// Russian plural of "байт": 1 байт, 2 байта, 5 байт, 21 байт.
QString bytesWord(qint64 n) {
    // The last digit picks the form, except that 12 to 14 in the last two digits take the other
    // one: 22 gives "байта", but 12 and 112 give "байт".
    const qint64 ten = n % 10, hundred = n % 100;
    if (ten >= 2 && ten <= 4 && (hundred < 12 || hundred > 14)) return QStringLiteral("байта");
    return QStringLiteral("байт");
}

} // namespace

Columns describeColumns(bool fileSystemFolder) {
    if (!fileSystemFolder) return {column("Имя", Qt::AlignLeft, 25)};
    // Together as wide as the main window's list (52 "X" with its scroll
    // bar), the dates whole: the table opens without a horizontal scroll bar.
    return {column("Имя", Qt::AlignLeft, 17), column("Размер", Qt::AlignRight, 10),
            column("Тип", Qt::AlignLeft, 11), column("Изменён", Qt::AlignLeft, 14)};
}

Columns trashColumns() {
    // The widths 17, 21 and 14 add up to 52, the same total as the file-system columns.
    return {column("Имя", Qt::AlignLeft, 17), column("Исходное расположение", Qt::AlignLeft, 21),
            column("Дата удаления", Qt::AlignLeft, 14)};
}

QString trashColumnText(const TrashItem& item, int index) {
    switch (index) {
    case 0:
        return decodeName(item.name());
    case 1:
        return decodeName(parentPath(item.originalPath));
    case 2: {
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(item.deletionDate),
                                                     QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // A date that does not parse is shown as it was stored rather than hidden.
        return when.isValid() ? when.toString(u"dd.MM.yyyy HH:mm")
                              : QString::fromLatin1(item.deletionDate);
    }
    default:
        return {};
    }
}

Columns pickColumns(const Columns& described, bool fileSystemFolder, bool shellMarksDefaults) {
    Columns out;
    for (const Column& c : described) {
        if (c.caption.isEmpty()) continue;
        if (shellMarksDefaults) {
            // Ends the list instead of skipping: a default column after a non-default one is not
            // shown.
            if (!c.byDefault) break;
        } else {
            bool repeat = false;
            for (const Column& earlier : out)
                repeat = repeat || earlier.caption.compare(c.caption, Qt::CaseInsensitive) == 0;
            // The first repeated caption ends the list too: "Name", "Size", "name", "Type" gives
            // only "Name" and "Size".
            if (repeat) break;
        }
        out.append(c);
    }
    // A list with no columns at all could not show even the names.
    return out.isEmpty() ? fallback(fileSystemFolder) : out;
}

QString byteCount(qint64 bytes) {
    return QString::number(bytes) + QLatin1Char(' ') + bytesWord(bytes);
}

QString formatSize(qint64 bytes) {
    if (bytes < 1024) return byteCount(bytes);
    QLocale ru(QLocale::Russian, QLocale::Russia);
    // Values from 1000 to 1023 stay in their unit and would otherwise get a separator between the
    // thousands.
    ru.setNumberOptions(QLocale::OmitGroupSeparator);
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ", "ПБ"};
    double v = double(bytes) / 1024.0;
    int unit = 0;
    // The limit of 4 is the last index of units, so larger sizes stay in "ПБ". For 160000000 bytes
    // v goes from 156250 to about 152.6 in one step, which gives "153 МБ".
    while (v >= 1024.0 && unit < 4) {
        v /= 1024.0;
        ++unit;
    }
    // Three significant digits at most: "1,2 КБ", "15,3 МБ", "153 ГБ".
    const QString number = v < 100 ? ru.toString(v, 'f', 1) : ru.toString(qRound64(v));
    return number + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
}

QString columnText(const Rows& rows, qsizetype row, int index) {
    const Row& r = rows.at(row);
    switch (index) {
    case 0:
        return rows.display(row);
    case 1:
        // An unread row has no size or date to show yet, so both cells stay blank instead of
        // showing a false zero.
        return r.folder() || r.unread() ? QString() : formatSize(r.size);
    case 2:
        // Folders and broken links are named before the file type is looked up.
        if (r.folder()) return QStringLiteral("Папка");
        if (r.broken()) return QStringLiteral("Неработающая ссылка");
        return Types::comment(rows.type(row));
    case 3:
        // The program's own Russian form, whatever the system's locale.
        if (r.unread()) return {};
        return QDateTime::fromMSecsSinceEpoch(r.mtime).toString(u"dd.MM.yyyy HH:mm");
    default:
        return {};
    }
}

} // namespace shell
