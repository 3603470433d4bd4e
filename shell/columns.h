#pragma once
#include "shell/rows.h"
#include "shell/trashcan.h"
#include <QString>
#include <QVector>

namespace shell {

struct Column {
    QString caption;
    Qt::Alignment align = Qt::AlignLeft;
    int widthChars = 10; // suggested width in characters ("X")
    bool byDefault = true;
};
using Columns = QVector<Column>;

// The columns the shell describes for a folder: "Имя", "Размер", "Тип",
// "Изменён" for a file-system folder, "Имя" for a place without a path.
Columns describeColumns(bool fileSystemFolder);

// The Trash's columns: "Имя", "Исходное расположение" (the folder it came
// from), "Дата удаления".
Columns trashColumns();
// Text of column `index` of trashColumns() for an item.
QString trashColumnText(const TrashItem& item, int index);

// Which described columns a report view shows: the leading run of default
// columns; where none is marked default, every column up to the first whose
// caption repeats an earlier one (ignoring case); empty captions skipped;
// nothing described falls back to Name/Size/Type/Modified or Name.
Columns pickColumns(const Columns& described, bool fileSystemFolder,
                    bool shellMarksDefaults = true);

// A size in a readable Russian form: "15 байт", "1,2 КБ", "153 МБ"; the
// list, the properties window and the progress figures all say it so.
QString formatSize(qint64 bytes);
// The exact count: "1536 байт", "1024 байта".
QString byteCount(qint64 bytes);

// Text of column `index` of describeColumns(true) for a row; formatted when
// the row is drawn, never ahead.
QString columnText(const Rows& rows, qsizetype row, int index);

} // namespace shell
