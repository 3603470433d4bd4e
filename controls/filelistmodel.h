#pragma once
// The file list's model: the rows of one folder (or of the Trash) in a
// compact store, their texts and icons made when a row is drawn.
#include "controls/renaming.h"
#include "shell/columns.h"
#include "shell/contenttypes.h"
#include "shell/icons.h"
#include "shell/paths.h"
#include "shell/rows.h"
#include "shell/thumbnailer.h"
#include "shell/thumbnails.h"
#include "shell/trashcan.h"
#include "shell/types.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <functional>
#include <sys/stat.h>

namespace controls {

// The rows of the folder in a compact store; texts and icons are made when a
// row is drawn.
class FileListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // What the rows are: a folder's items, a place's (none), the Trash's.
    enum class Kind { Files, Place, Trash };
    shell::Rows rows;
    shell::TrashItems trash; // the Trash's items, row by row
    QByteArray folder;       // where the rows are; empty but for files
    // Types from the first bytes of files whose name says nothing, asked for
    // as their rows are drawn.
    shell::ContentTyper* typer = nullptr;
    // Pictures, in the large-icon style, as their thumbnails.
    shell::Thumbnailer* thumbnailer = nullptr;
    bool pictures = false;
    // Told of a file renamed in place, with its new name.
    std::function<void(const QByteArray& newName)> renamed;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows.size());
    }
    // The views ask for the index of every row when they lay out: without
    // the base class's round of virtual calls.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (parent.isValid() || row < 0 || row >= rows.size() || column < 0 ||
            column >= columnCount())
            return {};
        return createIndex(row, column);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        return m_allColumns ? int(m_columns.size()) : std::min(1, int(m_columns.size()));
    }
    // The list shows a file as one item, its name: the other columns are the
    // table's alone, or a screen reader would read each as an item of its own.
    void showAllColumns(bool all) {
        if (all == m_allColumns) return;
        const int one = std::min(1, int(m_columns.size())), every = int(m_columns.size());
        if (every > one) {
            if (all)
                beginInsertColumns({}, one, every - 1);
            else
                beginRemoveColumns({}, one, every - 1);
        }
        m_allColumns = all;
        if (every > one) {
            if (all)
                endInsertColumns();
            else
                endRemoveColumns();
        }
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows.size()) return {};
        const int row = index.row();
        const int col = index.column();
        switch (role) {
        case Qt::DisplayRole:
            return col == 0 ? rows.display(row) : cellText(row, col);
        case Qt::EditRole:
            return col == 0 ? QVariant(rows.display(row)) : QVariant();
        case Qt::DecorationRole:
            if (col != 0) return {};
            // A folder is no item of a folder's list, but one of the Trash's.
            if (rows.at(row).folder()) return shell::Icons::standard(shell::Icons::Folder);
            return iconOf(row);
        case Qt::AccessibleDescriptionRole: {
            // Without the table's cells, what they would say.
            if (col != 0 || m_allColumns) return {};
            QStringList texts;
            for (int c = 1; c < m_columns.size(); ++c) {
                const QString text = cellText(row, c);
                if (!text.isEmpty()) texts << text;
            }
            return texts.join(QStringLiteral(", "));
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_columns.value(col).align | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // A screen reader names the table's rows by their (hidden) headers.
        if (orientation == Qt::Vertical)
            return role == Qt::AccessibleTextRole && section >= 0 && section < rows.size()
                       ? QVariant(rows.display(section))
                       : QVariant();
        if (section < 0 || section >= m_columns.size()) return {};
        if (role == Qt::DisplayRole) return m_columns[section].caption;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_columns[section].align | Qt::AlignVCenter);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (index.column() == 0 && m_kind == Kind::Files) f |= Qt::ItemIsEditable;
        return f;
    }
    // A name typed in place.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() != 0 || index.row() >= rows.size()) return false;
        const QString name = value.toString();
        if (name == rows.display(index.row())) return false;
        const QByteArray path = shell::joinPath(folder, rows.name(index.row()));
        const QByteArray newPath =
            controls::renameInPlace(path, name, this, [this](const QByteArray& late) {
                if (renamed) renamed(shell::fileName(late));
            });
        if (newPath.isEmpty()) return false;
        if (renamed) renamed(shell::fileName(newPath));
        return true;
    }
    // Typing a name searches the names themselves: going through data() for
    // each of a million rows would stall the list.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags how) const override {
        const bool typed = (how & Qt::MatchTypeMask) == Qt::MatchStartsWith &&
                           !(how & Qt::MatchCaseSensitive) && (how & Qt::MatchWrap);
        if (role != Qt::DisplayRole || hits != 1 || !typed || start.column() != 0 ||
            start.parent().isValid())
            return QAbstractTableModel::match(start, role, value, hits, how);
        const qsizetype row = rows.findPrefix(value.toString(), start.row());
        if (row < 0) return {};
        return {index(int(row), 0)};
    }

    const shell::Columns& columns() const { return m_columns; }

    // Replaces everything: the rows, and the columns for the kind of folder.
    void reset(shell::Rows items, Kind kind) {
        beginResetModel();
        rows = std::move(items);
        if (kind != Kind::Trash) trash.clear();
        m_asked.clear();
        if (typer) typer->clear();
        if (m_columns.isEmpty() || kind != m_kind) {
            m_kind = kind;
            const shell::Columns described = kind == Kind::Trash
                                                 ? shell::trashColumns()
                                                 : shell::describeColumns(kind == Kind::Files);
            m_columns = shell::pickColumns(described, kind != Kind::Place);
            // Texts come by the column's place among those described.
            m_source.clear();
            for (const shell::Column& c : m_columns) {
                int at = 0;
                for (int i = 0; i < described.size(); ++i)
                    if (described[i].caption == c.caption) {
                        at = i;
                        break;
                    }
                m_source.append(at);
            }
        }
        endResetModel();
    }
    void resetTrash(shell::TrashItems items) {
        shell::Rows shown = shell::trashRows(items);
        trash = std::move(items);
        reset(std::move(shown), Kind::Trash);
    }
    void append(std::vector<shell::RowBlockPtr>& blocks) {
        qsizetype count = 0;
        for (const shell::RowBlockPtr& b : blocks)
            count += b->size();
        if (count == 0) return;
        const int first = int(rows.size());
        beginInsertRows({}, first, first + int(count) - 1);
        for (shell::RowBlockPtr& b : blocks)
            rows.append(std::move(b));
        endInsertRows();
        blocks.clear();
    }
    int rowOf(const QByteArray& name) const { return int(rows.find(name)); }

    // A row's thumbnail came: it is drawn again.
    void pictureCame(const QByteArray& name) {
        const int row = rowOf(name);
        if (row >= 0) emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole});
    }

    // What is learnt about a row after it was read: its type from its content.
    void setType(int row, shell::TypeIndex type) {
        if (rows.at(row).type == type) return;
        rows.setType(row, type);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    // Its size, time and mode as they are now (`st`, looked at off the UI
    // thread); false when they are as read.
    bool restat(int row, const struct stat& st) {
        const shell::Row& was = rows.at(row);
        shell::Row now = was;
        now.setStat(st);
        if (now.size == was.size && now.mtime == was.mtime && now.mode == was.mode && !was.unread())
            return false;
        rows.setStat(row, st);
        // What the content said may have changed with it.
        if (m_asked.remove(row)) rows.setType(row, shell::Types::Unknown);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return true;
    }

private:
    static constexpr int TypeColumn = 2; // of describeColumns(true)

    QString cellText(int row, int col) const {
        const int source = m_source.value(col, 0);
        if (m_kind == Kind::Trash) return shell::trashColumnText(trash.value(row), source);
        if (source == TypeColumn) typeOf(row);
        return shell::columnText(rows, row, source);
    }
    // A picture's thumbnail where it has one, else its type's icon.
    QIcon iconOf(int row) const {
        const shell::TypeIndex type = typeOf(row);
        // Never the Trash's items: they are not files of a folder shown here.
        // An empty file holds no picture: not worth a job.
        const shell::Row& item = rows.at(row);
        if (pictures && thumbnailer && m_kind == Kind::Files && S_ISREG(item.mode) &&
            item.size > 0 && isPicture(type)) {
            const QIcon thumbnail = thumbnailer->icon(rows.name(row).toByteArray(), item.mtime);
            if (!thumbnail.isNull()) return thumbnail;
        }
        return shell::Types::icon(type);
    }
    bool isPicture(shell::TypeIndex type) const {
        const auto known = m_pictureTypes.constFind(type);
        if (known != m_pictureTypes.cend()) return *known;
        const bool picture = shell::thumbs::isPictureType(shell::Types::mimeName(type));
        m_pictureTypes.insert(type, picture);
        return picture;
    }
    mutable QHash<shell::TypeIndex, bool> m_pictureTypes;

    // The row's type; a regular file whose name gives none is asked about
    // once, and its row changes when the answer comes.
    shell::TypeIndex typeOf(int row) const {
        const shell::TypeIndex type = rows.type(row);
        if (type == nameless() && typer && m_kind == Kind::Files && S_ISREG(rows.at(row).mode) &&
            !m_asked.contains(row)) {
            m_asked.insert(row);
            typer->ask(shell::joinPath(folder, rows.name(row)));
        }
        return type;
    }

    shell::Columns m_columns;
    bool m_allColumns = false;
    QVector<int> m_source;
    Kind m_kind = Kind::Files;
    // What a name without a known type gives; found when first drawn, so
    // that making the list does not load the MIME database.
    shell::TypeIndex nameless() const {
        if (m_nameless == shell::Types::Unknown)
            m_nameless = shell::Types::byMime(QStringLiteral("application/octet-stream"));
        return m_nameless;
    }
    mutable shell::TypeIndex m_nameless = shell::Types::Unknown;
    mutable QSet<int> m_asked; // rows whose content has been asked about
};

} // namespace controls
