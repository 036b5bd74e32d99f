#pragma once

// The table engine's own state and the value helpers its sources share: how
// a caller's value becomes a field's stored form, and how cells compare.
// Not for use outside platform/dataset.

#include "platform/dataset/dataset_p.h"

#include <future>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace DataSetInternal {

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

// Values (datasetvalues.cpp).
QString typeName(FieldType t);
// Converts a caller's value to the canonical QVariant of a field: QString,
// double, QDateTime, bool or int; an invalid QVariant is null. Text longer
// than the field is cut to its size (as the data links and the old engine did).
QVariant convertIn(const FieldDef &f, const QVariant &v);
// A filter or look-up value in a field's storage form.
Key makeKey(const FieldDef &f, const QVariant &value);
QVariant readCell(const Column &c, size_t row);
void writeCell(Column &c, size_t row, const QVariant &v);
// Writes a caller's value into a cell without a converted copy when the
// value already has the field's own type (text, float, integer, Boolean) or
// is null, and the cell reads back exactly what convertIn() gives for it.
// False, with nothing written, for every other value.
bool writeExact(Column &c, size_t row, const FieldDef &f, const QVariant &v);
// Copies one cell between two stores of the same field list.
void copyCell(Column &to, size_t row, const Column &from, size_t fromRow);
// Compares two rows of one column: nulls first; a null text counts as "".
int compareCells(const Column &c, size_t a, size_t b);
// Compares a cell with a key. Returns false in `comparable` when a number,
// date or Boolean cell is null (it then matches no filter term).
int compareKey(const Column &c, size_t row, const Key &k, bool &comparable);
// Equality of a cell with a look-up or filter key: a null key matches a null
// cell (for text also an empty one).
bool cellEqualsKey(const Column &c, size_t row, const Key &k);
QString fileError(const QString &path, const QString &verb, const QString &reason);

} // namespace DataSetInternal

// Its methods are defined by topic: datasetview.cpp (fields, filter, view,
// pending row), datasetorder.cpp (index order and sorting), datasetdisk.cpp
// (reading, writing and appending the table file).
struct DataSet::Impl
{
    using Store = DataSetInternal::Store;
    using RowList = DataSetInternal::RowList;
    using Column = DataSetInternal::Column;
    using Key = DataSetInternal::Key;
    using Term = DataSetInternal::Term;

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
    RowList journalRows;
    std::vector<int32_t> journalDeleted;
    bool journalComplete = false;

    // disableControls() depth, and whether a signal the controls follow was
    // held back meanwhile.
    int controlsDisabled = 0;
    bool controlsStale = false;

    // A signal nobody receives is not sent: rows appended to a table that no
    // view or rule follows pay nothing for the signals. Which signals have
    // receivers is looked up again after any connect or disconnect.
    enum Signal : uint8_t {
        ViewReset = 1,
        CurrentRow = 2,
        ValuesChanged = 4,
        NewRecord = 8,
        BeforePost = 16,
        AfterPost = 32,
    };
    uint8_t heardSignals = 0;
    bool heardKnown = false;
    bool heard(Signal s)
    {
        if (!heardKnown)
            findHeardSignals();
        return heardSignals & s;
    }
    void findHeardSignals();

    // The row being edited or inserted. While editing, a field not set yet
    // is read from the stored row: edit() copies nothing (a quote run edits
    // a row per holding and sets two fields of it), and post() writes back
    // only the fields that were set. A row being inserted is staged in the
    // columns (Store::stageRow): a value writeExact() takes goes straight
    // into its cell, so appending a row allocates nothing and converts
    // nothing twice; any other value is held converted until post().
    enum class Pending : uint8_t { Unset, Staged, Held };
    QVariantList pending; // the held values
    std::vector<Pending> pendingHow;
    bool rowModified = false;
    size_t editRow = 0;
    int savedCur = -1;
    bool savedEof = true, savedBof = true;

    // Why the last open() failed, for every later "not open" message.
    QString loadError;

    // A table being opened in the background (DataSet::openInBackground):
    // the opened state it gives is taken over on this thread.
    std::future<std::unique_ptr<Impl>> opening;
    // Reads and orders the file as open() would, on the calling thread,
    // into a state of its own: opened, or closed with loadError saying why.
    static std::unique_ptr<Impl> openAway(
        const QString &path, const QString &filter, const QString &index);
    // Takes the rows, order, view and file record of a table opened that way.
    void takeOpened(Impl &&opened);

    // Fields, filter, view and the pending row (datasetview.cpp).
    // Checked on every field access: the throwing part is out of line.
    void requireActive(const char *what) const
    {
        if (!active)
            notActive(what);
    }
    [[noreturn]] void notActive(const char *what) const;
    QString tableName() const;
    void requireField(int field) const
    {
        if (field < 0 || field >= defs.size())
            noSuchField(field);
    }
    [[noreturn]] void noSuchField(int field) const;
    int requireFieldByName(const QString &name, const QList<FieldDef> &list) const;
    std::vector<Term> resolveFilter(const QString &text, const QList<FieldDef> &list) const;
    std::vector<int> resolveIndex(const QString &text, const QList<FieldDef> &list) const;
    bool matches(size_t row) const;
    void rebuildView();
    void placeFirst();
    // Every field unset, in the lists the last row used: a row appended
    // after another allocates nothing.
    void clearPending();
    QVariant pendingValue(int field) const;
    // Back to Browse after the pending row was posted.
    void endPending();
    // Leaves edit or insert mode without writing anything: an appended row's
    // staged cells are dropped.
    void dropPending();
    void compactIfWorthIt();
    void compactTextIfWorthIt();
    // Takes over a loaded or created store: filter and index are resolved
    // first, so a failure leaves the table as it was.
    void adopt(Store &&loaded, const Disk &seen);

    // The index order (datasetorder.cpp).
    bool less(uint32_t a, uint32_t b) const;
    bool inOrder(uint32_t a, uint32_t b) const; // less(), quicker on equal short texts
    void ensureOrdered();
    // The leading index fields that the filter pins to one text value, as
    // (field, key) pairs in index order.
    std::vector<std::pair<int, const Key *>> pinnedPrefix() const;
    // The stretch of `rows` (sorted by the index) whose leading fields equal
    // the keys; all of it when there are none.
    using RowIt = RowList::const_iterator;
    std::pair<RowIt, RowIt> equalRange(
        const RowList &rows, const std::vector<std::pair<int, const Key *>> &keys) const;
    std::pair<RowIt, RowIt> indexRange() const { return equalRange(ordered, pinnedPrefix()); }
    // Sorts rows by the index, ties by physical row. Rows mostly in order
    // already (a file stored in index order, then rows added at its end) keep
    // their sorted head; only the tail is sorted and merged in.
    void sortRows(RowList &rows) const;
    // Keeps `ordered` in step with a row that was added, changed or removed.
    void orderedRemove(uint32_t row);
    void orderedInsert(uint32_t row);
    // Puts the posted rows into `ordered`: each finds its place by binary
    // search, and the rows between two places move once, from the back.
    void mergeOrderedPosted();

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
    // True when two rows hold the same short text, seen from one load each
    // where the arena holds eight bytes from their starts; false when they
    // differ or that does not show it.
    static bool sameShortText(const Column &c, uint32_t a, uint32_t b);
    static uint32_t textLength(const Column &c, size_t row)
    {
        return c.isNull(row) ? 0 : c.txt[row].len;
    }
    // The first eight bytes of a text (zero after a shorter one) as a number
    // that orders like them: one load where the arena holds eight bytes from
    // the text's start, byte by byte only at the arena's very end.
    static uint64_t textKey(const Column &c, size_t row, uint32_t len);
    static uint64_t sortKey(const Column &c, size_t row, uint32_t &aux);
    // Short texts alone (account numbers, symbols): the length fits in the
    // key's last byte, which the text leaves zero, and each key then orders
    // its rows by itself.
    bool textIndexOfTwo() const;
    // The keys of one row under such an index (the second zero when there is
    // no second field); false at a text of eight bytes or more.
    bool shortTextKey(uint32_t row, unsigned __int128 &key) const;
    // Bytes that every key shares cannot change the order: each key is cut
    // down to the bytes that differ somewhere (account numbers and symbols
    // differ in few) and radix sorted on those. False when a text is too
    // long or the rows are not in ascending order.
    bool sortByShortTexts(RowList::iterator begin, size_t count) const;
    void sortByKeys(RowList::iterator begin, RowList::iterator end) const;

    // The table file (datasetdisk.cpp).
    Store readFile(const QString &path, Disk *seen = nullptr) const;
    // Writes the whole table, its rows in index order when it has one, so
    // that the next open finds them sorted.
    void writeFile(const QString &path);
    // True when the table file is still the one this table last loaded,
    // wrote or appended to (the same file, as long).
    bool fileAsLeft() const;
    // True when the file holds exactly the posted rows: it is still as this
    // table last loaded, wrote or appended to it, and nothing changed since.
    bool fileInStep() const;
    bool isOwnFile(const QString &path) const;
    void clearJournal();
    // Brings the own file up to date: one block of the changes appended to
    // it when that can do it, else the file written whole.
    void writeChanges();
    // Brings the own file up to date by appending one block of the changes
    // and syncing it. False, with nothing written, when only a whole write
    // can do it: the file is not the one last loaded or written here, the
    // changes are not all known, or the appended part would grow past a
    // quarter of the file. Throws when the append fails; the file is then
    // cut back to its previous whole state.
    bool appendChanges();
};
