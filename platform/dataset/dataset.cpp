/*
 * Keeps a table in memory behind a private Impl: a column store of physical rows, a view vector
 * listing the rows that pass the filter in index order, a cursor into that view, and pending
 * values for the one row being edited or inserted. Every public call first settles, taking over a
 * table read in the background, so callers never see a half-opened table. Posts and deletes update
 * the view in place and record what changed in the journals that close, reopen and saveToFile
 * write to the table's own file. Controls follow the table through viewReset, currentRowChanged
 * and currentValuesChanged, which are emitted only while some receiver is connected and are held
 * back, then sent once, between disableControls and enableControls. Field definitions are set
 * while the table is closed; setValue needs edit or append first, and post or cancel ends the row.
 */
#include "platform/dataset/dataset.h"

#include "platform/dataset/datasetimpl.h"

#include <QFileInfo>
#include <QLocale>
#include <QMetaMethod>

#include <algorithm>
#include <limits>

using namespace DataSetInternal;

DataSetError::DataSetError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString DataSetError::message() const
{
    // The text went in through toStdString as UTF-8, so fromStdString gives the same message back.
    return QString::fromStdString(what());
}

DataSet::DataSet(QObject *parent)
    : QObject(parent)
    , d(new Impl)
{
    // The back pointer lets Impl reach its table, as findHeardSignals does to ask which signals
    // are connected.
    d->q = this;
}

DataSet::~DataSet()
{
    // Blocked before close, so the viewReset and currentRowChanged that close sends reach no
    // receiver.
    blockSignals(true); // whoever listened may be half gone by now
    try {
        close(); // waits for a read in the background first
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

// --- Definition -------------------------------------------------------------

void DataSet::setFieldDefs(const QList<FieldDef> &defs)
{
    // Settling first matters: a background open still running would otherwise make the table
    // active after this check.
    settle();
    if (d->active)
        throw DataSetError(
            QStringLiteral("Cannot change the fields of the open table %1").arg(d->tableName()));
    d->defs = defs;
}

const QList<FieldDef> &DataSet::fieldDefs() const
{
    settle();
    return d->defs;
}

int DataSet::fieldCount() const
{
    settle();
    return int(d->defs.size());
}

int DataSet::fieldIndex(const QString &name) const
{
    settle();
    // Names match case-insensitively and the first match wins; an unknown name gives -1.
    for (int i = 0; i < d->defs.size(); ++i)
        if (d->defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSet::recordSize() const
{
    settle();
    return recordSizeOf(d->defs);
}

int DataSet::recordSizeOf(const QList<FieldDef> &defs)
{
    return DataSetInternal::recordSizeOf(defs);
}

QString DataSet::quoteValue(const QString &value)
{
    // Embedded quotes are doubled before the value is wrapped: O'Hare becomes 'O''Hare'.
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
    // Settling first lets any open still running on the old path finish and be taken over before
    // the path changes.
    settle();
    d->fileName = path;
}

// The signals the controls follow; small, so that they inline where rows
// are appended.
inline void DataSet::tellViewReset()
{
    // While controls are disabled nothing is emitted; the stale mark makes enableControls send one
    // reset and current row instead.
    if (d->controlsDisabled > 0)
        d->controlsStale = true;
    else if (d->heard(Impl::ViewReset))
        emit viewReset();
}

inline void DataSet::tellCurrentRow(int viewRow)
{
    if (d->controlsDisabled > 0)
        d->controlsStale = true;
    else if (d->heard(Impl::CurrentRow))
        emit currentRowChanged(viewRow);
}

inline void DataSet::tellValuesChanged()
{
    if (d->controlsDisabled > 0)
        d->controlsStale = true;
    else if (d->heard(Impl::ValuesChanged))
        emit currentValuesChanged();
}

// --- Life cycle ----------------------------------------------------------------

// Every call that reads or changes the table comes here first: cheap while
// nothing is being opened in the background.
inline void DataSet::settle() const
{
    // The future stays valid until get() takes its result, so after one takeover later calls skip
    // straight past.
    if (d->opening.valid())
        const_cast<DataSet *>(this)->takeOverOpened();
}

void DataSet::takeOverOpened()
{
    // get() blocks until the worker returns and empties the future, so settle does not come here
    // again.
    const std::unique_ptr<Impl> opened = d->opening.get(); // waits for the read
    // A failed read keeps only its error message; the table stays as it was before the open.
    if (!opened->active) {
        d->loadError = opened->loadError;
        return;
    }
    d->takeOpened(std::move(*opened));
    tellViewReset();
    // Controls learn of the new rows only after they are moved in, so a handler that reads the
    // table sees them.
    tellCurrentRow(d->cur);
}

void DataSet::openInBackground()
{
    settle();
    // Called while a read is running, settle waits for it first; an active table is never read
    // again.
    if (d->active)
        return;
    // The path, filter and index are copied as they stand now, so setters called during the read
    // do not change what is read.
    d->opening = std::async(std::launch::async,
        [this, path = d->fileName, filter = d->filterText, index = d->indexText] {
            // The queued call runs on the table's own thread and takes the rows over there, so
            // controls update without waiting for the next call on the table.
            std::unique_ptr<Impl> opened = Impl::openAway(path, filter, index);
            // Dropped with the table if it goes first; a no-op if a call
            // took the rows over already.
            QMetaObject::invokeMethod(
                this, [this] { settle(); }, Qt::QueuedConnection);
            return opened;
        });
}

bool DataSet::isOpening() const
{
    // No settle here: settling would wait for the read this method reports on.
    return d->opening.valid();
}

void DataSet::createDataSet()
{
    settle();
    if (d->active)
        throw DataSetError(
            QStringLiteral("Cannot create the table %1: it is open").arg(d->tableName()));
    // The definitions are checked before an empty store with them replaces the table.
    checkFieldDefs(d->defs);
    Store fresh;
    fresh.setDefs(d->defs);
    // An empty Impl::Disk is adopted, where open passes what readFile saw of the file.
    d->adopt(std::move(fresh), Impl::Disk {});
    tellViewReset();
    tellCurrentRow(d->cur);
}

void DataSet::open()
{
    settle();
    if (d->active)
        return;
    Impl::Disk seen;
    try {
        Store loaded = d->readFile(d->fileName, &seen);
        d->adopt(std::move(loaded), seen);
    } catch (const DataSetError &e) {
        // The error is kept for later reading and rethrown, so the caller still gets the
        // exception.
        d->loadError = e.message();
        throw;
    }
    tellViewReset();
    tellCurrentRow(d->cur);
}

void DataSet::close()
{
    settle();
    if (!d->active)
        return;
    d->dropPending(); // a pending row is dropped, never written
    d->pending.clear();
    // Only what is not on disk yet is written: the file keeps the blocks
    // earlier saves appended to it.
    if (!d->fileName.isEmpty() && (d->modified || !QFileInfo::exists(d->fileName)))
        d->writeChanges(); // on failure the rows stay open, nothing lost
    // The store is emptied but keeps the definitions, so open or createDataSet can use them again
    // without setFieldDefs.
    d->active = false;
    d->state = State::Inactive;
    d->modified = false;
    d->store = Store {};
    d->store.defs = d->defs;
    d->view.clear();
    // shrink_to_fit releases the view's memory, which clear alone keeps.
    d->view.shrink_to_fit();
    d->ordered = {};
    d->orderedPosted = {};
    d->orderedValid = false;
    d->cur = -1;
    // A closed table is at both ends, as eof and bof report.
    d->eofFlag = d->bofFlag = true;
    tellViewReset();
    tellCurrentRow(-1);
}

void DataSet::reopen()
{
    settle();
    if (!d->active) {
        open();
        return;
    }
    d->dropPending(); // a pending row is dropped, never written
    // Changes are written as on close, so the check below compares the file with the rows actually
    // held.
    if (!d->fileName.isEmpty() && (d->modified || !QFileInfo::exists(d->fileName)))
        d->writeChanges();
    // When the file no longer matches what is held, it is read again through a full close and
    // open.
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
    // An unmatched enable is ignored, and only the outermost one emits. Example: disable, disable,
    // post, enable leaves the count at 1 and sends nothing; the second enable sends viewReset and
    // currentRowChanged once, and only because the post marked the controls stale.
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

void DataSet::connectNotify(const QMetaMethod &)
{
    // Marks the cached mask of connected signals out of date, so it is looked up again before the
    // next emit.
    d->heardKnown = false;
}

// Called before the connection goes, so the receivers are looked up later.
void DataSet::disconnectNotify(const QMetaMethod &)
{
    d->heardKnown = false;
}

void DataSet::Impl::findHeardSignals()
{
    // One bit per signal; the mask is rebuilt from scratch on each lookup.
    const std::pair<Signal, QMetaMethod> each[] = {
        { ViewReset, QMetaMethod::fromSignal(&DataSet::viewReset) },
        { CurrentRow, QMetaMethod::fromSignal(&DataSet::currentRowChanged) },
        { ValuesChanged, QMetaMethod::fromSignal(&DataSet::currentValuesChanged) },
        { NewRecord, QMetaMethod::fromSignal(&DataSet::newRecord) },
        { BeforePost, QMetaMethod::fromSignal(&DataSet::beforePost) },
        { AfterPost, QMetaMethod::fromSignal(&DataSet::afterPost) },
    };
    heardSignals = 0;
    for (const auto &[bit, method] : each)
        if (q->isSignalConnected(method))
            heardSignals |= bit;
    heardKnown = true;
}

bool DataSet::isActive() const
{
    settle();
    return d->active;
}

bool DataSet::isModified() const
{
    settle();
    // A closed table is never reported as modified, whatever the flag holds.
    return d->active && d->modified;
}

bool DataSet::matchesFile() const
{
    settle();
    // True only in browse mode, so a row being edited or inserted counts as a difference from the
    // file.
    return d->active && d->state == State::Browse && d->fileInStep();
}

void DataSet::saveToFile(const QString &path)
{
    settle();
    d->requireActive("save");
    // An empty path means the table's own file.
    const QString target = path.isEmpty() ? d->fileName : path;
    const bool own = d->isOwnFile(target);
    // The own file gets only what changed since the last write and is then in step; any other path
    // gets the whole table and leaves the modified flag alone, since the own file still lacks the
    // changes.
    if (own)
        d->writeChanges();
    else
        d->writeFile(target);
    if (own)
        d->modified = false;
}

void DataSet::loadFromFile(const QString &path)
{
    settle();
    const QString source = path.isEmpty() ? d->fileName : path;
    Impl::Disk seen;
    Store loaded = d->readFile(source, &seen);
    // What was seen on disk is kept only for the table's own file; rows loaded from another file
    // are not in step with it.
    d->adopt(std::move(loaded), d->isOwnFile(source) ? seen : Impl::Disk {});
    tellViewReset();
    tellCurrentRow(d->cur);
}

// --- Editing -------------------------------------------------------------------

DataSet::State DataSet::state() const
{
    settle();
    return d->state;
}

bool DataSet::isRowModified() const
{
    settle();
    return (d->state == State::Edit || d->state == State::Insert) && d->rowModified;
}

// Leaves edit or insert mode the way moving off a row does: a changed row is
// posted, an untouched one is dropped.
static void checkBrowseMode(DataSet *ds, bool rowModified)
{
    // post can throw here, and then the move that called this does not happen.
    if (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert) {
        if (rowModified)
            ds->post();
        else
            ds->cancel();
    }
}

void DataSet::append()
{
    settle();
    d->requireActive("append a row");
    checkBrowseMode(this, d->rowModified);
    // The cursor and end flags are saved so cancel can put the user back where they were.
    d->savedCur = d->cur;
    d->savedEof = d->eofFlag;
    d->savedBof = d->bofFlag;
    d->store.stageRow();
    d->clearPending();
    d->state = State::Insert;
    d->rowModified = false;
    d->eofFlag = d->bofFlag = false;
    tellViewReset();
    // The new row sits one past the last view row, the same place recNo reports during insert.
    tellCurrentRow(int(d->view.size()));
    if (d->heard(Impl::NewRecord))
        emit newRecord();
    d->rowModified = false; // what the new-row handlers fill in is no change of the user's
    tellValuesChanged();
}

void DataSet::edit()
{
    settle();
    d->requireActive("edit");
    // Calling edit again during edit or insert keeps the pending values.
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    if (d->cur < 0) { // nothing to edit: like the old engine, start a new row instead
        append();
        return;
    }
    // The physical row is kept rather than the view position, since post finds the row even after
    // the view has moved it.
    d->editRow = d->view[size_t(d->cur)];
    d->clearPending();
    d->state = State::Edit;
    d->rowModified = false;
}

void DataSet::post()
{
    settle();
    d->requireActive("post");
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    // BeforePost handlers may still fill in or check values, or cancel the row.
    if (d->heard(Impl::BeforePost))
        emit beforePost();
    if (d->state != State::Edit && d->state != State::Insert)
        return; // a handler cancelled the row

    const bool inserting = d->state == State::Insert;
    Store &s = d->store;
    size_t row;
    int oldPos;
    if (inserting) {
        // Checked before the staged row is committed, so running out of numbers leaves the row
        // pending; once nextId reaches the int32 maximum every insert throws.
        if (s.autoIncField >= 0 && s.nextId >= std::numeric_limits<int32_t>::max())
            throw DataSetError(
                QStringLiteral("The table %1 has used up its row numbers").arg(d->tableName()));
        row = s.commitStagedRow();
        oldPos = int(d->view.size());
    } else {
        row = d->editRow;
        oldPos = d->cur;
        // When the cursor no longer points at the edited row it is searched in the view; -1 means
        // it is not shown.
        if (oldPos < 0 || size_t(oldPos) >= d->view.size() || d->view[size_t(oldPos)] != row) {
            const auto it = std::find(d->view.begin(), d->view.end(), uint32_t(row));
            oldPos = it == d->view.end() ? -1 : int(it - d->view.begin());
        }
    }
    // Auto-increment values are assigned only on insert and never changed by an edit. Held values
    // are written now; on insert an unset field becomes null; Staged values went straight into the
    // column in setValue.
    for (int f = 0; f < d->defs.size(); ++f) {
        Column &c = s.cols[size_t(f)];
        if (f == s.autoIncField) {
            if (inserting) {
                c.setNull(row, false);
                c.i32[row] = s.nextId++;
            }
            continue;
        }
        switch (d->pendingHow[size_t(f)]) {
        case Impl::Pending::Held:
            writeCell(c, row, d->pending[f]);
            break;
        case Impl::Pending::Unset:
            if (inserting)
                writeCell(c, row, QVariant());
            break;
        case Impl::Pending::Staged:
            break; // written when it was set
        }
    }

    // The ordered index drops the row under its old key before adding it under its new values; the
    // edited row also leaves the view here and comes back below if it still passes the filter.
    if (!inserting)
        d->orderedRemove(uint32_t(row));
    d->orderedInsert(uint32_t(row));
    if (oldPos >= 0 && !inserting)
        d->view.erase(d->view.begin() + oldPos);
    if (d->matches(row)) {
        // Capacity is grown first, so the insert below does not reallocate while holding the
        // iterator.
        growFor(d->view, d->view.size() + 1);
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
    d->endPending();
    d->modified = true;
    growFor(d->journalRows, d->journalRows.size() + 1);
    // The posted physical row is journalled, so the next write includes it.
    d->journalRows.push_back(uint32_t(row));
    d->eofFlag = d->bofFlag = d->view.empty();
    // Posting can leave old text storage behind, which is compacted only when worth the work.
    d->compactTextIfWorthIt();
    tellViewReset();
    tellCurrentRow(d->cur);
    if (d->heard(Impl::AfterPost))
        emit afterPost();
}

void DataSet::cancel()
{
    settle();
    if (d->state == State::Insert) {
        d->dropPending();
        // The saved cursor is clamped into the current view; an empty view leaves no current row
        // and both ends set.
        d->cur = d->view.empty() ? -1 : std::clamp(d->savedCur, 0, int(d->view.size()) - 1);
        d->eofFlag = d->view.empty() || d->savedEof;
        d->bofFlag = d->view.empty() || d->savedBof;
        tellViewReset();
        tellCurrentRow(d->cur);
    } else if (d->state == State::Edit) {
        // An edit only changes values, so controls get currentValuesChanged and no reset.
        d->dropPending();
        tellValuesChanged();
    }
}

void DataSet::deleteRecord()
{
    settle();
    d->requireActive("delete");
    // Deleting an unposted new row is the same as cancelling it.
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        d->dropPending();
    if (d->cur < 0)
        throw DataSetError(
            QStringLiteral("Cannot delete: the table %1 shows no rows").arg(d->tableName()));
    const uint32_t doomed = d->view[size_t(d->cur)];
    d->orderedRemove(doomed);
    // The deleted row's auto-increment value is journalled, so the write can remove it from the
    // file.
    if (d->store.autoIncField >= 0)
        d->journalDeleted.push_back(d->store.cols[size_t(d->store.autoIncField)].i32[doomed]);
    d->store.killRow(doomed);
    d->view.erase(d->view.begin() + d->cur);
    // The next row moves into the deleted row's place; deleting the last row steps back. Example:
    // a 5-row view with the cursor at 4 leaves 4 rows and the cursor at 3.
    if (d->cur >= int(d->view.size()))
        d->cur = int(d->view.size()) - 1;
    d->eofFlag = d->bofFlag = d->view.empty();
    d->modified = true;
    // Deleted rows stay in the store until compaction finds enough of them.
    d->compactIfWorthIt();
    tellViewReset();
    tellCurrentRow(d->cur);
}

// --- Navigation ----------------------------------------------------------------

void DataSet::first()
{
    settle();
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    const int before = d->cur;
    d->placeFirst();
    // Only an actual move is signalled; a post by checkBrowseMode has already sent its own
    // signals.
    if (d->cur != before)
        tellCurrentRow(d->cur);
}

void DataSet::next()
{
    settle();
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    // At the last row the cursor stays put and only eof is set, with no signal.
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
    settle();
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
    settle();
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    const int before = d->cur;
    // An empty view gives cursor -1 with both eof and bof set.
    d->cur = int(d->view.size()) - 1;
    d->eofFlag = true;
    d->bofFlag = d->view.empty();
    if (d->cur != before)
        tellCurrentRow(d->cur);
}

bool DataSet::eof() const
{
    settle();
    // During insert the cursor is on the new row, so neither end is reported; a closed table
    // reports both.
    if (d->state == State::Insert)
        return false;
    return !d->active || d->eofFlag;
}

bool DataSet::bof() const
{
    settle();
    if (d->state == State::Insert)
        return false;
    return !d->active || d->bofFlag;
}

int DataSet::recordCount() const
{
    settle();
    return d->active ? int(d->view.size()) : 0;
}

int DataSet::recNo() const
{
    settle();
    if (d->state == State::Insert)
        return int(d->view.size());
    return d->cur;
}

void DataSet::setRecNo(int row)
{
    settle();
    d->requireActive("move");
    checkBrowseMode(this, d->rowModified);
    // An empty view changes nothing; otherwise the row is clamped: with 10 rows, 25 goes to 9 and
    // -3 to 0.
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
    settle();
    d->requireActive("read a field");
    d->requireField(field);
    // During edit or insert the pending values are read, so a field just set reads back before
    // post.
    if (d->state == State::Edit || d->state == State::Insert)
        return d->pendingValue(field);
    // A view with no current row reads as null rather than throwing.
    if (d->cur < 0)
        return {};
    return readCell(d->store.cols[size_t(field)], d->view[size_t(d->cur)]);
}

QVariant DataSet::value(const QString &name) const
{
    settle();
    return value(d->requireFieldByName(name, d->defs));
}

void DataSet::setValue(int field, const QVariant &value)
{
    settle();
    d->requireActive("write a field");
    d->requireField(field);
    if (d->state != State::Edit && d->state != State::Insert)
        throw DataSetError(
            QStringLiteral("Cannot write field %1: the table %2 is not in edit or insert mode")
                .arg(d->defs[field].name, d->tableName()));
    const FieldDef &def = std::as_const(d->defs)[field];
    Impl::Pending &how = d->pendingHow[size_t(field)];
    // On insert a value that writeExact can store directly goes into the staged row's column at
    // once; any other value is converted and held until post.
    if (d->state == State::Insert
        && writeExact(d->store.cols[size_t(field)], d->store.rows, def, value)) {
        how = Impl::Pending::Staged;
    } else {
        d->pending[field] = convertIn(def, value);
        how = Impl::Pending::Held;
    }
    // Any write marks the row changed, even one that stores the same value, so moving off the row
    // posts it.
    d->rowModified = true;
    tellValuesChanged();
}

bool DataSet::isNull(int field) const
{
    settle();
    return !value(field).isValid();
}

QString DataSet::text(int field) const
{
    settle();
    const QVariant v = value(field); // checks the position first
    // value() has already rejected a bad field position, so the index is in range here.
    return displayText(d->defs[field].type, v);
}

QString DataSet::displayText(FieldType type, const QVariant &v)
{
    if (!v.isValid())
        return {};
    switch (type) {
    case FieldType::Float: {
        const double x = v.toDouble();
        // Zero, including -0.0, prints as "0"; other floats use up to 15 significant digits:
        // 1234.5 gives "1234.5", 1e20 gives "1e+20".
        return x == 0 ? QStringLiteral("0") : QString::number(x, 'g', 15);
    }
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::DateTime: {
        const QLocale locale;
        const QDateTime dt = v.toDateTime();
        // The locale's long time format loses its time zone letter, and the doubled space left
        // behind is collapsed before trimming.
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        timeFormat.remove(u't').replace(QStringLiteral("  "), QStringLiteral(" "));
        return locale.toString(dt.date(), QLocale::ShortFormat) + u' '
            + locale.toString(dt.time(), timeFormat.trimmed());
    }
    default:
        return v.toString();
    }
}

QVariant DataSet::valueAt(int viewRow, int field) const
{
    settle();
    if (!d->active || field < 0 || field >= d->defs.size())
        return {};
    // The inserted row one past the end and the row under edit show their pending values, so grids
    // see edits before post; rows out of range read as null rather than throwing.
    if ((d->state == State::Insert && viewRow == int(d->view.size()))
        || (d->state == State::Edit && viewRow == d->cur))
        return d->pendingValue(field);
    if (viewRow < 0 || viewRow >= int(d->view.size()))
        return {};
    return readCell(d->store.cols[size_t(field)], d->view[size_t(viewRow)]);
}

void DataSet::floatsAt(int fromRow, int count, int field, double ifNull, double *out) const
{
    settle();
    if (!d->active || field < 0 || field >= d->defs.size()
        || d->defs[field].type != FieldType::Float)
        throw DataSetError(
            QStringLiteral("Field %1 is not a float field of an open table").arg(field));
    // Written as a subtraction, so fromRow plus count cannot overflow: with 100 rows, fromRow 90
    // and count 11 fail since 11 exceeds 10.
    if (fromRow < 0 || count < 0 || count > int(d->view.size()) - fromRow)
        throw DataSetError(QStringLiteral("Rows %1 to %2 are not all in the view of %3 rows")
                               .arg(fromRow)
                               .arg(qint64(fromRow) + count - 1)
                               .arg(d->view.size()));
    const Column &c = d->store.cols[size_t(field)];
    const uint32_t *rows = d->view.data() + fromRow;
    // A column without a null vector has no nulls, so the per-row check is skipped.
    if (c.null.empty())
        for (int i = 0; i < count; ++i)
            out[i] = c.f64[rows[i]];
    else
        for (int i = 0; i < count; ++i)
            out[i] = c.null[rows[i]] ? ifNull : c.f64[rows[i]];
    // Only an edited row can fall in the range; its slot is overwritten with the pending value, or
    // ifNull when that value is null.
    if (d->state == State::Edit && d->cur >= fromRow && d->cur - fromRow < count) {
        const QVariant edited = d->pendingValue(field);
        out[d->cur - fromRow] = edited.isValid() ? edited.toDouble() : ifNull;
    }
}

bool DataSet::sameTextAt(int viewRow, int otherViewRow, int field) const
{
    settle();
    if (!d->active || field < 0 || field >= d->defs.size()
        || d->defs[field].type != FieldType::Text)
        throw DataSetError(
            QStringLiteral("Field %1 is not a text field of an open table").arg(field));
    // Row view.size() is accepted only during insert, as the new row.
    const auto pending = [this](int row) {
        return (d->state == State::Insert && row == int(d->view.size()))
            || (d->state == State::Edit && row == d->cur);
    };
    const auto inView = [this](int row) { return row >= 0 && row < int(d->view.size()); };
    for (const int row : { viewRow, otherViewRow })
        if (!inView(row) && !pending(row))
            throw DataSetError(QStringLiteral("Row %1 is not in the view of %2 rows")
                                   .arg(row)
                                   .arg(d->view.size()));
    // Pending values are compared as strings, stored cells through compareCells.
    if (pending(viewRow) || pending(otherViewRow))
        return valueAt(viewRow, field).toString() == valueAt(otherViewRow, field).toString();
    return compareCells(d->store.cols[size_t(field)], d->view[size_t(viewRow)],
               d->view[size_t(otherViewRow)])
        == 0;
}

std::shared_ptr<double[]> DataSet::floatBuffer(qsizetype count, bool enter)
{
    // At least one double is allocated, even for a count of zero.
    const size_t bytes = size_t(std::max<qsizetype>(count, 1)) * sizeof(double);
    // Small buffers come from new[], which shared_ptr<double[]> frees with delete[]; large ones
    // carry a deleter that passes freeLarge the same byte count. The doubles are not initialized.
    if (bytes < DataSetInternal::largeBlock)
        return std::shared_ptr<double[]>(new double[bytes / sizeof(double)]);
    return std::shared_ptr<double[]>(
        static_cast<double *>(DataSetInternal::allocateLarge(bytes, enter)),
        [bytes](double *p) { DataSetInternal::freeLarge(p, bytes); });
}

// --- Filter, sort and look-up ------------------------------------------------------

void DataSet::setFilter(const QString &filter)
{
    settle();
    if (!d->active) {
        // A closed table checks only the grammar, so field names can be defined after the filter
        // is set.
        parseFilter(filter); // the grammar is checked at once, the field names at open
        d->filterText = filter;
        return;
    }
    // The filter is resolved before any pending row is posted, so a bad filter throws with nothing
    // changed.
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
    settle();
    return d->filterText;
}

void DataSet::setIndexFieldNames(const QString &fields)
{
    settle();
    if (!d->active) {
        d->indexText = fields;
        return;
    }
    std::vector<int> index = d->resolveIndex(fields, d->defs);
    checkBrowseMode(this, d->rowModified);
    // The physical row is taken after checkBrowseMode, so a freshly posted row is the one
    // followed.
    const int row = d->cur >= 0 ? int(d->view[size_t(d->cur)]) : -1;
    d->indexText = fields;
    // The ordered index is rebuilt only when the field list actually differs.
    if (index != d->indexFields)
        d->orderedValid = false;
    d->indexFields = std::move(index);
    d->rebuildView();
    // The current row stays the current row at its new place.
    if (row >= 0) {
        const auto it = std::find(d->view.begin(), d->view.end(), uint32_t(row));
        // If the row is gone from the view, the cursor falls to the first row, or -1 when empty.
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
    settle();
    return d->indexText;
}

bool DataSet::locate(const QString &fields, const QVariantList &values)
{
    settle();
    d->requireActive("locate");
    // Fields and keys are resolved before a pending row is posted, so a bad call throws with
    // nothing changed. Two field names with one value throw.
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
    // Binary search is used only when each field sits at the same place at the head of the index,
    // is text and has a non-null key. Example: indexed by Name then City, locating Name searches;
    // locating City alone scans the whole view.
    bool leading = list.size() <= d->indexFields.size();
    for (size_t i = 0; leading && i < list.size(); ++i)
        leading = list[i] == d->indexFields[i] && d->defs[list[i]].type == FieldType::Text
            && !keys[i].null;
    if (leading) {
        std::vector<std::pair<int, const Key *>> pinned;
        for (size_t i = 0; i < list.size(); ++i)
            pinned.emplace_back(list[i], &keys[i]);
        // The binary search only narrows the range; each row in it is still checked field by field
        // below.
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
    // A miss leaves the cursor where it was and returns false, though a pending row has already
    // been posted.
    return false;
}
