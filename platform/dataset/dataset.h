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
//
// Behaviour callers rely on:
// - Moving off a row being edited or inserted (first/next/prior/last/setRecNo,
//   locate, setFilter, setIndexFieldNames, append) posts it when a value was
//   set since edit()/append(), and drops it otherwise. Values written by
//   newRecord handlers do not count as a change. close() always drops it.
// - After post() the current row is the posted row at its sorted place; a row
//   that no longer passes the filter leaves the view and the current row is
//   the one that took its place (or the last).
// - While inserting, recNo() == recordCount(), eof() and bof() are false and
//   valueAt(recordCount(), f) gives the pending row; while editing,
//   valueAt(recNo(), f) gives the edited values.
// - edit() on an empty view starts a new row (append()), as the old engine did.
// - Auto-increment values are given on post, never repeat within a file (the
//   counter is stored in it) and cannot be written by callers.
// - text(n) longer than n characters is cut to n characters when it is set
//   (the value read back is the stored one); nothing fails on length.
// - Text compares by Unicode code point, case-sensitive; a null text equals "".
//   Numbers, dates and Booleans: null sorts first and passes no filter term
//   except "[F] = ''".
// - saveToFile() writes the posted rows and leaves a pending row pending; it
//   clears isModified() only when it writes the table's own file.
// - A file that cannot be read (missing, truncated, damaged, foreign, newer
//   format) throws DataSetError naming the file and the reason; the table is
//   left exactly as it was and the file is not touched.

enum class FieldType { AutoInc, Text, Float, DateTime, Boolean, Integer };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // text(n): the most characters a value may hold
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
    // Bytes one row of the active field list occupies in the engine's fixed
    // record layout: per field one null byte plus 4 (auto-increment, integer),
    // 2 (Boolean), 8 (float, date-time) or n + 1 (text(n)). The options list of
    // 18 fields gives 269; the earlier options layout, the same list without
    // its last Boolean (CalcCstAveQte), gives 266, which is how that layout is
    // recognised by recordSize() == 266.
    int recordSize() const;
    static int recordSizeOf(const QList<FieldDef> &defs);

    QString fileName() const;
    void setFileName(const QString &path);

    // --- Life cycle ---------------------------------------------------------
    void createDataSet(); // empty, active table from fieldDefs()
    void open(); // loads fileName(); throws DataSetError
    // open(), with the file read and put in order on a thread of its own. The
    // table takes the rows over from the event loop once they are in, or
    // earlier at the first call that needs them, which then waits for them:
    // every other call behaves as after open(). A file that cannot be read
    // leaves the table closed, as a failed open() does, and the reason goes
    // into the later "not open" messages.
    void openInBackground();
    // True from openInBackground() until the rows are taken over. Asking does
    // not wait: controls that show the table show it empty meanwhile.
    bool isOpening() const;
    void close(); // drops a pending row; writes when needed
    // close() then open(), to the same effect: a pending row is dropped, the
    // changes are written and the first row of the file's rows is current.
    // When the file is still as this table last left it, its rows are those
    // in memory and are not read again; appended blocks then stay until the
    // table is closed.
    void reopen();
    bool isActive() const;
    bool isModified() const; // changes since load or save
    // True when loading the file again would give back the rows the table
    // holds: it is open with no pending row and no change since it loaded or
    // wrote its own file, and that file is still the one it left (the same
    // file, as long).
    bool matchesFile() const;
    void saveToFile(const QString &path = {}); // default: fileName()
    void loadFromFile(const QString &path = {}); // default: fileName(); makes the table active

    // --- Editing ------------------------------------------------------------
    State state() const;
    // While editing or inserting: a value was set since edit()/append() (what
    // the newRecord handlers fill in does not count).
    bool isRowModified() const;
    void append(); // new pending row at the end of the view, current; emits newRecord
    void edit();
    void post(); // emits beforePost, stores the row, emits afterPost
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
    int recNo() const; // 0-based position of the current row in the view, -1 when empty
    void setRecNo(int row);

    // --- Field access (current row, or the pending row while editing) ---------
    // Values: Text → QString, Float → double, DateTime → QDateTime,
    // Boolean → bool, Integer/AutoInc → int; null is an invalid QVariant.
    QVariant value(int field) const;
    QVariant value(const QString &name) const;
    void setValue(int field, const QVariant &value); // converts; throws when it cannot
    bool isNull(int field) const;
    QString text(int field) const; // the value as text; null gives ""
    // The text form used by text(): floats with up to 15 significant digits,
    // Booleans "True"/"False", date-times in the locale's short date and time.
    static QString displayText(FieldType type, const QVariant &value);
    // Value of any row of the view without moving the current row (for models).
    QVariant valueAt(int viewRow, int field) const;
    // The values of a Float field for `count` view rows from `fromRow` into
    // `out`, as valueAt() gives them (the row being edited with its edited
    // value) but without a QVariant each: null gives `ifNull`. Throws when
    // the field is not a Float field or the rows are not all in the view.
    void floatsAt(int fromRow, int count, int field, double ifNull, double *out) const;
    // Whether two view rows hold the same text in a Text field, as valueAt()
    // gives them (the row being edited or inserted with its pending value; a
    // null text counts as ""), without a QString each. Throws when the field
    // is not a Text field or a row is neither in the view nor pending.
    bool sameTextAt(int viewRow, int otherViewRow, int field) const;
    // Room for `count` doubles (uninitialised) for such bulk reads, from the
    // memory the tables keep for their large columns: what a closed table
    // gave back is entered already, where fresh memory costs a fault a page.
    // It goes back there when the last copy of the pointer goes. Fresh memory
    // is entered at once, or with `enter` false as it is first written (one
    // long entering would hold up every thread that maps memory meanwhile).
    static std::shared_ptr<double[]> floatBuffer(qsizetype count, bool enter = true);

    // --- Filter, sort and look-up ------------------------------------------------
    // "[Field] = 'v' AND [Field] >= 'v'"; empty shows every row. Terms are
    // joined by AND; operators =, >=, <=; values always in single quotes with
    // an inner quote doubled; comparisons exact and case-sensitive, text with
    // text, numbers as numbers. Throws on a text that does not parse (at once)
    // or names an unknown field (at once when open, else at open()). After a
    // change the first row of the new view is current.
    void setFilter(const QString &filter);
    // Puts a value in single quotes with inner quotes doubled, for filters.
    static QString quoteValue(const QString &value);
    QString filter() const;
    // "AccountNo;Symbol": stable ascending sort, field by field, nulls first;
    // "" is the order rows were added. The current row stays current.
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const;
    // Moves to the first row of the view whose fields ("A;B") equal the values;
    // false and no move when there is none.
    bool locate(const QString &fields, const QVariantList &values);

    // --- Controls that show the table -----------------------------------------
    // While disabled (calls nest), viewReset, currentRowChanged and
    // currentValuesChanged are held back, so the grids and edits that show
    // the table do not follow each step of a batch; newRecord, beforePost
    // and afterPost still come. The outermost enableControls() sends one
    // viewReset and currentRowChanged when anything was held back.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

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

protected:
    // Keep track of which signals have receivers (see Impl::heard).
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    // Takes over a table opened in the background, waiting for it if need
    // be; called first by every call that reads or changes the table.
    void settle() const;
    void takeOverOpened();

    // The signals the controls follow, held back while they are disabled.
    void tellViewReset();
    void tellCurrentRow(int viewRow);
    void tellValuesChanged();

    struct Impl;
    std::unique_ptr<Impl> d;
};
