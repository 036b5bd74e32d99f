#include "platform/dataset/dataset.h"

#include "platform/dataset/dataset_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

using namespace DataSetInternal;

DataSetError::DataSetError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString DataSetError::message() const
{
    return QString::fromStdString(what());
}

namespace {

// A value turned into the storage form of one field, for filters and look-ups.
struct Key
{
    bool null = false;
    QByteArray text;
    double f = 0;
    int64_t i = 0;
};

struct Term
{
    int field = -1;
    FilterOp op = FilterOp::Equal;
    Key key;
};

int compareBytes(const char *a, size_t alen, const char *b, size_t blen)
{
    const size_t common = std::min(alen, blen);
    const int c = common ? std::memcmp(a, b, common) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return alen < blen ? -1 : alen > blen ? 1 : 0;
}

int compareDouble(double a, double b)
{
    const bool an = std::isnan(a), bn = std::isnan(b);
    if (an || bn)
        return an == bn ? 0 : an ? 1 : -1; // NaN after every number keeps the order total
    return a < b ? -1 : a > b ? 1 : 0;
}

template <typename T> int compareInt(T a, T b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Compares two rows of one column: nulls first; a null text counts as "".
int compareCells(const Column &c, size_t a, size_t b)
{
    if (c.type == FieldType::Text) {
        const TextCell &x = c.txt[a], &y = c.txt[b];
        return compareBytes(c.arena.data() + x.off, c.isNull(a) ? 0 : x.len, c.arena.data() + y.off,
                            c.isNull(b) ? 0 : y.len);
    }
    const bool an = c.isNull(a), bn = c.isNull(b);
    if (an || bn)
        return an == bn ? 0 : an ? -1 : 1;
    switch (c.type) {
    case FieldType::Float: return compareDouble(c.f64[a], c.f64[b]);
    case FieldType::DateTime: return compareInt(c.i64[a], c.i64[b]);
    default: return compareInt(c.i32[a], c.i32[b]);
    }
}

// Compares a cell with a key. Returns false in `comparable` when a number,
// date or Boolean cell is null (it then matches no filter term).
int compareKey(const Column &c, size_t row, const Key &k, bool &comparable)
{
    comparable = true;
    if (c.type == FieldType::Text) {
        const size_t len = c.isNull(row) ? 0 : c.txt[row].len;
        return compareBytes(c.arena.data() + c.txt[row].off, len, k.text.constData(), size_t(k.text.size()));
    }
    if (c.isNull(row)) {
        comparable = false;
        return 0;
    }
    switch (c.type) {
    case FieldType::Float: return compareDouble(c.f64[row], k.f);
    case FieldType::DateTime: return compareInt<int64_t>(c.i64[row], k.i);
    default: return compareInt<int64_t>(c.i32[row], k.i);
    }
}

// Equality of a cell with a look-up or filter key: a null key matches a null
// cell (for text also an empty one).
bool cellEqualsKey(const Column &c, size_t row, const Key &k)
{
    if (k.null)
        return c.type == FieldType::Text ? (c.isNull(row) || c.txt[row].len == 0) : c.isNull(row);
    bool comparable;
    return compareKey(c, row, k, comparable) == 0 && comparable;
}

QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::AutoInc: return QStringLiteral("auto-increment");
    case FieldType::Text: return QStringLiteral("text");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::DateTime: return QStringLiteral("date-time");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Integer: return QStringLiteral("integer");
    }
    return {};
}

[[noreturn]] void cannotConvert(const FieldDef &f, const QVariant &v)
{
    throw DataSetError(QStringLiteral("Value \"%1\" does not fit %2 field %3")
                           .arg(v.toString(), typeName(f.type), f.name));
}

bool isStringLike(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

// Converts a caller's value to the canonical QVariant of a field: QString,
// double, QDateTime, bool or int; an invalid QVariant is null. Text longer
// than the field is cut to its size (as the data links and the old engine did).
QVariant convertIn(const FieldDef &f, const QVariant &v)
{
    if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr)
        return {};
    switch (f.type) {
    case FieldType::Text: {
        QString s = v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
        if (s.size() > f.size) {
            int cut = f.size;
            if (cut > 0 && s.at(cut - 1).isHighSurrogate())
                --cut; // never split a surrogate pair
            s.truncate(cut);
        }
        return s;
    }
    case FieldType::Float: {
        bool ok = false;
        double d;
        if (isStringLike(v)) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            d = s.toDouble(&ok);
        } else {
            d = v.toDouble(&ok);
        }
        if (!ok)
            cannotConvert(f, v);
        return d;
    }
    case FieldType::Integer: {
        bool ok = false;
        qint64 n = 0;
        if (isStringLike(v)) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            n = s.toLongLong(&ok);
        } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
            const double d = v.toDouble();
            ok = std::isfinite(d) && std::fabs(d) < 9e15;
            if (ok)
                n = qRound64(d);
        } else {
            n = v.toLongLong(&ok);
        }
        if (!ok || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            cannotConvert(f, v);
        return int(n);
    }
    case FieldType::Boolean: {
        if (v.metaType().id() == QMetaType::Bool)
            return v.toBool();
        if (isStringLike(v)) {
            const QString s = v.toString().trimmed().toLower();
            if (s.isEmpty())
                return {};
            if (s == u"true" || s == u"1")
                return true;
            if (s == u"false" || s == u"0")
                return false;
            cannotConvert(f, v);
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            cannotConvert(f, v);
        return d != 0;
    }
    case FieldType::DateTime: {
        const QVariant in = [&]() -> QVariant {
            const int id = v.metaType().id();
            if (id == QMetaType::QDateTime) {
                // Kept as given when it is local time already: building a local
                // date-time consults the time zone files every time.
                const QDateTime dt = v.toDateTime();
                if (!dt.isValid())
                    return {};
                return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
            }
            if (id == QMetaType::QDate) {
                const QDate date = v.toDate();
                return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant();
            }
            if (isStringLike(v)) {
                const QString s = v.toString().trimmed();
                if (s.isEmpty())
                    return {};
                QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
                if (!dt.isValid()) {
                    const QDate date = QDate::fromString(s, Qt::ISODate);
                    if (date.isValid())
                        dt = QDateTime(date, QTime(0, 0));
                }
                if (!dt.isValid())
                    cannotConvert(f, v);
                return QDateTime(dt.date(), dt.time());
            }
            cannotConvert(f, v);
        }();
        // Qt holds dates far beyond what the millisecond count of a file can.
        if (in.isValid() && !fitsNaive(in.toDateTime()))
            cannotConvert(f, v);
        return in;
    }
    case FieldType::AutoInc:
        throw DataSetError(QStringLiteral("Field %1 is an auto-increment field and cannot be written").arg(f.name));
    }
    return {};
}

// A filter or look-up value in a field's storage form.
Key makeKey(const FieldDef &f, const QVariant &value)
{
    Key k;
    if (!value.isValid()) {
        k.null = true;
        return k;
    }
    if (f.type == FieldType::Text) {
        k.text = value.toString().toUtf8();
        return k;
    }
    if (f.type == FieldType::AutoInc) {
        FieldDef asInt = f;
        asInt.type = FieldType::Integer;
        return makeKey(asInt, value);
    }
    const QVariant v = convertIn(f, value);
    if (!v.isValid()) {
        k.null = true;
        return k;
    }
    switch (f.type) {
    case FieldType::Float: k.f = v.toDouble(); break;
    case FieldType::DateTime: k.i = toNaive(v.toDateTime()); break;
    case FieldType::Boolean: k.i = v.toBool() ? 1 : 0; break;
    default: k.i = v.toInt(); break;
    }
    return k;
}

QVariant readCell(const Column &c, size_t row)
{
    if (c.isNull(row))
        return {};
    switch (c.type) {
    case FieldType::Text: return QString::fromUtf8(c.textData(row), qsizetype(c.txt[row].len));
    case FieldType::Float: return c.f64[row];
    case FieldType::DateTime: return fromNaive(c.i64[row]);
    case FieldType::Boolean: return c.i32[row] != 0;
    case FieldType::AutoInc:
    case FieldType::Integer: return int(c.i32[row]);
    }
    return {};
}

void writeCell(Column &c, size_t row, const QVariant &v)
{
    const bool null = !v.isValid();
    c.setNull(row, null);
    switch (c.type) {
    case FieldType::Text:
        // Values come in as QString (see convertIn): read in place, no copy.
        if (null)
            c.setText(row, QByteArray());
        else if (v.metaType() == QMetaType::fromType<QString>())
            c.setText(row, QStringView(*static_cast<const QString *>(v.constData())));
        else
            c.setText(row, v.toString().toUtf8());
        break;
    case FieldType::Float: c.f64[row] = null ? 0.0 : v.toDouble(); break;
    case FieldType::DateTime: c.i64[row] = null ? 0 : toNaive(v.toDateTime()); break;
    case FieldType::Boolean: c.i32[row] = null ? 0 : (v.toBool() ? 1 : 0); break;
    case FieldType::AutoInc:
    case FieldType::Integer: c.i32[row] = null ? 0 : v.toInt(); break;
    }
}

QString fileError(const QString &path, const QString &verb, const QString &reason)
{
    return QStringLiteral("Cannot %1 table file \"%2\": %3").arg(verb, QDir::toNativeSeparators(path), reason);
}

// Copies one cell between two stores of the same field list.
void copyCell(Column &to, size_t row, const Column &from, size_t fromRow)
{
    const bool null = from.isNull(fromRow);
    to.setNull(row, null);
    switch (to.type) {
    case FieldType::Text:
        to.setText(row, null ? QByteArray()
                             : QByteArray::fromRawData(from.textData(fromRow), qsizetype(from.txt[fromRow].len)));
        break;
    case FieldType::Float: to.f64[row] = from.f64[fromRow]; break;
    case FieldType::DateTime: to.i64[row] = from.i64[fromRow]; break;
    default: to.i32[row] = from.i32[fromRow]; break;
    }
}

// Applies an append block: rows replace the row with the same auto-increment
// value or are added at the end; deleted values remove their rows.
class BlockApplier
{
public:
    explicit BlockApplier(Store &store) : m_store(store)
    {
        for (size_t r = 0; r < store.rows; ++r)
            m_maxBaseId = std::max(m_maxBaseId, store.cols[size_t(store.autoIncField)].i32[r]);
    }
    void apply(const Store &rows, const std::vector<int32_t> &deleted)
    {
        const size_t id = size_t(m_store.autoIncField);
        for (size_t r = 0; r < rows.rows; ++r) {
            size_t row = findRow(rows.cols[id].i32[r]);
            if (row == npos) {
                row = m_store.addRow();
                m_added.emplace(rows.cols[id].i32[r], row);
            }
            for (size_t f = 0; f < m_store.cols.size(); ++f)
                copyCell(m_store.cols[f], row, rows.cols[f], r);
        }
        for (int32_t value : deleted)
            if (const size_t row = findRow(value); row != npos)
                m_store.killRow(row);
        m_store.nextId = std::max(m_store.nextId, rows.nextId);
    }

private:
    static constexpr size_t npos = size_t(-1);
    size_t findRow(int32_t value)
    {
        size_t row = npos;
        if (const auto it = m_added.find(value); it != m_added.end())
            row = it->second;
        else if (value <= m_maxBaseId) { // rows the blocks only add never need the look-up
            if (m_byId.empty())
                for (size_t r = 0; r < m_store.rows; ++r)
                    m_byId.emplace(m_store.cols[size_t(m_store.autoIncField)].i32[r], r);
            if (const auto it = m_byId.find(value); it != m_byId.end())
                row = it->second;
        }
        return row != npos && m_store.isDead(row) ? npos : row;
    }
    Store &m_store;
    int32_t m_maxBaseId = std::numeric_limits<int32_t>::min();
    std::unordered_map<int32_t, size_t> m_byId, m_added;
};

// A whole file mapped for reading. Its pages are entered into the mapping
// at once: one call instead of a page fault for every 4 KB the decoder
// reaches; a very large one is entered and given back piece by piece as it
// is read (MappedPages). No data when the file is empty or cannot be mapped.
struct WholeFileMap
{
    const char *data = nullptr;
    size_t size = 0;

    WholeFileMap(int fd, size_t bytes)
    {
        const int populate = bytes < pagedLoadFrom ? MAP_POPULATE : 0;
        void *p = bytes > 0 ? ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | populate, fd, 0) : MAP_FAILED;
        if (p != MAP_FAILED) {
            data = static_cast<const char *>(p);
            size = bytes;
        }
    }
    ~WholeFileMap()
    {
        if (data)
            ::munmap(const_cast<char *>(data), size);
    }
    WholeFileMap(const WholeFileMap &) = delete;
    WholeFileMap &operator=(const WholeFileMap &) = delete;
};

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

struct DataSet::Impl
{
    DataSet *q = nullptr;
    QList<FieldDef> defs;
    QString fileName, filterText, indexText;

    bool active = false;
    State state = State::Inactive;
    Store store;
    bool modified = false;

    // The view: physical rows that pass the filter, in index order (ties by
    // physical position, which keeps the sort stable).
    RowList view;
    int cur = -1;
    bool eofFlag = true, bofFlag = true;
    std::vector<Term> terms;
    std::vector<int> indexFields;
    // Every live row in index order (ties by physical row), the order each
    // view is cut from: a filter on the leading index fields becomes a
    // binary search and no filter needs a sort. Built on first use after a
    // load or an index change, then kept in step by post and delete.
    RowList ordered;
    bool orderedValid = false;
    // Rows posted since `ordered` was last read, not yet in it: merged in
    // one pass when it is next read, so a batch of posts to a large table
    // (a quote run's history snapshots) does not move half of its order for
    // every row.
    RowList orderedPosted;

    // The table file as this table last loaded or wrote it: which file it
    // was, how long, where its last whole append block ends and how long
    // its table part is. Appending is safe only to that very file.
    struct Disk
    {
        bool known = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0, validEnd = 0, baseSize = 0;

        // `st` is this very file, still as long as it was left.
        bool unchanged(const struct stat &st) const
        {
            return st.st_dev == device && st.st_ino == inode && qint64(st.st_size) == size;
        }
    } disk;
    // What changed since the file was last in step with the rows: rows
    // posted and auto-increment values deleted. `journalComplete` false means
    // only a whole write can bring the file up to date.
    std::vector<uint32_t> journalRows;
    std::vector<int32_t> journalDeleted;
    bool journalComplete = false;

    // disableControls() depth, and whether a signal the controls follow was
    // held back meanwhile.
    int controlsDisabled = 0;
    bool controlsStale = false;

    // The row being edited or inserted. While editing, a field not set yet
    // is read from the stored row: edit() copies nothing (a quote run edits
    // a row per holding and sets two fields of it), and post() writes back
    // only the fields that were set.
    QVariantList pending;
    std::vector<bool> pendingSet;
    bool rowModified = false;
    size_t editRow = 0;
    int savedCur = -1;
    bool savedEof = true, savedBof = true;

    // Why the last open() failed, for every later "not open" message.
    QString loadError;

    void requireActive(const char *what) const
    {
        if (!active && !loadError.isEmpty())
            throw DataSetError(QStringLiteral("Cannot %1: the table %2 is not open, as it could not be loaded: %3")
                                   .arg(QLatin1String(what), tableName(), loadError));
        if (!active)
            throw DataSetError(QStringLiteral("Cannot %1: the table %2 is not open")
                                   .arg(QLatin1String(what), tableName()));
    }
    QString tableName() const
    {
        return fileName.isEmpty() ? QStringLiteral("(no file)") : QStringLiteral("\"%1\"").arg(fileName);
    }
    void requireField(int field) const
    {
        if (field < 0 || field >= defs.size())
            throw DataSetError(QStringLiteral("Field position %1 is outside the table %2 (%3 fields)")
                                   .arg(field)
                                   .arg(tableName())
                                   .arg(defs.size()));
    }
    int requireFieldByName(const QString &name, const QList<FieldDef> &list) const
    {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        throw DataSetError(QStringLiteral("Field \"%1\" not found in table %2").arg(name, tableName()));
    }

    std::vector<Term> resolveFilter(const QString &text, const QList<FieldDef> &list) const
    {
        std::vector<Term> out;
        for (const FilterTerm &t : parseFilter(text)) {
            Term term;
            term.field = requireFieldByName(t.field, list);
            term.op = t.op;
            try {
                term.key = makeKey(list[term.field], t.value);
            } catch (const DataSetError &) {
                throw DataSetError(QStringLiteral("Filter \"%1\": '%2' is not a valid %3 value for field %4")
                                       .arg(text, t.value, typeName(list[term.field].type), list[term.field].name));
            }
            out.push_back(term);
        }
        return out;
    }

    std::vector<int> resolveIndex(const QString &text, const QList<FieldDef> &list) const
    {
        std::vector<int> out;
        for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
            const QString name = part.trimmed();
            if (!name.isEmpty())
                out.push_back(requireFieldByName(name, list));
        }
        return out;
    }

    bool matches(size_t row) const
    {
        for (const Term &t : terms) {
            if (t.key.null) { // an empty value for a number, date or Boolean: only "=" on nulls passes
                if (t.op != FilterOp::Equal || !cellEqualsKey(store.cols[size_t(t.field)], row, t.key))
                    return false;
                continue;
            }
            bool comparable;
            const int c = compareKey(store.cols[size_t(t.field)], row, t.key, comparable);
            if (!comparable)
                return false;
            switch (t.op) {
            case FilterOp::Equal:
                if (c != 0)
                    return false;
                break;
            case FilterOp::GreaterEqual:
                if (c < 0)
                    return false;
                break;
            case FilterOp::LessEqual:
                if (c > 0)
                    return false;
                break;
            }
        }
        return true;
    }

    bool less(uint32_t a, uint32_t b) const
    {
        for (int f : indexFields) {
            const int c = compareCells(store.cols[size_t(f)], a, b);
            if (c != 0)
                return c < 0;
        }
        return a < b;
    }

    void rebuildView()
    {
        view.clear();
        const bool gaps = store.deadCount > 0;
        if (!indexFields.empty()) {
            ensureOrdered();
            if (terms.empty()) {
                view = ordered;
                return;
            }
            const auto [from, to] = indexRange();
            for (auto it = from; it != to; ++it)
                if (matches(*it))
                    view.push_back(*it);
            return;
        }
        if (terms.empty() && !gaps) {
            view.resize(store.rows);
            for (size_t r = 0; r < store.rows; ++r)
                view[r] = uint32_t(r);
        } else {
            for (size_t r = 0; r < store.rows; ++r)
                if (!(gaps && store.dead[r]) && matches(r))
                    view.push_back(uint32_t(r));
        }
    }

    void ensureOrdered()
    {
        if (orderedValid) {
            mergeOrderedPosted();
            return;
        }
        orderedPosted.clear();
        ordered.clear();
        // Room for the rows posted after a load, which would otherwise
        // move the whole order at the first one.
        ordered.reserve(store.liveRows() + store.liveRows() / 64 + 16);
        for (size_t r = 0; r < store.rows; ++r)
            if (!store.isDead(r))
                ordered.push_back(uint32_t(r));
        sortRows(ordered);
        orderedValid = true;
    }

    // The leading index fields that the filter pins to one text value, as
    // (field, key) pairs in index order.
    std::vector<std::pair<int, const Key *>> pinnedPrefix() const
    {
        std::vector<std::pair<int, const Key *>> out;
        for (int f : indexFields) {
            if (store.cols[size_t(f)].type != FieldType::Text)
                break;
            const Key *key = nullptr;
            for (const Term &t : terms)
                if (t.field == f && t.op == FilterOp::Equal && !t.key.null)
                    key = &t.key;
            if (!key)
                break;
            out.emplace_back(f, key);
        }
        return out;
    }

    // The stretch of `rows` (sorted by the index) whose leading fields equal
    // the keys; all of it when there are none.
    using RowIt = RowList::const_iterator;
    std::pair<RowIt, RowIt> equalRange(const RowList &rows,
                                       const std::vector<std::pair<int, const Key *>> &keys) const
    {
        if (keys.empty())
            return {rows.begin(), rows.end()};
        auto cmp = [&](uint32_t row) {
            bool comparable;
            for (const auto &[f, key] : keys)
                if (const int c = compareKey(store.cols[size_t(f)], row, *key, comparable))
                    return c;
            return 0;
        };
        const auto from = std::partition_point(rows.begin(), rows.end(), [&](uint32_t r) { return cmp(r) < 0; });
        const auto to = std::partition_point(from, rows.end(), [&](uint32_t r) { return cmp(r) == 0; });
        return {from, to};
    }

    std::pair<RowIt, RowIt> indexRange() const { return equalRange(ordered, pinnedPrefix()); }

    // Sorts rows by the index, ties by physical row. Rows mostly in order
    // already (a file stored in index order, then rows added at its end) keep
    // their sorted head; only the tail is sorted and merged in.
    void sortRows(RowList &rows) const
    {
        size_t head = rows.empty() ? 0 : 1;
        while (head < rows.size() && less(rows[head - 1], rows[head]))
            ++head;
        if (head == rows.size())
            return;
        if (head < rows.size() / 2) {
            sortByKeys(rows.begin(), rows.end());
            return;
        }
        sortByKeys(rows.begin() + std::ptrdiff_t(head), rows.end());
        std::inplace_merge(rows.begin(), rows.begin() + std::ptrdiff_t(head), rows.end(),
                           [this](uint32_t a, uint32_t b) { return less(a, b); });
    }

    // Keeps `ordered` in step with a row that was added, changed or removed.
    void orderedRemove(uint32_t row)
    {
        if (!orderedValid)
            return;
        if (const auto posted = std::find(orderedPosted.begin(), orderedPosted.end(), row);
            posted != orderedPosted.end()) {
            orderedPosted.erase(posted);
            return;
        }
        const auto it = std::find(ordered.begin(), ordered.end(), row);
        if (it != ordered.end())
            ordered.erase(it);
    }
    void orderedInsert(uint32_t row)
    {
        if (orderedValid)
            orderedPosted.push_back(row);
    }
    // Puts the posted rows into `ordered`: each finds its place by binary
    // search, and the rows between two places move once, from the back.
    void mergeOrderedPosted()
    {
        if (orderedPosted.empty())
            return;
        const auto byIndex = [this](uint32_t a, uint32_t b) { return less(a, b); };
        std::sort(orderedPosted.begin(), orderedPosted.end(), byIndex);
        size_t from = ordered.size();
        size_t to = from + orderedPosted.size();
        ordered.resize(to);
        for (size_t i = orderedPosted.size(); i-- > 0;) {
            const uint32_t row = orderedPosted[i];
            const size_t at = size_t(std::upper_bound(ordered.begin(), ordered.begin() + std::ptrdiff_t(from), row,
                                                      byIndex) - ordered.begin());
            std::memmove(ordered.data() + (to - (from - at)), ordered.data() + at, (from - at) * sizeof(uint32_t));
            to -= from - at;
            from = at;
            ordered[--to] = row;
        }
        orderedPosted.clear();
    }

    // Sorts the view by the index, ties by physical row. The first two index
    // fields are turned into order-preserving 64-bit keys (the first eight
    // bytes of a text) kept next to the row, so most comparisons never touch
    // the columns; only texts longer than eight bytes with equal keys and
    // further index fields go back to them.
    struct SortEntry
    {
        uint64_t k[2];
        uint32_t aux[2]; // text: byte length; other types: 0 null, 1 value
        uint32_t row;
    };
    static uint32_t textLength(const Column &c, size_t row) { return c.isNull(row) ? 0 : c.txt[row].len; }
    // The first eight bytes of a text (zero after a shorter one) as a number
    // that orders like them: one load where the arena holds eight bytes from
    // the text's start, byte by byte only at the arena's very end.
    static uint64_t textKey(const Column &c, size_t row, uint32_t len)
    {
        if (len == 0)
            return 0;
        const uint32_t off = c.txt[row].off;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(c.arena.data()) + off;
        if (size_t(off) + 8 <= c.arena.size()) {
            const uint64_t k = qFromBigEndian<quint64>(p);
            return len >= 8 ? k : k & ~uint64_t(0) << (64 - 8 * len);
        }
        uint64_t k = 0;
        for (uint32_t i = 0; i < std::min<uint32_t>(len, 8); ++i)
            k |= uint64_t(p[i]) << (56 - 8 * i);
        return k;
    }
    static uint64_t sortKey(const Column &c, size_t row, uint32_t &aux)
    {
        if (c.type == FieldType::Text) {
            aux = textLength(c, row);
            return textKey(c, row, aux);
        }
        if (c.isNull(row)) {
            aux = 0;
            return 0;
        }
        aux = 1;
        switch (c.type) {
        case FieldType::Float: {
            double d = c.f64[row];
            if (std::isnan(d))
                d = std::numeric_limits<double>::quiet_NaN();
            else if (d == 0)
                d = 0.0; // -0 equals 0
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
        }
        case FieldType::DateTime: return uint64_t(c.i64[row]) ^ (uint64_t(1) << 63);
        default: return uint64_t(uint32_t(c.i32[row]) ^ 0x80000000u);
        }
    }
    // Short texts alone (account numbers, symbols): the length fits in the
    // key's last byte, which the text leaves zero, and each key then orders
    // its rows by itself.
    bool textIndexOfTwo() const
    {
        return indexFields.size() <= 2
               && std::all_of(indexFields.begin(), indexFields.end(),
                              [this](int f) { return store.cols[size_t(f)].type == FieldType::Text; });
    }
    // The keys of one row under such an index (the second zero when there is
    // no second field); false at a text of eight bytes or more.
    bool shortTextKey(uint32_t row, unsigned __int128 &key) const
    {
        uint64_t k[2] = {0, 0};
        for (size_t f = 0; f < indexFields.size(); ++f) {
            const Column &c = store.cols[size_t(indexFields[f])];
            const uint32_t len = textLength(c, row);
            if (len >= 8)
                return false;
            k[f] = textKey(c, row, len) | len;
        }
        key = static_cast<unsigned __int128>(k[0]) << 64 | k[1];
        return true;
    }
    // Bytes that every key shares cannot change the order: each key is cut
    // down to the bytes that differ somewhere (account numbers and symbols
    // differ in few) and radix sorted on those. False when a text is too
    // long or the rows are not in ascending order.
    bool sortByShortTexts(RowList::iterator begin, size_t count) const
    {
        using Wide = unsigned __int128;
        Wide key, any = 0, all = ~Wide(0);
        for (size_t i = 0; i < count; ++i) {
            if (!shortTextKey(begin[std::ptrdiff_t(i)], key))
                return false;
            any |= key;
            all &= key;
        }
        // Runs of up to eight differing bytes, most significant first.
        struct Run
        {
            int shift;
            int bits;
            uint64_t mask;
        };
        std::vector<Run> runs;
        int bytes = 0;
        const Wide differ = any ^ all;
        for (int b = 15; b >= 0; --b) {
            if (!((differ >> (8 * b)) & 0xff))
                continue;
            if (!runs.empty() && runs.back().shift == 8 * (b + 1) && runs.back().bits < 64) {
                runs.back().shift -= 8;
                runs.back().bits += 8;
                runs.back().mask = runs.back().mask << 8 | 0xff;
            } else {
                runs.push_back({8 * b, 8, 0xff});
            }
            ++bytes;
        }
        // Packed into the smallest word that holds them: every byte less per
        // key is memory the sort need not enter for the first time.
        const auto sortPacked = [&](auto zero) {
            using Packed = decltype(zero);
            PodVector<Packed> packed(count);
            for (size_t i = 0; i < count; ++i) {
                shortTextKey(begin[std::ptrdiff_t(i)], key);
                Wide out = 0;
                for (const Run &run : runs)
                    out = out << run.bits | (uint64_t(key >> run.shift) & run.mask);
                packed[i] = Packed(out);
            }
            return radixSortRows(&*begin, count, packed, bytes);
        };
        return bytes <= 4 ? sortPacked(uint32_t()) : bytes <= 8 ? sortPacked(uint64_t()) : sortPacked(Wide());
    }
    void sortByKeys(RowList::iterator begin, RowList::iterator end) const
    {
        const size_t count = size_t(end - begin);
        if (textIndexOfTwo() && sortByShortTexts(begin, count))
            return;
        const size_t keyed = std::min<size_t>(indexFields.size(), 2);
        const Column *kc[2] = {&store.cols[size_t(indexFields[0])],
                               keyed > 1 ? &store.cols[size_t(indexFields[1])] : nullptr};
        PodVector<SortEntry> entries(count);
        for (size_t i = 0; i < count; ++i) {
            SortEntry &e = entries[i];
            e.row = begin[std::ptrdiff_t(i)];
            e.k[1] = 0;
            e.aux[1] = 0;
            for (size_t f = 0; f < keyed; ++f)
                e.k[f] = sortKey(*kc[f], e.row, e.aux[f]);
        }
        std::sort(entries.begin(), entries.end(), [&](const SortEntry &a, const SortEntry &b) {
            for (size_t f = 0; f < keyed; ++f) {
                if (a.k[f] != b.k[f])
                    return kc[f]->type == FieldType::Text || a.aux[f] == b.aux[f] ? a.k[f] < b.k[f]
                                                                                   : a.aux[f] < b.aux[f];
                if (kc[f]->type == FieldType::Text) {
                    if (a.aux[f] <= 8 && b.aux[f] <= 8) {
                        if (a.aux[f] != b.aux[f])
                            return a.aux[f] < b.aux[f];
                    } else if (const int c = compareCells(*kc[f], a.row, b.row)) {
                        return c < 0;
                    }
                } else if (a.aux[f] != b.aux[f]) {
                    return a.aux[f] < b.aux[f];
                }
            }
            for (size_t f = keyed; f < indexFields.size(); ++f)
                if (const int c = compareCells(store.cols[size_t(indexFields[f])], a.row, b.row))
                    return c < 0;
            return a.row < b.row;
        });
        for (size_t i = 0; i < count; ++i)
            begin[std::ptrdiff_t(i)] = entries[i].row;
    }

    void placeFirst()
    {
        cur = view.empty() ? -1 : 0;
        bofFlag = true;
        eofFlag = view.empty();
    }

    // An empty value for every field, in the list the last row used: a row
    // appended after another allocates nothing.
    void clearPending()
    {
        pending.clear();
        pending.resize(defs.size());
    }

    QVariant pendingValue(int field) const
    {
        if (state == State::Edit && !pendingSet[size_t(field)])
            return readCell(store.cols[size_t(field)], editRow);
        return pending[field];
    }

    void compactIfWorthIt()
    {
        if (store.deadCount < 4096 || store.deadCount * 2 < store.rows)
            return;
        const RowList map = store.compact();
        for (uint32_t &r : view)
            r = map[r];
        if (orderedValid) {
            for (uint32_t &r : ordered)
                r = map[r];
            for (uint32_t &r : orderedPosted)
                r = map[r];
        }
        std::vector<uint32_t> journal;
        for (uint32_t r : journalRows)
            if (map[r] != std::numeric_limits<uint32_t>::max())
                journal.push_back(map[r]);
        journalRows.swap(journal);
        if (state == State::Edit)
            editRow = map[editRow];
    }

    void compactTextIfWorthIt()
    {
        for (Column &c : store.cols)
            if (c.type == FieldType::Text && c.garbage > (1u << 20) && c.garbage * 2 > c.arena.size())
                c.compactArena(store.dead);
    }

    Store readFile(const QString &path, Disk *seen = nullptr) const
    {
        if (path.isEmpty())
            throw DataSetError(QStringLiteral("Cannot open the table: it has no file name"));
        QFile file(path);
        if (!file.exists())
            throw DataSetError(fileError(path, QStringLiteral("open"), QStringLiteral("the file does not exist")));
        if (!file.open(QIODevice::ReadOnly))
            throw DataSetError(fileError(path, QStringLiteral("open"), file.errorString()));
        // Mapped rather than read: the columns are copied straight out of
        // the page cache. Table files are replaced by rename, or appended to
        // and cut back at their end by this thread, never while it reads.
        const qint64 size = file.size();
        QByteArray bytes;
        const char *data = nullptr;
        const WholeFileMap mapped(file.handle(), size_t(std::max<qint64>(size, 0)));
        if (mapped.data) {
            data = mapped.data;
        } else {
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw DataSetError(fileError(path, QStringLiteral("open"), file.errorString()));
            data = bytes.constData();
        }
        const size_t total = mapped.data ? mapped.size : size_t(bytes.size());
        try {
            const size_t base = tableLength(data, total);
            std::optional<MappedPages> pages;
            if (mapped.data && mapped.size >= pagedLoadFrom)
                pages.emplace(mapped.data, mapped.size);
            Store store = decodeTable(data, base, pages ? &*pages : nullptr);
            // Append blocks follow. Only the last one written can be cut
            // short (a crash or a full disk in mid-append): it is dropped and
            // the table is as before that save. Any other bad block is damage.
            size_t at = base;
            std::optional<BlockApplier> applier;
            for (int number = 1; at < total; ++number) {
                AppendBlock block;
                size_t length = 0;
                QString why;
                const BlockRead read = readBlock(data + at, total - at, block, length, &why);
                if (read == BlockRead::CutShort && !wholeBlockFollows(data + at, total - at))
                    break;
                const auto damagedBlock = [&](const QString &reason) {
                    return DataSetError(QStringLiteral("the file is damaged (block of changes %1, at byte %2: %3)")
                                            .arg(number)
                                            .arg(at)
                                            .arg(reason));
                };
                if (read != BlockRead::Whole)
                    throw damagedBlock(why.isEmpty() ? QStringLiteral("cut short") : why);
                Store rows;
                try {
                    rows = decodeTable(block.table, block.tableSize);
                } catch (const DataSetError &e) {
                    throw damagedBlock(e.message());
                }
                if (rows.defs != store.defs)
                    throw damagedBlock(QStringLiteral("its fields are not the table's"));
                if (store.autoIncField < 0)
                    throw damagedBlock(QStringLiteral("the table has no ID field to apply it by"));
                if (!applier)
                    applier.emplace(store);
                applier->apply(rows, block.deleted);
                at += length;
            }
            if (seen) {
                struct stat st;
                seen->known = ::fstat(file.handle(), &st) == 0;
                seen->device = st.st_dev;
                seen->inode = st.st_ino;
                seen->size = qint64(total);
                seen->validEnd = qint64(at);
                seen->baseSize = qint64(base);
            }
            return store;
        } catch (const DataSetError &e) {
            throw DataSetError(fileError(path, QStringLiteral("open"), e.message()));
        }
    }

    // Writes the whole table, its rows in index order when it has one, so
    // that the next open finds them sorted.
    void writeFile(const QString &path)
    {
        if (path.isEmpty())
            throw DataSetError(QStringLiteral("Cannot save the table: it has no file name"));
        const RowList *rows = nullptr;
        if (!indexFields.empty()) {
            ensureOrdered();
            rows = &ordered;
        }
        AtomicFile file(path);
        const ByteSink sink = [&file](const char *p, size_t n) { return file.write(p, qint64(n)); };
        if (!file.open() || !writeTable(store, sink, rows) || !file.commit())
            throw DataSetError(fileError(path, QStringLiteral("write"), file.errorString()));
        if (isOwnFile(path)) {
            struct stat st;
            disk.known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
            disk.device = st.st_dev;
            disk.inode = st.st_ino;
            disk.size = disk.validEnd = disk.baseSize = qint64(st.st_size);
            clearJournal();
        }
    }

    // True when the table file is still the one this table last loaded,
    // wrote or appended to (the same file, as long).
    bool fileAsLeft() const
    {
        if (!disk.known || fileName.isEmpty())
            return false;
        struct stat st;
        return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 && disk.unchanged(st);
    }


    // True when the file holds exactly the posted rows: it is still as this
    // table last loaded, wrote or appended to it, and nothing changed since.
    bool fileInStep() const
    {
        return !modified && journalRows.empty() && journalDeleted.empty() && fileAsLeft();
    }

    bool isOwnFile(const QString &path) const
    {
        return !fileName.isEmpty()
            && (path == fileName || QFileInfo(path).absoluteFilePath() == QFileInfo(fileName).absoluteFilePath());
    }

    void clearJournal()
    {
        journalRows.clear();
        journalDeleted.clear();
        journalComplete = true;
    }

    // Brings the own file up to date: one block of the changes appended to
    // it when that can do it, else the file written whole.
    void writeChanges()
    {
        if (!appendChanges())
            writeFile(fileName);
    }

    // Brings the own file up to date by appending one block of the changes
    // and syncing it. False, with nothing written, when only a whole write
    // can do it: the file is not the one last loaded or written here, the
    // changes are not all known, or the appended part would grow past a
    // quarter of the file. Throws when the append fails; the file is then
    // cut back to its previous whole state.
    bool appendChanges()
    {
        if (!journalComplete || !disk.known || store.autoIncField < 0)
            return false;
        RowList rows;
        rows.reserve(journalRows.size());
        for (uint32_t r : journalRows)
            if (!store.isDead(r))
                rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        const QByteArray block = encodeBlock(store, rows, journalDeleted);
        if (disk.validEnd - disk.baseSize + block.size() > disk.baseSize / 4)
            return false;

        const QByteArray path = QFile::encodeName(fileName);
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false; // gone or locked: a whole write says why, or replaces it
        struct stat st;
        if (::fstat(fd, &st) != 0 || !disk.unchanged(st)) {
            ::close(fd);
            return false; // replaced or changed by another table since
        }
        int error = 0;
        // A block cut short by a crash or a full disk is cut off first.
        if (disk.size > disk.validEnd && ::ftruncate(fd, disk.validEnd) != 0)
            error = errno;
        qint64 done = 0;
        while (!error && done < block.size()) {
            const ssize_t n = ::pwrite(fd, block.constData() + done, size_t(block.size() - done), disk.validEnd + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                error = n < 0 ? errno : ENOSPC;
            else
                done += n;
        }
        if (!error && ::fdatasync(fd) != 0)
            error = errno;
        if (error) {
            // Back to the previous whole state; if even that fails, the
            // loader ignores the broken block and the next append cuts it.
            const bool cut = ::ftruncate(fd, disk.validEnd) == 0 && ::fdatasync(fd) == 0;
            ::close(fd);
            disk.size = cut ? disk.validEnd : disk.validEnd + done;
            if (!cut)
                disk.known = false;
            throw DataSetError(fileError(fileName, QStringLiteral("write"), systemError(error)));
        }
        ::close(fd);
        disk.size = disk.validEnd = disk.validEnd + block.size();
        clearJournal();
        return true;
    }

    // Takes over a loaded or created store: filter and index are resolved
    // first, so a failure leaves the table as it was.
    void adopt(Store &&loaded, const Disk &seen)
    {
        std::vector<Term> newTerms = resolveFilter(filterText, loaded.defs);
        std::vector<int> newIndex = resolveIndex(indexText, loaded.defs);
        store = std::move(loaded);
        loadError.clear();
        defs = store.defs;
        terms = std::move(newTerms);
        indexFields = std::move(newIndex);
        active = true;
        state = State::Browse;
        pending.clear();
        rowModified = false;
        modified = false;
        orderedValid = false;
        disk = seen;
        clearJournal();
        journalComplete = seen.known; // unknown file: only a whole write brings it up to date
        rebuildView();
        placeFirst();
    }
};

DataSet::DataSet(QObject *parent) : QObject(parent), d(new Impl)
{
    d->q = this;
}

DataSet::~DataSet()
{
    blockSignals(true); // whoever listened may be half gone by now
    try {
        close();
    } catch (const DataSetError &e) {
        qWarning("%s", qPrintable(e.message()));
    }
}

// --- Definition -------------------------------------------------------------

void DataSet::setFieldDefs(const QList<FieldDef> &defs)
{
    if (d->active)
        throw DataSetError(QStringLiteral("Cannot change the fields of the open table %1").arg(d->tableName()));
    d->defs = defs;
}

const QList<FieldDef> &DataSet::fieldDefs() const
{
    return d->defs;
}

int DataSet::fieldCount() const
{
    return int(d->defs.size());
}

int DataSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < d->defs.size(); ++i)
        if (d->defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSet::recordSize() const
{
    return recordSizeOf(d->defs);
}

int DataSet::recordSizeOf(const QList<FieldDef> &defs)
{
    return DataSetInternal::recordSizeOf(defs);
}

QString DataSet::quoteValue(const QString &value)
{
    QString out = value;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

QString DataSet::fileName() const
{
    return d->fileName;
}

void DataSet::setFileName(const QString &path)
{
    d->fileName = path;
}

// --- Life cycle ----------------------------------------------------------------

void DataSet::createDataSet()
{
    if (d->active)
        throw DataSetError(QStringLiteral("Cannot create the table %1: it is open").arg(d->tableName()));
    checkFieldDefs(d->defs);
    Store fresh;
    fresh.setDefs(d->defs);
    d->adopt(std::move(fresh), Impl::Disk{});
    tellViewReset();
    tellCurrentRow(d->cur);
}

void DataSet::open()
{
    if (d->active)
        return;
    Impl::Disk seen;
    try {
        Store loaded = d->readFile(d->fileName, &seen);
        d->adopt(std::move(loaded), seen);
    } catch (const DataSetError &e) {
        d->loadError = e.message();
        throw;
    }
    tellViewReset();
    tellCurrentRow(d->cur);
}

void DataSet::close()
{
    if (!d->active)
        return;
    d->state = State::Browse; // a pending row is dropped, never written
    d->pending.clear();
    d->rowModified = false;
    // Only what is not on disk yet is written: the file keeps the blocks
    // earlier saves appended to it.
    if (!d->fileName.isEmpty() && (d->modified || !QFileInfo::exists(d->fileName)))
        d->writeChanges(); // on failure the rows stay open, nothing lost
    d->active = false;
    d->state = State::Inactive;
    d->modified = false;
    d->store = Store{};
    d->store.defs = d->defs;
    d->view.clear();
    d->view.shrink_to_fit();
    d->ordered = {};
    d->orderedPosted = {};
    d->orderedValid = false;
    d->cur = -1;
    d->eofFlag = d->bofFlag = true;
    tellViewReset();
    tellCurrentRow(-1);
}

void DataSet::reopen()
{
    if (!d->active) {
        open();
        return;
    }
    d->state = State::Browse; // a pending row is dropped, never written
    d->pending.clear();
    d->rowModified = false;
    if (!d->fileName.isEmpty() && (d->modified || !QFileInfo::exists(d->fileName)))
        d->writeChanges();
    if (!d->fileInStep()) {
        close();
        open();
        return;
    }
    // Loading the file again would give back these very rows: only the view
    // starts afresh, as after an open.
    d->placeFirst();
    tellViewReset();
    tellCurrentRow(d->cur);
}

void DataSet::disableControls()
{
    ++d->controlsDisabled;
}

void DataSet::enableControls()
{
    if (d->controlsDisabled == 0 || --d->controlsDisabled > 0 || !d->controlsStale)
        return;
    d->controlsStale = false;
    emit viewReset();
    emit currentRowChanged(d->cur);
}

bool DataSet::controlsDisabled() const
{
    return d->controlsDisabled > 0;
}

void DataSet::tellViewReset()
{
    if (d->controlsDisabled > 0)
        d->controlsStale = true;
    else
        emit viewReset();
}

void DataSet::tellCurrentRow(int viewRow)
{
    if (d->controlsDisabled > 0)
        d->controlsStale = true;
    else
        emit currentRowChanged(viewRow);
}

void DataSet::tellValuesChanged()
{
    if (d->controlsDisabled > 0)
        d->controlsStale = true;
    else
        emit currentValuesChanged();
}

bool DataSet::isActive() const
{
    return d->active;
}

bool DataSet::isModified() const
{
    return d->active && d->modified;
}

bool DataSet::matchesFile() const
{
    return d->active && d->state == State::Browse && d->fileInStep();
}

void DataSet::saveToFile(const QString &path)
{
    d->requireActive("save");
    const QString target = path.isEmpty() ? d->fileName : path;
    const bool own = d->isOwnFile(target);
    if (own)
        d->writeChanges();
    else
        d->writeFile(target);
    if (own)
        d->modified = false;
}

void DataSet::loadFromFile(const QString &path)
{
    const QString source = path.isEmpty() ? d->fileName : path;
    Impl::Disk seen;
    Store loaded = d->readFile(source, &seen);
    d->adopt(std::move(loaded), d->isOwnFile(source) ? seen : Impl::Disk{});
    tellViewReset();
    tellCurrentRow(d->cur);
}

// --- Editing -------------------------------------------------------------------

DataSet::State DataSet::state() const
{
    return d->state;
}

bool DataSet::isRowModified() const
{
    return (d->state == State::Edit || d->state == State::Insert) && d->rowModified;
}

// Leaves edit or insert mode the way moving off a row does: a changed row is
// posted, an untouched one is dropped.
static void checkBrowseMode(DataSet *ds, bool rowModified)
{
    if (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert) {
        if (rowModified)
            ds->post();
        else
            ds->cancel();
    }
}

void DataSet::append()
{
    d->requireActive("append a row");
    checkBrowseMode(this, d->rowModified);
    d->savedCur = d->cur;
    d->savedEof = d->eofFlag;
    d->savedBof = d->bofFlag;
    d->clearPending();
    d->state = State::Insert;
    d->rowModified = false;
    d->eofFlag = d->bofFlag = false;
    tellViewReset();
    tellCurrentRow(int(d->view.size()));
    emit newRecord();
    d->rowModified = false; // what the new-row handlers fill in is no change of the user's
    tellValuesChanged();
}

void DataSet::edit()
{
    d->requireActive("edit");
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    if (d->cur < 0) { // nothing to edit: like the old engine, start a new row instead
        append();
        return;
    }
    d->editRow = d->view[size_t(d->cur)];
    d->clearPending();
    d->pendingSet.assign(size_t(d->defs.size()), false);
    d->state = State::Edit;
    d->rowModified = false;
}

void DataSet::post()
{
    d->requireActive("post");
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    emit beforePost();
    if (d->state != State::Edit && d->state != State::Insert)
        return; // a handler cancelled the row

    const bool inserting = d->state == State::Insert;
    Store &s = d->store;
    size_t row;
    int oldPos;
    if (inserting) {
        if (s.autoIncField >= 0 && s.nextId >= std::numeric_limits<int32_t>::max())
            throw DataSetError(QStringLiteral("The table %1 has used up its row numbers").arg(d->tableName()));
        row = s.addRow();
        oldPos = int(d->view.size());
    } else {
        row = d->editRow;
        oldPos = d->cur;
        if (oldPos < 0 || size_t(oldPos) >= d->view.size() || d->view[size_t(oldPos)] != row) {
            const auto it = std::find(d->view.begin(), d->view.end(), uint32_t(row));
            oldPos = it == d->view.end() ? -1 : int(it - d->view.begin());
        }
    }
    for (int f = 0; f < d->defs.size(); ++f) {
        Column &c = s.cols[size_t(f)];
        if (f == s.autoIncField) {
            if (inserting) {
                c.setNull(row, false);
                c.i32[row] = s.nextId++;
            }
            continue;
        }
        if (inserting || d->pendingSet[size_t(f)])
            writeCell(c, row, d->pending[f]);
    }

    if (!inserting)
        d->orderedRemove(uint32_t(row));
    d->orderedInsert(uint32_t(row));
    if (oldPos >= 0 && !inserting)
        d->view.erase(d->view.begin() + oldPos);
    if (d->matches(row)) {
        // Unsorted, the view is in physical order and a new row is the last.
        const auto it = inserting && d->indexFields.empty()
                            ? d->view.end()
                            : std::lower_bound(d->view.begin(), d->view.end(), uint32_t(row),
                                               [this](uint32_t a, uint32_t b) { return d->less(a, b); });
        d->cur = int(it - d->view.begin());
        d->view.insert(it, uint32_t(row));
    } else {
        // The row no longer passes the filter: it leaves the view.
        d->cur = d->view.empty() ? -1 : std::min<int>(std::max(oldPos, 0), int(d->view.size()) - 1);
    }
    d->state = State::Browse;
    d->pending.clear();
    d->rowModified = false;
    d->modified = true;
    d->journalRows.push_back(uint32_t(row));
    d->eofFlag = d->bofFlag = d->view.empty();
    d->compactTextIfWorthIt();
    tellViewReset();
    tellCurrentRow(d->cur);
    emit afterPost();
}

void DataSet::cancel()
{
    if (d->state == State::Insert) {
        d->state = State::Browse;
        d->pending.clear();
        d->rowModified = false;
        d->cur = d->view.empty() ? -1 : std::clamp(d->savedCur, 0, int(d->view.size()) - 1);
        d->eofFlag = d->view.empty() || d->savedEof;
        d->bofFlag = d->view.empty() || d->savedBof;
        tellViewReset();
        tellCurrentRow(d->cur);
    } else if (d->state == State::Edit) {
        d->state = State::Browse;
        d->pending.clear();
        d->rowModified = false;
        tellValuesChanged();
    }
}

void DataSet::deleteRecord()
{
    d->requireActive("delete");
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit) {
        d->state = State::Browse;
        d->pending.clear();
        d->rowModified = false;
    }
    if (d->cur < 0)
        throw DataSetError(QStringLiteral("Cannot delete: the table %1 shows no rows").arg(d->tableName()));
    const uint32_t doomed = d->view[size_t(d->cur)];
    d->orderedRemove(doomed);
    if (d->store.autoIncField >= 0)
        d->journalDeleted.push_back(d->store.cols[size_t(d->store.autoIncField)].i32[doomed]);
    d->store.killRow(doomed);
    d->view.erase(d->view.begin() + d->cur);
    if (d->cur >= int(d->view.size()))
        d->cur = int(d->view.size()) - 1;
    d->eofFlag = d->bofFlag = d->view.empty();
    d->modified = true;
    d->compactIfWorthIt();
    tellViewReset();
    tellCurrentRow(d->cur);
}

// --- Navigation ----------------------------------------------------------------

void DataSet::first()
{
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    const int before = d->cur;
    d->placeFirst();
    if (d->cur != before)
        tellCurrentRow(d->cur);
}

void DataSet::next()
{
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    if (d->cur + 1 < int(d->view.size())) {
        ++d->cur;
        d->bofFlag = d->eofFlag = false;
        tellCurrentRow(d->cur);
    } else {
        d->eofFlag = true;
    }
}

void DataSet::prior()
{
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    if (d->cur > 0) {
        --d->cur;
        d->bofFlag = d->eofFlag = false;
        tellCurrentRow(d->cur);
    } else {
        d->bofFlag = true;
    }
}

void DataSet::last()
{
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    const int before = d->cur;
    d->cur = int(d->view.size()) - 1;
    d->eofFlag = true;
    d->bofFlag = d->view.empty();
    if (d->cur != before)
        tellCurrentRow(d->cur);
}

bool DataSet::eof() const
{
    if (d->state == State::Insert)
        return false;
    return !d->active || d->eofFlag;
}

bool DataSet::bof() const
{
    if (d->state == State::Insert)
        return false;
    return !d->active || d->bofFlag;
}

int DataSet::recordCount() const
{
    return d->active ? int(d->view.size()) : 0;
}

int DataSet::recNo() const
{
    if (d->state == State::Insert)
        return int(d->view.size());
    return d->cur;
}

void DataSet::setRecNo(int row)
{
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    if (d->view.empty())
        return;
    row = std::clamp(row, 0, int(d->view.size()) - 1);
    d->eofFlag = d->bofFlag = false;
    if (row != d->cur) {
        d->cur = row;
        tellCurrentRow(d->cur);
    }
}

// --- Field access ----------------------------------------------------------------

QVariant DataSet::value(int field) const
{
    d->requireActive("read a field");
    d->requireField(field);
    if (d->state == State::Edit || d->state == State::Insert)
        return d->pendingValue(field);
    if (d->cur < 0)
        return {};
    return readCell(d->store.cols[size_t(field)], d->view[size_t(d->cur)]);
}

QVariant DataSet::value(const QString &name) const
{
    return value(d->requireFieldByName(name, d->defs));
}

void DataSet::setValue(int field, const QVariant &value)
{
    d->requireActive("write a field");
    d->requireField(field);
    if (d->state != State::Edit && d->state != State::Insert)
        throw DataSetError(QStringLiteral("Cannot write field %1: the table %2 is not in edit or insert mode")
                               .arg(d->defs[field].name, d->tableName()));
    d->pending[field] = convertIn(d->defs[field], value);
    if (d->state == State::Edit)
        d->pendingSet[size_t(field)] = true;
    d->rowModified = true;
    tellValuesChanged();
}

void DataSet::setValue(const QString &name, const QVariant &value)
{
    setValue(d->requireFieldByName(name, d->defs), value);
}

bool DataSet::isNull(int field) const
{
    return !value(field).isValid();
}

QString DataSet::text(int field) const
{
    const QVariant v = value(field); // checks the position first
    return displayText(d->defs[field].type, v);
}

QString DataSet::displayText(FieldType type, const QVariant &v)
{
    if (!v.isValid())
        return {};
    switch (type) {
    case FieldType::Float: {
        const double x = v.toDouble();
        return x == 0 ? QStringLiteral("0") : QString::number(x, 'g', 15);
    }
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::DateTime: {
        const QLocale locale;
        const QDateTime dt = v.toDateTime();
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        timeFormat.remove(u't').replace(QStringLiteral("  "), QStringLiteral(" "));
        return locale.toString(dt.date(), QLocale::ShortFormat) + u' ' + locale.toString(dt.time(), timeFormat.trimmed());
    }
    default: return v.toString();
    }
}

QVariant DataSet::valueAt(int viewRow, int field) const
{
    if (!d->active || field < 0 || field >= d->defs.size())
        return {};
    if ((d->state == State::Insert && viewRow == int(d->view.size()))
        || (d->state == State::Edit && viewRow == d->cur))
        return d->pendingValue(field);
    if (viewRow < 0 || viewRow >= int(d->view.size()))
        return {};
    return readCell(d->store.cols[size_t(field)], d->view[size_t(viewRow)]);
}

// --- Filter, sort and look-up ------------------------------------------------------

void DataSet::setFilter(const QString &filter)
{
    if (!d->active) {
        parseFilter(filter); // the grammar is checked at once, the field names at open
        d->filterText = filter;
        return;
    }
    std::vector<Term> terms = d->resolveFilter(filter, d->defs);
    checkBrowseMode(this, d->rowModified);
    d->filterText = filter;
    d->terms = std::move(terms);
    d->rebuildView();
    d->placeFirst();
    tellViewReset();
    tellCurrentRow(d->cur);
}

QString DataSet::filter() const
{
    return d->filterText;
}

void DataSet::setIndexFieldNames(const QString &fields)
{
    if (!d->active) {
        d->indexText = fields;
        return;
    }
    std::vector<int> index = d->resolveIndex(fields, d->defs);
    checkBrowseMode(this, d->rowModified);
    const int row = d->cur >= 0 ? int(d->view[size_t(d->cur)]) : -1;
    d->indexText = fields;
    if (index != d->indexFields)
        d->orderedValid = false;
    d->indexFields = std::move(index);
    d->rebuildView();
    // The current row stays the current row at its new place.
    if (row >= 0) {
        const auto it = std::find(d->view.begin(), d->view.end(), uint32_t(row));
        d->cur = it == d->view.end() ? (d->view.empty() ? -1 : 0) : int(it - d->view.begin());
        d->eofFlag = d->bofFlag = d->view.empty();
    } else {
        d->placeFirst();
    }
    tellViewReset();
    tellCurrentRow(d->cur);
}

QString DataSet::indexFieldNames() const
{
    return d->indexText;
}

bool DataSet::locate(const QString &fields, const QVariantList &values)
{
    d->requireActive("locate");
    const std::vector<int> list = d->resolveIndex(fields, d->defs);
    if (list.empty() || list.size() != size_t(values.size()))
        throw DataSetError(QStringLiteral("Locate on \"%1\" needs one value per field, got %2")
                               .arg(fields)
                               .arg(values.size()));
    std::vector<Key> keys;
    for (size_t i = 0; i < list.size(); ++i)
        keys.push_back(makeKey(d->defs[list[i]], values[int(i)]));
    checkBrowseMode(this, d->rowModified);

    // Fields that lead the index: the view is sorted by them, so the first
    // match is found by binary search.
    size_t pos = 0, stop = d->view.size();
    bool leading = list.size() <= d->indexFields.size();
    for (size_t i = 0; leading && i < list.size(); ++i)
        leading = list[i] == d->indexFields[i] && d->defs[list[i]].type == FieldType::Text && !keys[i].null;
    if (leading) {
        std::vector<std::pair<int, const Key *>> pinned;
        for (size_t i = 0; i < list.size(); ++i)
            pinned.emplace_back(list[i], &keys[i]);
        const auto range = d->equalRange(d->view, pinned);
        pos = size_t(range.first - d->view.begin());
        stop = size_t(range.second - d->view.begin());
    }
    for (; pos < stop; ++pos) {
        const size_t row = d->view[pos];
        bool all = true;
        for (size_t i = 0; i < list.size() && all; ++i)
            all = cellEqualsKey(d->store.cols[size_t(list[i])], row, keys[i]);
        if (all) {
            d->eofFlag = d->bofFlag = false;
            if (d->cur != int(pos)) {
                d->cur = int(pos);
                tellCurrentRow(d->cur);
            }
            return true;
        }
    }
    return false;
}
