#pragma once

#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class QItemSelectionModel;

// Text of a float under a display format such as "#,###,###,###.####":
// digits grouped by thousands when the format has a ',', at most as many
// decimals as the format has after its '.', trailing zeros dropped. Zero
// shows as "0". An empty format gives the general form of the number (up to 15
// significant digits, no grouping).
QString formatDisplayFloat(double value, const QString &format);
// How a grid cell or an edit shows a field's value: floats under the display
// format, whole-day date-times as a date (the locale's short form with a
// four-digit year), null as "".
QString formatDisplayValue(FieldType type, const QVariant &value, const QString &floatFormat);
// The reverse for an edited text: group separators are ignored. ok is false
// (and 0 returned) when the text is not a number. "nan", "inf" and a number
// too large for a double read as NaN or infinity, which the links refuse.
double parseDisplayFloat(const QString &text, bool *ok = nullptr);

// A check of a typed finite number before a link writes it into a field: the
// table, the view row, the field's position and the number. Returns why the
// number is refused, or "" to take it.
using NumberEntryCheck
    = std::function<QString(const DataSet &table, int row, int field, double value)>;

// The message that refuses a typed number for a field of a view row: one that
// is not finite (a text that is no number counts as such), or one the check
// refuses. "" when the number can be written.
QString numberEntryRefusal(const DataSet &table, int row, int field, const QString &typed,
    double value, const NumberEntryCheck &check);

// A typed date, or date and time, in the locale's short form with a two- or
// four-digit year, its long form (with or without the weekday), or ISO 8601;
// day and month with or without a leading zero. Invalid when it is none of
// these. A two-digit year is read in the century that keeps it within 50
// years of today.
QDateTime parseDisplayDateTime(const QString &text);
// The message that refuses a typed text that is no date: it shows the form
// to type, as a date is shown.
QString dateEntryRefusal(const QString &typed);

// A grid's view of a table: one column per field, in field order, each float
// field shown with its display format. The link follows the table's current
// row into the grid's selection and moves the table when the grid's current
// row changes. An inactive link shows nothing and follows nothing.
class DataGridLink : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataGridLink(QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    // The grid's selection model; the link keeps its current row and the
    // table's current row together.
    void setSelectionModel(QItemSelectionModel *selection);
    void setDisplayFormat(const QString &fieldName, const QString &format);
    QString displayFormat(int field) const;
    void setReadOnly(bool readOnly);
    // Typed numbers pass this check as well as being finite.
    void setNumberEntryCheck(NumberEntryCheck check);
    // Where the grid's current cell goes when it has none: the first column
    // the grid shows (those before it are hidden).
    void setHomeColumn(int column);

    // Item data role giving a text field's size: the most characters an
    // editor of the cell may take.
    static constexpr int MaxLengthRole = Qt::UserRole + 10;

    // Active False empties the grid; True shows the table again.
    void setActive(bool active);
    bool isActive() const;
    // Kept for the start-up sequence that switches links off and on.
    void setAutoActivate(bool autoActivate);
    bool autoActivate() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The field value of one cell as the grid shows it.
    QString cellText(int row, int field) const;

    // True while the link moves the grid's current cell to follow the table
    // (a reload, or the table moved by code or by another grid): the grid's
    // selection handlers tell that from a selection the user made.
    bool isFollowingTable() const { return m_syncing; }

signals:
    // A typed value was not written; the message says why.
    void entryRefused(const QString &message);

private:
    void reset();
    void syncSelection();
    void onCurrentRowChanged(int viewRow);
    void onValuesChanged();
    void onGridRowChanged(const QModelIndex &current);
    bool rowIsCurrent(int row) const;
    // A table still being opened in the background shows as empty: the grid
    // does not wait for it.
    bool showsTable() const { return m_dataSet && !m_dataSet->isOpening(); }

    QPointer<DataSet> m_dataSet;
    QPointer<QItemSelectionModel> m_selection;
    QHash<QString, QString> m_formats;
    bool m_active = true;
    bool m_autoActivate = true;
    bool m_readOnly = false;
    bool m_syncing = false;
    int m_homeColumn = 0;
    NumberEntryCheck m_numberCheck;
};
