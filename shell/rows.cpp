/*
 * Stores a folder's rows in blocks and finds them by exact name or by typed prefix. A block keeps
 * its names end to end in one buffer, and each row holds only the offset where its name begins.
 * Rows takes over filled blocks as they are and works out types and the hash index only when they
 * are asked for. Prefix search compares raw UTF-8 bytes first and decodes a character or a whole
 * name only where that is not enough.
 */
#include "shell/rows.h"
#include "shell/paths.h"

#include <QChar>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace shell {

static_assert(sizeof(Row) == 24, "a row stays packed: a million of them shown at once");

// The time is kept in milliseconds: 5 s and 250000000 ns become 5250.
void Row::setStat(const struct stat& st) {
    size = qint64(st.st_size);
    mtime = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    mode = quint16(st.st_mode);
    flags &= ~Unread;
}

// A name ends where the next row's begins, or at the end of the buffer for the last row. With "ab"
// and "cde" the offsets are 0 and 2, so the second name is bytes 2 to 5. Rows must therefore stay
// in the order their names were added.
QByteArrayView RowBlock::name(qsizetype i) const {
    const size_t from = rows[size_t(i)].name;
    const size_t to = size_t(i) + 1 < rows.size() ? rows[size_t(i) + 1].name : names.size();
    return QByteArrayView(names.data() + from, qsizetype(to - from));
}

void RowBlock::add(Row row, QByteArrayView name) {
    if (name.isValidUtf8())
        row.flags &= ~Row::NotUtf8;
    else
        row.flags |= Row::NotUtf8;
    addChecked(row, name);
}

// Expects the NotUtf8 flag to be right already, since findPrefix() chooses its comparison by it.
// The offset is taken before the name's bytes go in.
void RowBlock::addChecked(Row row, QByteArrayView name) {
    row.name = quint32(names.size());
    names.insert(names.end(), name.begin(), name.end());
    rows.push_back(row);
}

Rows& Rows::operator=(Rows&& other) noexcept {
    if (this == &other) return *this;
    m_blocks = std::exchange(other.m_blocks, {});
    m_size = std::exchange(other.m_size, 0);
    m_index = std::exchange(other.m_index, {});
    m_indexed = std::exchange(other.m_indexed, 0);
    m_lookups = std::exchange(other.m_lookups, 0);
    return *this;
}

// Every block but the last must be full, because a row's place in its block is i % BlockRows. The
// index is left alone: m_indexed falls behind m_size and indexRows() catches up later.
void Rows::append(RowBlockPtr block) {
    Q_ASSERT(m_size % BlockRows == 0);
    Q_ASSERT(block->size() <= BlockRows);
    if (block->rows.empty()) return;
    m_size += block->size();
    m_blocks.push_back(std::move(block));
}

// Swapping with empty vectors gives their memory back, where clear() would keep the capacity.
void Rows::clear() {
    std::vector<RowBlockPtr>().swap(m_blocks);
    std::vector<quint32>().swap(m_index);
    m_size = 0;
    m_indexed = 0;
    m_lookups = 0;
}

QString Rows::display(qsizetype i) const {
    return decodeName(name(i));
}

// Worked out on the first request and kept in the row, so the name is not decoded again once a
// type is known.
TypeIndex Rows::type(qsizetype i) const {
    Row& r = block(i).rows[size_t(i % BlockRows)];
    if (r.type == Types::Unknown)
        r.type = r.broken() ? Types::BrokenLink : Types::byName(display(i));
    return r.type;
}

void Rows::setType(qsizetype i, TypeIndex type) {
    block(i).rows[size_t(i % BlockRows)].type = type;
}

void Rows::setStat(qsizetype i, const struct stat& st) {
    block(i).rows[size_t(i % BlockRows)].setStat(st);
}

void Rows::markLooked(qsizetype i) {
    block(i).rows[size_t(i % BlockRows)].flags &= ~Row::Unread;
}

// The table's size is a power of two and at least twice the row count, so the mask can replace a
// modulo and each probe meets a free slot: 100 rows get 256 slots. A slot holds the row number
// plus one, with 0 meaning free. If the table is already large enough, only rows appended since
// the last call are added.
void Rows::indexRows() const {
    if (m_indexed == m_size) return;
    size_t capacity = 16;
    while (capacity < size_t(m_size) * 2)
        capacity *= 2;
    if (m_index.size() < capacity) {
        std::vector<quint32>(capacity, 0).swap(m_index);
        m_indexed = 0;
    }
    const size_t mask = m_index.size() - 1;
    for (; m_indexed < m_size; ++m_indexed) {
        size_t at = qHash(name(m_indexed)) & mask;
        while (m_index[at] != 0)
            at = (at + 1) & mask;
        m_index[at] = quint32(m_indexed + 1);
    }
}

qsizetype Rows::find(QByteArrayView wanted) const {
    if (m_size == 0) return -1;
    // A few lookups are cheaper as a scan than building the index.
    if (m_indexed != m_size && ++m_lookups <= 4) {
        for (qsizetype i = 0; i < m_size; ++i)
            if (name(i) == wanted) return i;
        return -1;
    }
    indexRows();
    const size_t mask = m_index.size() - 1;
    for (size_t at = qHash(wanted) & mask; m_index[at] != 0; at = (at + 1) & mask) {
        const qsizetype row = qsizetype(m_index[at]) - 1;
        if (name(row) == wanted) return row;
    }
    return -1;
}

namespace {

// The typed text, one character at a time: its case folding, and the UTF-8
// forms of its case variants, which most names match byte for byte. A form
// is kept as its bytes in a word, compared under the mask of its length.
struct Wanted {
    char32_t folded;
    int count = 0;
    quint32 code[6];
    quint32 mask[6];
    int length[6];
};

// For "a" the six candidates shrink to two forms, "a" and "A". A variant that folds differently,
// or that decoded names show as another character, is left out and falls to the slower comparison
// in startsWith().
std::vector<Wanted> wantedOf(const QString& prefix) {
    std::vector<Wanted> out;
    for (const char32_t c : prefix.toUcs4()) {
        Wanted w{QChar::toCaseFolded(c), 0, {}, {}, {}};
        for (const char32_t v : {c, QChar::toLower(c), QChar::toUpper(c), QChar::toTitleCase(c),
                                 w.folded, QChar::toUpper(w.folded)}) {
            if (QChar::toCaseFolded(v) != w.folded || shownChar(v) != v) continue;
            const QByteArray form = QString::fromUcs4(&v, 1).toUtf8();
            quint32 code = 0;
            std::memcpy(&code, form.constData(), size_t(form.size()));
            // A one-byte form gets the mask 0xff and a two-byte one 0xffff; four bytes are set
            // apart because shifting a 32-bit one by 32 is undefined.
            const quint32 mask = form.size() >= 4 ? ~0u : (1u << (8 * form.size())) - 1;
            bool seen = false;
            for (int k = 0; k < w.count; ++k)
                seen = seen || (w.code[k] == code && w.mask[k] == mask);
            if (seen) continue;
            w.code[w.count] = code;
            w.mask[w.count] = mask;
            w.length[w.count++] = int(form.size());
        }
        out.push_back(w);
    }
    return out;
}

// One character of valid UTF-8 at `p` (of `left` bytes); its length in `n`.
char32_t utf8At(const unsigned char* p, qsizetype left, int& n) {
    const unsigned char b = p[0];
    n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    // Keeps the loop below from reading past the end of the name.
    if (n > left) n = int(left);
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1f : n == 3 ? b & 0x0f : b & 0x07;
    for (int k = 1; k < n; ++k)
        c = c << 6 | (p[k] & 0x3f);
    return c;
}

// Whether a name that is valid UTF-8 begins with the typed text, ignoring case.
bool startsWith(const unsigned char* p, qsizetype size, const std::vector<Wanted>& wanted) {
    qsizetype at = 0;
    for (const Wanted& w : wanted) {
        const qsizetype left = size - at;
        if (left <= 0) return false;
        quint32 bytes = 0;
        // Four bytes are loaded at once only when the name has that many left; the tail is
        // gathered byte by byte.
        if (left >= 4)
            std::memcpy(&bytes, p + at, 4);
        else
            for (qsizetype i = 0; i < left; ++i)
                bytes |= quint32(p[at + i]) << (8 * i);
        int k = 0;
        while (k < w.count && ((bytes & w.mask[k]) != w.code[k] || w.length[k] > left))
            ++k;
        if (k < w.count) {
            at += w.length[k];
            continue;
        }
        // No stored form matched, yet the character may still fold to the same one: the Kelvin
        // sign in a name matches a typed "k" only here.
        int n = 1;
        const char32_t c = utf8At(p + at, left, n);
        if (QChar::toCaseFolded(shownChar(c)) != w.folded) return false;
        at += n;
    }
    return true;
}

} // namespace

// The search includes `from` itself and wraps round, so a caller wanting the next match passes the
// row after the current one. An empty prefix matches at once and gives back `from`, clamped to the
// rows.
qsizetype Rows::findPrefix(const QString& prefix, qsizetype from) const {
    if (m_size == 0) return -1;
    from = qBound(qsizetype(0), from, m_size - 1);
    const std::vector<Wanted> wanted = wantedOf(prefix);
    // From `from` to the end, then from the start up to it, a block at a time.
    for (const auto& [begin, end] : {std::pair{from, m_size}, std::pair{qsizetype(0), from}}) {
        for (qsizetype i = begin; i < end;) {
            const RowBlock& b = block(i);
            const auto* bytes = reinterpret_cast<const unsigned char*>(b.names.data());
            // The end of the range as an offset in this block: if BlockRows were 1000, i = 2500
            // and end = 2700 would give 200 + 500 = 700.
            const qsizetype last = qMin(end - i + i % BlockRows, b.size());
            for (qsizetype j = i % BlockRows; j < last; ++j, ++i) {
                const Row& r = b.rows[size_t(j)];
                const quint32 stop =
                    j + 1 < b.size() ? b.rows[size_t(j) + 1].name : quint32(b.names.size());
                const bool hit = r.flags & Row::NotUtf8
                                     ? decodeName(b.name(j)).startsWith(prefix, Qt::CaseInsensitive)
                                     : startsWith(bytes + r.name, qsizetype(stop - r.name), wanted);
                if (hit) return i;
            }
        }
    }
    return -1;
}

} // namespace shell
