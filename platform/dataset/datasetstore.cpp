/*
 * Keeps a table's rows by column: each Column holds one value vector of its type, a null flag
 * vector made only when the first null is set, and for text cells an offset, a length and a shared
 * flag into one byte arena. Rows are appended through a staged row committed into room that
 * makeRoom grows in steps for all columns at once. Killed rows are flagged, their text counted as
 * garbage, and compact moves the live rows down, packs each arena and returns the map from old
 * rows to new. Date-times are kept naive as local milliseconds from Julian day zero; there are
 * also field definition checks and the size of a record.
 */
#include "platform/dataset/dataset_p.h"

#include <QSet>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace DataSetInternal {

namespace {
    constexpr int64_t msPerDay = 86400000;
    constexpr int maxTextSize = 1000000;
    // Rows of blank cells made at a time for the rows appended next.
    constexpr size_t roomStep = 8192;

    // Points a row's cell at the row before's bytes when that row holds the
    // same text (`same` compares them): texts written in runs, as an
    // account's holdings or one quote run's date are, are kept once, as a
    // load keeps them.
    template <typename Same> bool shareRowBefore(Column &c, size_t row, size_t len, Same same)
    {
        // Row 0 has no row before it, and an empty text needs no bytes.
        if (row == 0 || len == 0)
            return false;
        TextCell &before = c.txt[row - 1];
        if (before.len != len || !same(c.arena.data() + before.off))
            return false;
        TextCell &cell = c.txt[row];
        // The cell's own bytes go unread from now on unless other rows share them.
        if (!cell.shared)
            c.garbage += cell.len;
        // Both rows are marked shared, so a later edit of either gets new room from placeText
        // rather than writing over the other.
        before.shared = 1;
        cell = before;
        return true;
    }
} // namespace

void Column::setNull(size_t row, bool value)
{
    // Clearing a flag when none is set needs no vector; otherwise one flag per value, the size of
    // whichever value vector the type uses.
    if (null.empty()) {
        if (!value)
            return;
        null.assign(
            type == FieldType::Text ? txt.size() : std::max({ i32.size(), f64.size(), i64.size() }),
            0);
    }
    null[row] = value ? 1 : 0;
}

void Column::resize(size_t rows)
{
    if (!null.empty())
        null.resize(rows, 0);
    withValues([rows](auto &values) {
        using Value = typename std::decay_t<decltype(values)>::value_type;
        if constexpr (std::is_same_v<Value, TextCell>)
            values.resize(rows, TextCell {}); // setText reads the old cell
        else
            values.resize(rows); // new values are written by the caller
    });
}

void Column::reserve(size_t rows)
{
    withValues([rows](auto &values) { values.reserve(rows); });
}

char *Column::placeText(size_t row, size_t len)
{
    // Returns room for len bytes of the row's text, valid until the arena next grows.
    TextCell &cell = txt[row];
    // Other rows may still read shared bytes: the text gets room of its own.
    if (cell.shared)
        cell = TextCell {};
    garbage += cell.len;
    // Old length 10 and new length 6 add 4 bytes of garbage; only a longer text is appended.
    if (len <= cell.len) { // rewrite in place: keeps the arena from growing on edits
        garbage -= len;
    } else {
        // Offsets are 32 bits, so the arena cannot pass 4 GB.
        if (arena.size() + len > std::numeric_limits<uint32_t>::max())
            throw DataSetError(
                QStringLiteral("The table holds more text than it can keep (4 GB per field)"));
        cell.off = uint32_t(arena.size());
        growFor(arena, arena.size() + len);
        arena.resize(arena.size() + len);
    }
    cell.len = uint32_t(len);
    return arena.data() + cell.off;
}

void Column::setText(size_t row, const QByteArray &utf8)
{
    const size_t len = size_t(utf8.size());
    if (shareRowBefore(*this, row, len,
            [&](const char *bytes) { return std::memcmp(bytes, utf8.constData(), len) == 0; }))
        return;
    char *out = placeText(row, len);
    if (len > 0)
        std::memcpy(out, utf8.constData(), len);
}

void Column::setText(size_t row, QStringView text)
{
    setText(row, text, unitsOr(text));
}

void Column::setText(size_t row, QStringView text, char16_t allUnits)
{
    // ASCII, as account numbers, symbols and date keys are: a byte a
    // character, written straight into the arena without a UTF-8 copy.
    if (allUnits >= 0x80) {
        setText(row, text.toUtf8());
        return;
    }
    const char16_t *units = text.utf16();
    const size_t len = size_t(text.size());
    if (shareRowBefore(*this, row, len, [&](const char *bytes) {
            char16_t differ = 0; // one pass without branches, as unitsOr()
            for (size_t i = 0; i < len; ++i)
                differ |= units[i] ^ char16_t(uint8_t(bytes[i]));
            return differ == 0;
        }))
        return;
    char *out = placeText(row, len);
    for (size_t i = 0; i < len; ++i)
        out[i] = char(units[i]);
}

void Column::compactArena(const PodVector<uint8_t> &dead)
{
    // A bit for every arena byte a live cell points at. The bytes kept stay
    // in their order, so cells that overlapped still do.
    const size_t words = (arena.size() + 63) / 64;
    // A cell at offset 60 of length 10 sets bits 60 to 63 of word 0 and bits 0 to 5 of word 1.
    PodVector<uint64_t> used(words, 0);
    for (size_t row = 0; row < txt.size(); ++row) {
        TextCell &cell = txt[row];
        // Cells of dead rows and empty cells become blank, so no bit keeps their bytes.
        if ((row < dead.size() && dead[row]) || cell.len == 0) {
            cell = TextCell {};
            continue;
        }
        for (size_t at = cell.off, end = at + cell.len; at < end;) {
            const size_t bit = at % 64;
            const size_t n = std::min<size_t>(64 - bit, end - at);
            used[at / 64] |= (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1) << bit;
            at += n;
        }
    }
    // Bytes kept before each word: a cell's new offset.
    PodVector<uint32_t> keptBefore(words);
    size_t kept = 0;
    for (size_t w = 0; w < words; ++w) {
        keptBefore[w] = uint32_t(kept);
        kept += size_t(std::popcount(used[w]));
    }
    // A cell's new offset is the bytes kept before its word plus the kept bits below its offset in
    // that word.
    for (TextCell &cell : txt)
        if (cell.len > 0)
            cell.off = keptBefore[cell.off / 64]
                + uint32_t(
                    std::popcount(used[cell.off / 64] & ((uint64_t(1) << cell.off % 64) - 1)));
    SparsePodVector<char> packed;
    packed.reserve(kept);
    for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = used[w]; bits != 0;) {
            const int first = std::countr_zero(bits);
            const int run = std::countr_one(bits >> first);
            const char *from = arena.data() + w * 64 + size_t(first);
            packed.insert(packed.end(), from, from + run);
            // The copied run is cleared; a run reaching bit 63 would need a shift of 64, so the
            // word becomes 0.
            bits = run + first == 64 ? 0 : bits & ~uint64_t(0) << (first + run);
        }
    arena.swap(packed);
    garbage = 0;
}

// Drops every row and starts ids at 1; the last AutoInc field is taken.
void Store::setDefs(const QList<FieldDef> &fieldDefs)
{
    defs = fieldDefs;
    cols.assign(size_t(defs.size()), Column {});
    autoIncField = -1;
    for (int i = 0; i < defs.size(); ++i) {
        cols[size_t(i)].type = defs[i].type;
        if (defs[i].type == FieldType::AutoInc)
            autoIncField = i;
    }
    dead.clear();
    rows = deadCount = 0;
    nextId = 1;
}

size_t Store::addRow()
{
    stageRow();
    return commitStagedRow();
}

void Store::makeRoom()
{
    // Each column may take up to roomStep rows more, but no more than the smallest capacity after
    // growing, so the resize below never reallocates.
    size_t fits = rows + roomStep;
    const auto take = [&](auto &values) {
        growFor(values, rows + 1);
        fits = std::min(fits, values.capacity());
    };
    for (Column &c : cols) {
        if (!c.null.empty())
            take(c.null);
        c.withValues(take);
    }
    for (Column &c : cols)
        c.resize(fits); // numbers are left unwritten: setValue or post writes them
    room = fits;
}

size_t Store::commitStagedRow()
{
    // dead exists only once a row was killed, and is kept one flag per row from then on.
    stageRow();
    if (!dead.empty())
        dead.push_back(0);
    rowStaged = false;
    return rows++;
}

void Store::dropStagedRow()
{
    // The staged row at index rows is blanked, its text counted as garbage, so the next row starts
    // from empty cells.
    if (!rowStaged)
        return;
    for (Column &c : cols) {
        if (!c.null.empty())
            c.null[rows] = 0;
        if (c.type == FieldType::Text) {
            TextCell &cell = c.txt[rows];
            if (!cell.shared)
                c.garbage += cell.len;
            cell = TextCell {};
        }
    }
    rowStaged = false;
}

void Store::killRow(size_t row)
{
    // Dead flags are made at the first kill; killing a row twice changes nothing.
    if (dead.empty())
        dead.assign(rows, 0);
    if (dead[row])
        return;
    dead[row] = 1;
    ++deadCount;
    for (Column &c : cols)
        if (c.type == FieldType::Text && !c.txt[row].shared)
            c.garbage += c.txt[row].len;
}

RowList Store::compact()
{
    // Dead rows map to the largest uint32; with no dead rows the map is the identity and nothing
    // moves.
    RowList map(rows, std::numeric_limits<uint32_t>::max());
    if (deadCount == 0) {
        for (size_t i = 0; i < rows; ++i)
            map[i] = uint32_t(i);
        return map;
    }
    // Arenas are packed first, while the dead flags still mark the rows to drop.
    for (Column &c : cols)
        if (c.type == FieldType::Text)
            c.compactArena(dead);
    size_t to = 0;
    for (size_t from = 0; from < rows; ++from) {
        if (dead[from])
            continue;
        map[from] = uint32_t(to);
        if (to != from) {
            for (Column &c : cols) {
                if (!c.null.empty())
                    c.null[to] = c.null[from];
                switch (c.type) {
                case FieldType::AutoInc:
                case FieldType::Integer:
                case FieldType::Boolean:
                    c.i32[to] = c.i32[from];
                    break;
                case FieldType::Float:
                    c.f64[to] = c.f64[from];
                    break;
                case FieldType::DateTime:
                    c.i64[to] = c.i64[from];
                    break;
                case FieldType::Text:
                    c.txt[to] = c.txt[from];
                    break;
                }
            }
        }
        ++to;
    }
    // Room past the live rows is given up with the rows.
    rows = room = to;
    for (Column &c : cols)
        c.resize(rows);
    dead.clear();
    deadCount = 0;
    return map;
}

bool fitsNaive(const QDateTime &moment)
{
    const QDateTime local = moment.timeSpec() == Qt::LocalTime ? moment : moment.toLocalTime();
    const qint64 day = local.date().toJulianDay();
    // The day limits keep day * msPerDay within int64.
    return local.date().isValid() && day > std::numeric_limits<int64_t>::min() / msPerDay
        && day < std::numeric_limits<int64_t>::max() / msPerDay;
}

int64_t toNaive(const QDateTime &moment)
{
    const QDateTime local = moment.timeSpec() == Qt::LocalTime ? moment : moment.toLocalTime();
    return local.date().toJulianDay() * msPerDay + local.time().msecsSinceStartOfDay();
}

QDateTime fromNaive(int64_t value)
{
    int64_t day = value / msPerDay;
    int64_t ms = value % msPerDay;
    // Floor division: -1 ms gives day -1 and 86399999 ms.
    if (ms < 0) {
        ms += msPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

int recordSizeOf(const QList<FieldDef> &defs)
{
    int size = 0;
    for (const FieldDef &f : defs) {
        // An Integer and a Text of size 10 give 5 + 12 = 17 bytes.
        size += 1; // null flag
        switch (f.type) {
        case FieldType::AutoInc:
        case FieldType::Integer:
            size += 4;
            break;
        case FieldType::Boolean:
            size += 2;
            break;
        case FieldType::Float:
        case FieldType::DateTime:
            size += 8;
            break;
        case FieldType::Text:
            size += f.size + 1;
            break;
        }
    }
    return size;
}

void checkFieldDefs(const QList<FieldDef> &defs)
{
    QSet<QString> names;
    int autoIncs = 0;
    for (const FieldDef &f : defs) {
        if (f.name.trimmed().isEmpty())
            throw DataSetError(QStringLiteral("A field has no name"));
        if (f.name.contains(u'[') || f.name.contains(u']') || f.name.contains(u';'))
            throw DataSetError(
                QStringLiteral("Field name \"%1\" may not hold [ ] or ;").arg(f.name));
        if (f.name.toUtf8().size() > 255)
            throw DataSetError(QStringLiteral("Field name \"%1\" is too long").arg(f.name));
        // Names are compared lowercased, so "Price" and "price" clash.
        if (names.contains(f.name.toLower()))
            throw DataSetError(QStringLiteral("Field \"%1\" is defined twice").arg(f.name));
        names.insert(f.name.toLower());
        if (f.type == FieldType::Text && (f.size < 1 || f.size > maxTextSize))
            throw DataSetError(QStringLiteral("Text field \"%1\" needs a size from 1 to %2, not %3")
                                   .arg(f.name)
                                   .arg(maxTextSize)
                                   .arg(f.size));
        // Only a second AutoInc field throws.
        if (f.type == FieldType::AutoInc && ++autoIncs > 1)
            throw DataSetError(QStringLiteral("A table may have only one auto-increment field"));
    }
}

} // namespace DataSetInternal
