// Values in and out of a field's stored form, and how cells compare.

#include "platform/dataset/datasetimpl.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace DataSetInternal {

namespace {

    // Orders the bytes as unsigned values, as memcmp does, and the shorter text first when one is
    // a prefix of the other: "ab" against "abc" gives -1.
    int compareBytes(const char *a, size_t alen, const char *b, size_t blen)
    {
        const size_t common = std::min(alen, blen);
        // memcmp is skipped when either side is empty, so the order then rests on the lengths
        // alone.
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

    // Gives -1, 0 or 1 by comparing, not by subtracting, which for 64-bit values could overflow.
    template <typename T> int compareInt(T a, T b)
    {
        return a < b ? -1 : a > b ? 1 : 0;
    }

    // Marked noreturn so converters such as localDateTime() can end on it without a return value.
    [[noreturn]] void cannotConvert(const FieldDef &f, const QVariant &v)
    {
        throw DataSetError(QStringLiteral("Value \"%1\" does not fit %2 field %3")
                               .arg(v.toString(), typeName(f.type), f.name));
    }

    // Callers trim these values and treat a blank one as null, where other types go straight to
    // QVariant's own conversion.
    bool isStringLike(const QVariant &v)
    {
        const int id = v.metaType().id();
        return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
    }

    // Text longer than the field is cut to its size; a number becomes its text
    // to 15 significant digits.
    // Text longer than the field is cut to its size, never inside a
    // surrogate pair.
    QStringView cutToField(QStringView text, const FieldDef &f)
    {
        if (text.size() <= f.size)
            return text;
        // With a field size of 4 and a high surrogate at position 3, the cut moves back to 3, so
        // the pair is dropped whole.
        qsizetype cut = f.size;
        if (cut > 0 && text[cut - 1].isHighSurrogate())
            --cut;
        return text.first(cut);
    }

    QVariant textIn(const FieldDef &f, const QVariant &v)
    {
        QString s = v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15)
                                                           : v.toString();
        // Truncating to the view's length keeps the same leading units: a double 12.5 in a field
        // of size 3 becomes "12.".
        s.truncate(cutToField(s, f).size());
        return s;
    }

    QVariant floatIn(const FieldDef &f, const QVariant &v)
    {
        bool ok = false;
        double d;
        // Text is trimmed and parsed; a blank text is null rather than an error.
        if (isStringLike(v)) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            d = s.toDouble(&ok);
        } else {
            d = v.toDouble(&ok);
        }
        // A text such as "abc" or a type QVariant cannot turn into a double throws here.
        if (!ok)
            cannotConvert(f, v);
        return d;
    }

    QVariant integerIn(const FieldDef &f, const QVariant &v)
    {
        bool ok = false;
        qint64 n = 0;
        if (isStringLike(v)) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            n = s.toLongLong(&ok);
        } else if (v.metaType().id() == QMetaType::Double
            || v.metaType().id() == QMetaType::Float) {
            const double d = v.toDouble();
            // Only finite doubles below 9e15 in magnitude are rounded, which keeps qRound64 in
            // range; 3.7 becomes 4.
            ok = std::isfinite(d) && std::fabs(d) < 9e15;
            if (ok)
                n = qRound64(d);
        } else {
            n = v.toLongLong(&ok);
        }
        // Every path ends in this int32 range check: "3000000000" parses as a 64-bit number but
        // still throws.
        if (!ok || n < std::numeric_limits<int32_t>::min()
            || n > std::numeric_limits<int32_t>::max())
            cannotConvert(f, v);
        // Returned as int, the same type readCell() gives back for integer fields.
        return int(n);
    }

    QVariant booleanIn(const FieldDef &f, const QVariant &v)
    {
        if (v.metaType().id() == QMetaType::Bool)
            return v.toBool();
        // Accepts true, false, 1 and 0 in any case after trimming, so " TRUE " is true and "yes"
        // throws.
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
        // Any other type goes by its number: 0 is false, and 0.5 or -1 is true.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            cannotConvert(f, v);
        return d != 0;
    }

    // A date-time, a date or an ISO text as a local date-time.
    QVariant localDateTime(const FieldDef &f, const QVariant &v)
    {
        const int id = v.metaType().id();
        if (id == QMetaType::QDateTime) {
            // Kept as given when it is local time already: building a local
            // date-time consults the time zone files every time.
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid())
                return {};
            return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
        }
        // A date alone becomes local midnight of that day.
        if (id == QMetaType::QDate) {
            const QDate date = v.toDate();
            return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant();
        }
        if (isStringLike(v)) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            // Tries an ISO date-time with optional milliseconds first, then a bare ISO date at
            // midnight.
            QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
            if (!dt.isValid()) {
                const QDate date = QDate::fromString(s, Qt::ISODate);
                if (date.isValid())
                    dt = QDateTime(date, QTime(0, 0));
            }
            if (!dt.isValid())
                cannotConvert(f, v);
            // Rebuilt from date and time only, so the clock reading written in the text is kept as
            // local time and any offset it carries is ignored, unlike a QDateTime value, which is
            // converted to local time.
            return QDateTime(dt.date(), dt.time());
        }
        // Numbers and every other type are refused for a date-time field.
        cannotConvert(f, v);
    }

    QVariant dateTimeIn(const FieldDef &f, const QVariant &v)
    {
        // A valid local date-time, as rows are mostly given, is kept as it
        // is without copying it out and in again.
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
            if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) {
                if (!fitsNaive(dt))
                    cannotConvert(f, v);
                return v;
            }
        }
        // Everything else is converted first; a null result skips the range check and is stored as
        // null.
        const QVariant in = localDateTime(f, v);
        // Qt holds dates far beyond what the millisecond count of a file can.
        if (in.isValid() && !fitsNaive(in.toDateTime()))
            cannotConvert(f, v);
        return in;
    }

} // namespace

int compareCells(const Column &c, size_t a, size_t b)
{
    // Text cells compare by their UTF-8 bytes, with a null cell read as length 0, so null and
    // empty text are equal and sort before any other text.
    if (c.type == FieldType::Text) {
        const TextCell &x = c.txt[a], &y = c.txt[b];
        return compareBytes(c.arena.data() + x.off, c.isNull(a) ? 0 : x.len, c.arena.data() + y.off,
            c.isNull(b) ? 0 : y.len);
    }
    // For other types a null sorts before every value, and two nulls are equal.
    const bool an = c.isNull(a), bn = c.isNull(b);
    if (an || bn)
        return an == bn ? 0 : an ? -1 : 1;
    switch (c.type) {
    case FieldType::Float:
        return compareDouble(c.f64[a], c.f64[b]);
    case FieldType::DateTime:
        return compareInt(c.i64[a], c.i64[b]);
    default:
        // Integer, auto-increment and Boolean cells all share the 32-bit storage.
        return compareInt(c.i32[a], c.i32[b]);
    }
}

int compareKey(const Column &c, size_t row, const Key &k, bool &comparable)
{
    // Set first, as the text path always compares and never leaves it false.
    comparable = true;
    if (c.type == FieldType::Text) {
        const size_t len = c.isNull(row) ? 0 : c.txt[row].len;
        return compareBytes(
            c.arena.data() + c.txt[row].off, len, k.text.constData(), size_t(k.text.size()));
    }
    // A null number, date or Boolean cell has no order against a key; matches() then rejects the
    // row for every operator.
    if (c.isNull(row)) {
        comparable = false;
        return 0;
    }
    switch (c.type) {
    case FieldType::Float:
        return compareDouble(c.f64[row], k.f);
    case FieldType::DateTime:
        return compareInt<int64_t>(c.i64[row], k.i);
    default:
        // The 32-bit cell is widened so it compares against the key's 64-bit value.
        return compareInt<int64_t>(c.i32[row], k.i);
    }
}

bool cellEqualsKey(const Column &c, size_t row, const Key &k)
{
    // A null key matches null cells, and for text also empty ones, as compareCells() already
    // treats them as equal.
    if (k.null)
        return c.type == FieldType::Text ? (c.isNull(row) || c.txt[row].len == 0) : c.isNull(row);
    bool comparable;
    // compareKey() runs first and sets comparable before it is read.
    return compareKey(c, row, k, comparable) == 0 && comparable;
}

QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::AutoInc:
        return QStringLiteral("auto-increment");
    case FieldType::Text:
        return QStringLiteral("text");
    case FieldType::Float:
        return QStringLiteral("float");
    case FieldType::DateTime:
        return QStringLiteral("date-time");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::Integer:
        return QStringLiteral("integer");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QVariant convertIn(const FieldDef &f, const QVariant &v)
{
    // Checked before the type switch, so a null passes for every field type, auto-increment
    // included.
    if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr)
        return {};
    switch (f.type) {
    case FieldType::Text:
        return textIn(f, v);
    case FieldType::Float:
        return floatIn(f, v);
    case FieldType::Integer:
        return integerIn(f, v);
    case FieldType::Boolean:
        return booleanIn(f, v);
    case FieldType::DateTime:
        return dateTimeIn(f, v);
    case FieldType::AutoInc:
        throw DataSetError(
            QStringLiteral("Field %1 is an auto-increment field and cannot be written")
                .arg(f.name));
    }
    return {};
}

Key makeKey(const FieldDef &f, const QVariant &value)
{
    Key k;
    if (!value.isValid()) {
        k.null = true;
        return k;
    }
    // Text keys are the value's UTF-8 bytes as given: not cut to the field size, and an empty text
    // stays a non-null key that also matches null cells.
    if (f.type == FieldType::Text) {
        k.text = value.toString().toUtf8();
        return k;
    }
    // Auto-increment keys are converted as integers, since convertIn() throws for that type.
    if (f.type == FieldType::AutoInc) {
        FieldDef asInt = f;
        asInt.type = FieldType::Integer;
        return makeKey(asInt, value);
    }
    const QVariant v = convertIn(f, value);
    // A blank text for a number, date or Boolean field converts to null and gives a null key.
    if (!v.isValid()) {
        k.null = true;
        return k;
    }
    switch (f.type) {
    case FieldType::Float:
        k.f = v.toDouble();
        break;
    case FieldType::DateTime:
        k.i = toNaive(v.toDateTime());
        break;
    case FieldType::Boolean:
        // Stored as 1 or 0, the same as Boolean cells, so compareKey() can compare them as
        // integers.
        k.i = v.toBool() ? 1 : 0;
        break;
    default:
        k.i = v.toInt();
        break;
    }
    return k;
}

QVariant readCell(const Column &c, size_t row)
{
    if (c.isNull(row))
        return {};
    switch (c.type) {
    case FieldType::Text:
        return QString::fromUtf8(c.textData(row), qsizetype(c.txt[row].len));
    case FieldType::Float:
        return c.f64[row];
    case FieldType::DateTime:
        return fromNaive(c.i64[row]);
    case FieldType::Boolean:
        return c.i32[row] != 0;
    case FieldType::AutoInc:
    case FieldType::Integer:
        return int(c.i32[row]);
    }
    return {};
}

void writeCell(Column &c, size_t row, const QVariant &v)
{
    // A null still writes a zero or empty value into the slot, so a stale value never stays behind
    // the null flag.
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
    case FieldType::Float:
        c.f64[row] = null ? 0.0 : v.toDouble();
        break;
    case FieldType::DateTime:
        c.i64[row] = null ? 0 : toNaive(v.toDateTime());
        break;
    case FieldType::Boolean:
        c.i32[row] = null ? 0 : (v.toBool() ? 1 : 0);
        break;
    case FieldType::AutoInc:
    case FieldType::Integer:
        c.i32[row] = null ? 0 : v.toInt();
        break;
    }
}

// Returns false, having written nothing, when the value's type is not exactly the field's own and
// it must go through convertIn() first; returns true once the cell is written.
bool writeExact(Column &c, size_t row, const FieldDef &f, const QVariant &v)
{
    // By id: the type objects of one type may differ between libraries.
    const int type = v.typeId();
    // An invalid or nullptr value is written as null straight away for every type but
    // auto-increment.
    if (type == QMetaType::UnknownType || type == QMetaType::Nullptr) {
        if (f.type == FieldType::AutoInc)
            return false; // convertIn() has its own rule for it
        writeCell(c, row, QVariant());
        return true;
    }
    switch (f.type) {
    case FieldType::Text: {
        if (type != QMetaType::QString)
            return false;
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.isNull())
            return false; // would read back as an empty text, not the null string given
        const QStringView text = cutToField(s, f);
        // A lone surrogate would not come back from UTF-8 as it went in: the
        // full check only for a text that may hold surrogates.
        const char16_t allUnits = unitsOr(text);
        // Any surrogate unit is at least 0xD800, so an OR of all units below that proves there are
        // none; at or above it, characters such as 0xE000 also reach the full check.
        if (allUnits >= 0xD800 && !text.isValidUtf16())
            return false;
        c.setText(row, text, allUnits);
        break;
    }
    case FieldType::Float:
        if (type != QMetaType::Double)
            return false;
        c.f64[row] = *static_cast<const double *>(v.constData());
        break;
    case FieldType::Integer:
        if (type != QMetaType::Int)
            return false;
        c.i32[row] = *static_cast<const int *>(v.constData());
        break;
    case FieldType::Boolean:
        if (type != QMetaType::Bool)
            return false;
        c.i32[row] = *static_cast<const bool *>(v.constData()) ? 1 : 0;
        break;
    case FieldType::DateTime: // a local time may not come back as the same moment
    case FieldType::AutoInc:
        return false;
    }
    // The null flag is cleared only for a column that keeps null flags.
    if (!c.null.empty())
        c.setNull(row, false);
    return true;
}

QString fileError(const QString &path, const QString &verb, const QString &reason)
{
    // The path is shown with the platform's own separators.
    return QStringLiteral("Cannot %1 table file \"%2\": %3")
        .arg(verb, QDir::toNativeSeparators(path), reason);
}

void copyCell(Column &to, size_t row, const Column &from, size_t fromRow)
{
    // Copies the null flag with the value, so a null text source becomes a null, empty target.
    const bool null = from.isNull(fromRow);
    to.setNull(row, null);
    switch (to.type) {
    case FieldType::Text:
        to.setText(row,
            null ? QByteArray()
                 : QByteArray::fromRawData(
                     from.textData(fromRow), qsizetype(from.txt[fromRow].len)));
        break;
    case FieldType::Float:
        to.f64[row] = from.f64[fromRow];
        break;
    case FieldType::DateTime:
        to.i64[row] = from.i64[fromRow];
        break;
    // Integer, auto-increment and Boolean cells share the 32-bit storage.
    default:
        to.i32[row] = from.i32[fromRow];
        break;
    }
}

} // namespace DataSetInternal
