/*
 * Converts field values to and from display text in the default locale, and shows a DataSet as a
 * Qt table model. formatDisplayValue and formatDisplayFloat make the text, parseDisplayFloat and
 * parseDisplayDateTime read typed text back, and numberEntryRefusal and dateEntryRefusal word the
 * message when it cannot be taken. DataGridLink maps rows to records and columns to fields,
 * rebuilds the whole model on a view reset and repaints the current row when its values change.
 * The grid's current row and the table's recNo follow each other, with m_syncing keeping the
 * model's own selection moves from being taken for the user's.
 */
#include "platform/datalink/gridlink.h"

#include "platform/dataset/dataset.h"

#include <QDateTime>
#include <QItemSelectionModel>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// The locale's short form with the year in four digits ("M/d/yy" becomes
// "M/d/yyyy"): a two-digit year cannot tell 1916 from 2016.
QString withFourDigitYear(QString format)
{
    // The lookarounds take only a run of exactly two: "yy" becomes "yyyy", while "yyyy" and a lone
    // "y" are left.
    static const QRegularExpression twoDigits(QStringLiteral("(?<!y)yy(?!y)"));
    return format.replace(twoDigits, QStringLiteral("yyyy"));
}

QString withTwoDigitYear(QString format)
{
    // Widening first makes both kinds end the same: "M/d/yy" and "d.M.yyyy" give "M/d/yy" and
    // "d.M.yy".
    return withFourDigitYear(format).replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
}

// Day and month in one or two digits: Qt reads "5" and "05" for "d" and
// "M", but only "05" for "dd" and "MM" (the names "ddd", "MMM" stay).
QString withoutLeadingZeros(QString format)
{
    // As with the year, only runs of exactly two are shortened, so "dd.MM.yyyy" gives "d.M.yyyy".
    static const QRegularExpression day(QStringLiteral("(?<!d)dd(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)MM(?!M)"));
    return format.replace(day, QStringLiteral("d")).replace(month, QStringLiteral("M"));
}

// The long form without its leading weekday ("dddd, MMMM d, yyyy" gives
// "MMMM d, yyyy"), so a date need not be typed with its day's name.
QString withoutWeekday(QString format)
{
    // Only a weekday at the very start is removed, with its comma and spaces.
    static const QRegularExpression weekday(QStringLiteral("^dddd,?\\s*"));
    return format.remove(weekday);
}

// A year typed in two digits goes to the century that puts it within 50
// years of today (Qt reads it in the 1900s).
QDateTime nearToday(QDateTime moment)
{
    const int thisYear = QDate::currentDate().year();
    // The two digits are put in this century, then moved by one century to fit the window from 50
    // years back to 49 ahead: with this year 2030, "95" gives 2095, past 2079, so 1995; "40" gives
    // 2040 and stays.
    int year = moment.date().year() % 100 + (thisYear / 100) * 100;
    if (year > thisYear + 49)
        year -= 100;
    else if (year < thisYear - 50)
        year += 100;
    const QDate date = moment.date();
    moment.setDate(QDate(year, date.month(), date.day()));
    return moment;
}

} // namespace

QDateTime parseDisplayDateTime(const QString &text)
{
    // The default locale is also the one formatDisplayValue writes in, so shown text reads back.
    const QLocale locale;
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    // Tried in order: the short date-and-time form, then the short date alone.
    QStringList forms { locale.dateTimeFormat(QLocale::ShortFormat),
        locale.dateFormat(QLocale::ShortFormat) };
    // The C locale's own short form is month/day/year (POSIX "%m/%d/%y"),
    // whatever Qt shows for it.
    if (locale.language() == QLocale::C)
        forms << QStringLiteral("M/d/yy");
    // Two-digit years first: the four-digit forms would read "16" as year 16.
    for (const QString &form : forms) {
        const QDateTime moment
            = locale.toDateTime(typed, withoutLeadingZeros(withTwoDigitYear(form)));
        if (moment.isValid())
            return nearToday(moment);
    }
    const QString longForm = locale.dateFormat(QLocale::LongFormat);
    // The second pass tries the short forms again with four-digit years, then the long form with
    // and without its weekday; a year read here is kept as typed.
    forms << longForm << withoutWeekday(longForm);
    for (const QString &form : forms) {
        const QDateTime moment
            = locale.toDateTime(typed, withoutLeadingZeros(withFourDigitYear(form)));
        if (moment.isValid())
            return moment;
    }
    // ISO 8601 is the last try; when it fails too the result is invalid, which writeBack and
    // setData check.
    return QDateTime::fromString(typed, Qt::ISODate);
}

QString dateEntryRefusal(const QString &typed)
{
    // The example goes through formatDisplayValue, so it shows the form of the values on screen;
    // its midnight time makes it a date alone.
    const QString example
        = formatDisplayValue(FieldType::DateTime, QDateTime(QDate(2016, 12, 31), QTime(0, 0)), {});
    return QStringLiteral("The date \"%1\" was not taken: type it as %2.")
        .arg(typed.trimmed(), example);
}

QString formatDisplayValue(FieldType type, const QVariant &value, const QString &floatFormat)
{
    // Null shows as empty text, and empty text typed back is stored as null by setData and
    // writeBack.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Float:
        return formatDisplayFloat(value.toDouble(), floatFormat);
    case FieldType::DateTime: {
        const QDateTime moment = value.toDateTime();
        const QLocale locale;
        // A time of exactly midnight is shown as a date alone, so such a value cannot be told from
        // a date by its text.
        if (moment.time() == QTime(0, 0))
            return locale.toString(
                moment.date(), withFourDigitYear(locale.dateFormat(QLocale::ShortFormat)));
        return locale.toString(
            moment, withFourDigitYear(locale.dateTimeFormat(QLocale::ShortFormat)));
    }
    case FieldType::Boolean:
        // setData reads these back without regard to case: "true" or "1" is true, any other text
        // false.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString formatDisplayFloat(double value, const QString &format)
{
    // NaN and infinity ignore the format and take the locale's own text.
    if (std::isnan(value) || std::isinf(value))
        return QLocale().toString(value);
    if (format.isEmpty()) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // With no format: up to 15 significant digits and no group separator, so 1234.5 shows as
        // "1234.5" and 0.1 + 0.2 as "0.3".
        return locale.toString(value, 'g', 15);
    }
    const int point = format.indexOf(QLatin1Char('.'));
    // The places are the characters after the first point, and a comma anywhere turns grouping on:
    // "#,##0.00" gives two places, grouped.
    const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
    const bool grouped = format.contains(QLatin1Char(','));
    QLocale locale;
    locale.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        // '#' places: trailing zeros of the fraction are not shown.
        const QString sep = locale.decimalPoint();
        const int at = text.lastIndexOf(sep);
        if (at >= 0) {
            int end = int(text.size());
            // Trailing zeros are cut back to the separator, and a separator left alone goes too:
            // with "0.##", 2.5 gives "2.50", then "2.5", and 3 gives "3.00", then "3". Every place
            // counts as '#', so "0.00" trims the same way.
            while (end > at + sep.size() && text.at(end - 1) == QLatin1Char('0'))
                --end;
            if (end == at + sep.size())
                end = at;
            text.truncate(end);
        }
    }
    // Rounding a small negative such as -0.2 to no places gives "-0", shown as "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

double parseDisplayFloat(const QString &text, bool *ok)
{
    QLocale locale;
    QString plain = text.trimmed();
    // Group separators are dropped first, so "1,234.5" reads as 1234.5 where ',' groups.
    plain.remove(locale.groupSeparator());
    bool good = false;
    double value = locale.toDouble(plain, &good);
    if (!good)
        value = plain.toDouble(&good); // "C" form as well
    if (!good && std::isinf(value))
        good = true; // a number too large for a double: infinity, for the caller to refuse
    if (ok)
        *ok = good;
    // A failed parse returns 0.0, so the result means nothing unless ok is true; both callers pass
    // NaN in its place.
    return good ? value : 0.0;
}

QString numberEntryRefusal(const DataSet &table, int row, int field, const QString &typed,
    double value, const NumberEntryCheck &check)
{
    QString reason;
    // NaN and infinity are refused before the check runs, so a check only ever sees finite values.
    if (!std::isfinite(value))
        reason = QStringLiteral("it is not a finite number");
    else if (check)
        reason = check(table, row, field, value);
    if (reason.isEmpty())
        return {};
    // The message names the field, the trimmed typed text and the reason.
    return QStringLiteral("The %1 \"%2\" was not taken: %3.")
        .arg(table.fieldDefs().at(field).name, typed.trimmed(), reason);
}

DataGridLink::DataGridLink(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void DataGridLink::setDataSet(DataSet *dataSet)
{
    // Every connection from the old table to this model is removed, the destroyed handler
    // included, so the old table can no longer reset this model.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::viewReset, this, &DataGridLink::reset);
        connect(m_dataSet, &DataSet::currentRowChanged, this, &DataGridLink::onCurrentRowChanged);
        connect(m_dataSet, &DataSet::currentValuesChanged, this, &DataGridLink::onValuesChanged);
        // A destroyed table clears the pointer and empties the view, so no later call reads a
        // deleted table.
        connect(m_dataSet, &QObject::destroyed, this, [this] {
            m_dataSet = nullptr;
            reset();
        });
    }
    reset();
}

void DataGridLink::setSelectionModel(QItemSelectionModel *selection)
{
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (m_selection)
        connect(m_selection, &QItemSelectionModel::currentChanged, this,
            &DataGridLink::onGridRowChanged);
    syncSelection();
}

void DataGridLink::setDisplayFormat(const QString &fieldName, const QString &format)
{
    m_formats.insert(fieldName, format);
    // Formats are kept by field name and outlast a change of table with the same names; every cell
    // repaints, not only the field's column.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString DataGridLink::displayFormat(int field) const
{
    if (!showsTable() || field < 0 || field >= m_dataSet->fieldCount())
        return {};
    // A field with no format gets empty text, which formatDisplayFloat takes as its default form.
    return m_formats.value(m_dataSet->fieldDefs().at(field).name);
}

void DataGridLink::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void DataGridLink::setNumberEntryCheck(NumberEntryCheck check)
{
    m_numberCheck = std::move(check);
}

void DataGridLink::setHomeColumn(int column)
{
    m_homeColumn = column;
    const QModelIndex current = m_selection ? m_selection->currentIndex() : QModelIndex();
    // Columns left of the home column count as hidden; a current cell there is moved to the home
    // column of the table's current row.
    if (current.isValid() && current.column() < column)
        syncSelection(); // out of the hidden columns
}

void DataGridLink::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    reset();
}

bool DataGridLink::isActive() const
{
    return m_active;
}

void DataGridLink::setAutoActivate(bool autoActivate)
{
    m_autoActivate = autoActivate;
}

bool DataGridLink::autoActivate() const
{
    return m_autoActivate;
}

int DataGridLink::rowCount(const QModelIndex &parent) const
{
    // An inactive link, no table shown or a closed table gives no rows.
    if (parent.isValid() || !m_active || !showsTable() || !m_dataSet->isActive())
        return 0;
    // A row being appended is shown before it is posted.
    const int pending = m_dataSet->state() == DataSet::State::Insert ? 1 : 0;
    // For example, 10 posted records during an insert show as 11 rows.
    return m_dataSet->recordCount() + pending;
}

int DataGridLink::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_active || !showsTable())
        return 0;
    return m_dataSet->fieldCount();
}

bool DataGridLink::rowIsCurrent(int row) const
{
    // Only the current row of an editing or inserting table is read from the current values, which
    // hold unposted changes; every other row comes from valueAt.
    return m_dataSet->state() != DataSet::State::Browse && row == m_dataSet->recNo();
}

QString DataGridLink::cellText(int row, int field) const
{
    if (!showsTable() || !m_dataSet->isActive())
        return {};
    QVariant value;
    try {
        value = rowIsCurrent(row) ? m_dataSet->value(field) : m_dataSet->valueAt(row, field);
    } catch (const DataSetError &) {
        // A value the table cannot read shows as an empty cell.
        return {};
    }
    return formatDisplayValue(m_dataSet->fieldDefs().at(field).type, value, displayFormat(field));
}

QVariant DataGridLink::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !showsTable() || index.column() >= m_dataSet->fieldCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(index.row(), index.column());
    // Gives a text field's size, the limit limitToField puts on a line edit; other fields give
    // nothing.
    if (role == MaxLengthRole) {
        const FieldDef &def = m_dataSet->fieldDefs().at(index.column());
        return def.type == FieldType::Text && def.size > 0 ? QVariant(def.size) : QVariant();
    }
    if (role == Qt::TextAlignmentRole) {
        const FieldType type = m_dataSet->fieldDefs().at(index.column()).type;
        // Numbers, automatic numbers included, are right-aligned; other types keep the view's
        // default.
        if (type == FieldType::Float || type == FieldType::Integer || type == FieldType::AutoInc)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant DataGridLink::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !showsTable())
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < m_dataSet->fieldCount())
            return m_dataSet->fieldDefs().at(section).name;
        return {};
    }
    return section + 1;
}

Qt::ItemFlags DataGridLink::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // AutoInc fields are never editable, and a read-only link makes no cell editable.
    if (!m_readOnly && showsTable()
        && m_dataSet->fieldDefs().at(index.column()).type != FieldType::AutoInc)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataGridLink::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_dataSet || m_readOnly)
        return false;
    const int field = index.column();
    const FieldDef def = m_dataSet->fieldDefs().at(field);
    if (def.type == FieldType::AutoInc)
        return false;
    const QString text = value.toString();
    // Text equal to the cell's shown text is not written, so opening and closing an editor does
    // not put the table into edit mode.
    if (text == cellText(index.row(), field))
        return false;
    QVariant stored;
    if (text.trimmed().isEmpty()) {
        stored = QVariant();
    } else if (def.type == FieldType::Float || def.type == FieldType::Integer) {
        bool ok = false;
        const double number = parseDisplayFloat(text, &ok);
        const QString refusal = numberEntryRefusal(
            *m_dataSet, index.row(), field, text, ok ? number : qQNaN(), m_numberCheck);
        if (!refusal.isEmpty()) {
            emit entryRefused(refusal);
            return false;
        }
        stored = number; // an integer field rounds it, and refuses one out of its range
    } else if (def.type == FieldType::DateTime) {
        const QDateTime moment = parseDisplayDateTime(text);
        if (!moment.isValid()) {
            emit entryRefused(dateEntryRefusal(text));
            return false;
        }
        stored = moment;
    } else if (def.type == FieldType::Boolean) {
        // Only "true" in any case or "1" is true; any other text, "yes" included, stores false.
        stored = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == "1";
    } else {
        stored = text;
    }
    try {
        // Moving first makes edit() and setValue act on the edited row, not on whichever row was
        // current.
        if (m_dataSet->recNo() != index.row())
            m_dataSet->setRecNo(index.row());
        if (m_dataSet->state() == DataSet::State::Browse)
            m_dataSet->edit();
        m_dataSet->setValue(field, stored);
    } catch (const DataSetError &) {
        // Any failure, the move included, reports the edit as not taken and repaints nothing.
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

void DataGridLink::reset()
{
    // The empty begin and end pair makes views read all rows and columns again; the reset drops
    // the current index, so syncSelection puts it back.
    beginResetModel();
    endResetModel();
    syncSelection();
}

void DataGridLink::syncSelection()
{
    if (!m_selection || !m_active || !showsTable() || !m_dataSet->isActive())
        return;
    const int row = m_dataSet->recNo();
    // A table row the grid does not show, including none at all, leaves the selection alone.
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex current = m_selection->currentIndex();
    const bool shown = current.isValid() && current.column() >= m_homeColumn;
    // When the grid is already on the row, nothing moves and the user's column stays.
    if (shown && current.row() == row)
        return;
    // m_syncing keeps onGridRowChanged from taking this move for the user's and moving the table.
    m_syncing = true;
    // The current cell keeps its column; the whole row shows as selected.
    const int column = shown ? current.column() : m_homeColumn;
    // The column is held within the model: a home column of 5 with 3 columns gives column 2.
    m_selection->setCurrentIndex(index(row, qMax(0, qMin(column, columnCount() - 1))),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void DataGridLink::onCurrentRowChanged(int)
{
    if (!m_active)
        return;
    syncSelection();
}

void DataGridLink::onValuesChanged()
{
    if (!m_active || !m_dataSet)
        return;
    const int row = m_dataSet->recNo();
    // Only the current row is repainted.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataGridLink::onGridRowChanged(const QModelIndex &current)
{
    if (m_syncing || !m_active || !showsTable() || !m_dataSet->isActive() || !current.isValid())
        return;
    // A move to another column of the same row leaves the table alone.
    if (current.row() == m_dataSet->recNo())
        return;
    try {
        // Leaving a row posts its pending changes, as the table does on a move.
        m_dataSet->setRecNo(current.row());
    } catch (const DataSetError &) {
        // A refused move puts the grid back on the table's row.
        syncSelection();
    }
}
