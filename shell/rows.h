#pragma once
// The rows of a folder listing in a compact form: the name's bytes once, the
// file data packed, the type as an index into the table of types. Display
// strings are made when asked for, never kept.
#include "shell/types.h"
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

struct stat;

namespace shell {

struct Row {
    enum Flag : quint8 {
        Link = 1,
        Broken = 2,
        NotUtf8 = 4, // shown as Windows-1251
        // Known by its name and kind alone (a network or FUSE folder's row
        // before its stat): size and time are not known yet.
        Unread = 8
    };

    qint64 size = 0;  // bytes, of the link target where it resolves
    qint64 mtime = 0; // ms since the epoch
    // Where the name's bytes begin in the block; they end where the next
    // row's begin (or at the end of the block's bytes).
    quint32 name : 24 = 0;
    quint32 flags : 8 = 0;
    quint16 mode = 0;                // st_mode, of the target where a link resolves
    TypeIndex type = Types::Unknown; // found when first asked for, refinable later

    bool folder() const { return !(flags & Broken) && (mode & 0170000) == 0040000; }
    bool link() const { return flags & Link; }
    bool broken() const { return flags & Broken; }
    bool unread() const { return flags & Unread; }
    // Takes size, time and mode from a stat of the item (the target, for a
    // link); the row is no longer unread.
    void setStat(const struct stat& st);
};

// Rows in name order with their names' bytes, as the reader hands them over.
struct RowBlock {
    std::vector<Row> rows;
    std::vector<char> names;

    qsizetype size() const { return qsizetype(rows.size()); }
    QByteArrayView name(qsizetype i) const;
    // Appends a row; its name is taken from `name`, not from row.name.
    void add(Row row, QByteArrayView name);
    // The same for a row whose NotUtf8 flag already says what the name is.
    void addChecked(Row row, QByteArrayView name);
};
using RowBlockPtr = std::shared_ptr<RowBlock>;

// A listing held as blocks of BlockRows rows (the last may hold fewer), so
// taking a batch never moves the rows already held. Rows are changed in
// place by index; a name finds its row through an index made when first
// needed. Belongs to one thread.
class Rows {
public:
    static constexpr qsizetype BlockRows = 2048;

    Rows() = default;
    Rows(Rows&& other) noexcept { *this = std::move(other); }
    Rows& operator=(Rows&& other) noexcept;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Takes a block; every block but the last must hold BlockRows rows.
    void append(RowBlockPtr block);
    // Drops every row, giving the memory back.
    void clear();

    const Row& at(qsizetype i) const { return block(i).rows[size_t(i % BlockRows)]; }
    QByteArrayView name(qsizetype i) const { return block(i).name(i % BlockRows); }
    QString display(qsizetype i) const;
    // The row's type, found from its name the first time it is asked for.
    TypeIndex type(qsizetype i) const;

    // In-place changes, for what is learnt about a row after it was read.
    void setType(qsizetype i, TypeIndex type);
    void setStat(qsizetype i, const struct stat& st);
    // An unread row that cannot be looked at (gone since): left as it is.
    void markLooked(qsizetype i);

    // The row of a name, -1 when there is none.
    qsizetype find(QByteArrayView name) const;
    // The first row from `from` on (wrapping round to the start) whose
    // display name begins with `prefix`, ignoring case; -1 when none does.
    qsizetype findPrefix(const QString& prefix, qsizetype from) const;

private:
    RowBlock& block(qsizetype i) const { return *m_blocks[size_t(i / BlockRows)]; }
    void indexRows() const;

    std::vector<RowBlockPtr> m_blocks;
    qsizetype m_size = 0;
    // Open addressing on the names' hashes: row + 1, 0 for a free slot.
    mutable std::vector<quint32> m_index;
    mutable qsizetype m_indexed = 0; // rows in m_index
    mutable int m_lookups = 0;       // finds since the index was last complete
};

} // namespace shell
