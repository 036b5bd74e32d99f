#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

// An in-memory table stored as one file: field definitions, rows with nulls,
// browse/edit/insert states, a filtered and sorted view with a current row,
// and events around posting. Every table of the program is one of these.

enum class FieldType { AutoInc, Text, Float, DateTime, Boolean, Integer };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;      // text(n): the most characters a value may hold
    int precision = 0; // display precision attribute of float fields

    bool operator==(const FieldDef &) const = default;
};

// Every failure of the table engine: a file that cannot be read or written
// (the message names the file and the reason), a filter text that does not
// parse, a value that does not fit its field, an operation in the wrong state.
class DataSetError : public std::runtime_error
{
public:
    explicit DataSetError(const QString &message);
    QString message() const;
};

class DataSet : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override; // closes the table, which writes its file when needed

    // --- Definition -------------------------------------------------------
    // The field list used by createDataSet(). open()/loadFromFile() replace
    // the active list with the one stored in the file.
    void setFieldDefs(const QList<FieldDef> &defs);
    const QList<FieldDef> &fieldDefs() const;
    int fieldCount() const;
    int fieldIndex(const QString &name) const; // -1 when there is no such field
    // Bytes one row of the active field list occupies in the engine's layout.
    int recordSize() const;

    QString fileName() const;
    void setFileName(const QString &path);

    // --- Life cycle ---------------------------------------------------------
    void createDataSet();            // empty, active table from fieldDefs()
    void open();                     // loads fileName(); throws DataSetError
    void close();                    // drops a pending row; writes when needed
    bool isActive() const;
    bool isModified() const;         // changes since load or save
    void saveToFile(const QString &path = {});   // default: fileName()
    void loadFromFile(const QString &path = {}); // default: fileName(); makes the table active

    // --- Editing ------------------------------------------------------------
    State state() const;
    void append(); // new pending row at the end of the view, current; emits newRecord
    void edit();
    void post();   // emits beforePost, stores the row, emits afterPost
    void cancel();
    void deleteRecord();

    // --- Navigation over the filtered, sorted view ----------------------------
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const; // rows under the filter; a pending appended row is not counted
    int recNo() const;       // 0-based position of the current row in the view, -1 when empty
    void setRecNo(int row);

    // --- Field access (current row, or the pending row while editing) ---------
    // Values: Text → QString, Float → double, DateTime → QDateTime,
    // Boolean → bool, Integer/AutoInc → int; null is an invalid QVariant.
    QVariant value(int field) const;
    QVariant value(const QString &name) const;
    void setValue(int field, const QVariant &value); // converts; throws when it cannot
    void setValue(const QString &name, const QVariant &value);
    bool isNull(int field) const;
    QString text(int field) const; // the value as text; null gives ""
    // Value of any row of the view without moving the current row (for models).
    QVariant valueAt(int viewRow, int field) const;

    // --- Filter, sort and look-up ------------------------------------------------
    // "[Field] = 'v' AND [Field] >= 'v'"; empty shows every row. Throws on a
    // text that does not parse.
    void setFilter(const QString &filter);
    QString filter() const;
    // "AccountNo;Symbol": stable ascending sort, field by field, nulls first.
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const;
    // Moves to the first row of the view whose fields ("A;B") equal the values.
    bool locate(const QString &fields, const QVariantList &values);

signals:
    void newRecord();
    void beforePost();
    void afterPost();
    // The set or order of rows in the view changed (open, close, filter, sort,
    // post, delete, append, cancel, load).
    void viewReset();
    // A value of the current row changed while editing.
    void currentValuesChanged();
    // The current row moved.
    void currentRowChanged(int viewRow);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
