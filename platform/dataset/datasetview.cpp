// The table's fields, filter, view and pending row.

#include "platform/dataset/datasetimpl.h"

#include <limits>

using namespace DataSetInternal;

void DataSet::Impl::notActive(const char *what) const
{
    // When the last load failed, the message carries that load's error as well.
    if (!loadError.isEmpty())
        throw DataSetError(
            QStringLiteral("Cannot %1: the table %2 is not open, as it could not be loaded: %3")
                .arg(QLatin1String(what), tableName(), loadError));
    throw DataSetError(QStringLiteral("Cannot %1: the table %2 is not open")
                           .arg(QLatin1String(what), tableName()));
}

QString DataSet::Impl::tableName() const
{
    return fileName.isEmpty() ? QStringLiteral("(no file)")
                              : QStringLiteral("\"%1\"").arg(fileName);
}

void DataSet::Impl::noSuchField(int field) const
{
    throw DataSetError(QStringLiteral("Field position %1 is outside the table %2 (%3 fields)")
                           .arg(field)
                           .arg(tableName())
                           .arg(defs.size()));
}

int DataSet::Impl::requireFieldByName(const QString &name, const QList<FieldDef> &list) const
{
    // Names match case-insensitively, and the first match wins when two names differ only in case.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw DataSetError(QStringLiteral("Field \"%1\" not found in table %2").arg(name, tableName()));
}

std::vector<Term> DataSet::Impl::resolveFilter(
    const QString &text, const QList<FieldDef> &list) const
{
    std::vector<Term> out;
    for (const FilterTerm &t : parseFilter(text)) {
        Term term;
        term.field = requireFieldByName(t.field, list);
        term.op = t.op;
        // A value that does not convert is reported with the whole filter text, the raw value, the
        // field type and the field name.
        try {
            term.key = makeKey(list[term.field], t.value);
        } catch (const DataSetError &) {
            throw DataSetError(
                QStringLiteral("Filter \"%1\": '%2' is not a valid %3 value for field %4")
                    .arg(text, t.value, typeName(list[term.field].type), list[term.field].name));
        }
        out.push_back(term);
    }
    return out;
}

std::vector<int> DataSet::Impl::resolveIndex(const QString &text, const QList<FieldDef> &list) const
{
    std::vector<int> out;
    // Names are separated by semicolons and trimmed, and empty parts are skipped: "a; ;B" gives
    // two fields.
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out.push_back(requireFieldByName(name, list));
    }
    return out;
}

bool DataSet::Impl::matches(size_t row) const
{
    for (const Term &t : terms) {
        if (t.key.null) { // an empty value for a number, date or Boolean: only "=" on nulls passes
            if (t.op != FilterOp::Equal || !cellEqualsKey(store.cols[size_t(t.field)], row, t.key))
                return false;
            continue;
        }
        bool comparable;
        const int c = compareKey(store.cols[size_t(t.field)], row, t.key, comparable);
        // A null number, date or Boolean cell fails every operator against a non-null value.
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

void DataSet::Impl::rebuildView()
{
    view.clear();
    const bool gaps = store.deadCount > 0;
    if (!indexFields.empty()) {
        ensureOrdered();
        if (terms.empty()) {
            view = ordered;
            return;
        }
        // With an index, only the range of ordered rows that indexRange() gives is checked against
        // the terms.
        const auto [from, to] = indexRange();
        for (auto it = from; it != to; ++it)
            if (matches(*it))
                view.push_back(*it);
        return;
    }
    // With no filter and no deleted rows, the view is every row in stored order.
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

void DataSet::Impl::placeFirst()
{
    // An empty view has no current row and is at both ends at once.
    cur = view.empty() ? -1 : 0;
    bofFlag = true;
    eofFlag = view.empty();
}

void DataSet::Impl::clearPending()
{
    // Reallocated only when the field count changed; otherwise the held values stay and Unset
    // marks them as not in use.
    if (pending.size() != defs.size()) {
        pending.clear();
        pending.resize(defs.size());
    }
    pendingHow.assign(size_t(defs.size()), Pending::Unset);
}

QVariant DataSet::Impl::pendingValue(int field) const
{
    switch (pendingHow[size_t(field)]) {
    case Pending::Held:
        return pending[field];
    case Pending::Staged:
        // Staged values sit in the slot at store.rows, one past the last stored row.
        return readCell(store.cols[size_t(field)], store.rows);
    case Pending::Unset:
        break;
    }
    // An unset field reads the row being edited, or null while inserting.
    return state == State::Edit ? readCell(store.cols[size_t(field)], editRow) : QVariant();
}

void DataSet::Impl::endPending()
{
    // The held values stay until the next row overwrites them or the table
    // closes: letting go of them row by row costs as much as the row.
    state = State::Browse;
    rowModified = false;
}

void DataSet::Impl::dropPending()
{
    if (state == State::Insert)
        store.dropStagedRow();
    endPending();
}

void DataSet::Impl::compactIfWorthIt()
{
    // Compacts only with at least 4096 dead rows that make up half the rows or more: 5000 dead of
    // 10000 compacts, 4000 dead of 10000 does not.
    if (store.deadCount < 4096 || store.deadCount * 2 < store.rows)
        return;
    // The returned map turns each old row number into its new one, so every held row list must be
    // remapped.
    const RowList map = store.compact();
    for (uint32_t &r : view)
        r = map[r];
    // Ordered lists are remapped only while valid; an invalid one is rebuilt from the store later.
    if (orderedValid) {
        for (uint32_t &r : ordered)
            r = map[r];
        for (uint32_t &r : orderedPosted)
            r = map[r];
    }
    RowList journal;
    for (uint32_t r : journalRows)
        if (map[r] != std::numeric_limits<uint32_t>::max())
            journal.push_back(map[r]);
    journalRows.swap(journal);
    if (state == State::Edit)
        editRow = map[editRow];
}

void DataSet::Impl::compactTextIfWorthIt()
{
    for (Column &c : store.cols)
        if (c.type == FieldType::Text && c.garbage > (1u << 20) && c.garbage * 2 > c.arena.size())
            c.compactArena(store.dead);
}

void DataSet::Impl::adopt(Store &&loaded, const Disk &seen)
{
    // Resolved against the new fields before the store is replaced, so a filter or index that no
    // longer fits throws and leaves the open table as it was.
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
    pendingHow.clear();
    rowModified = false;
    modified = false;
    orderedValid = false;
    disk = seen;
    clearJournal();
    journalComplete = seen.known; // unknown file: only a whole write brings it up to date
    rebuildView();
    placeFirst();
}

void DataSet::Impl::takeOpened(Impl &&opened)
{
    // What adopt() and the view set; the filter and index texts are the ones
    // the read was given, as nothing could change them meanwhile.
    store = std::move(opened.store);
    defs = std::move(opened.defs);
    terms = std::move(opened.terms);
    indexFields = std::move(opened.indexFields);
    ordered = std::move(opened.ordered);
    orderedPosted = std::move(opened.orderedPosted);
    orderedValid = opened.orderedValid;
    view = std::move(opened.view);
    cur = opened.cur;
    eofFlag = opened.eofFlag;
    bofFlag = opened.bofFlag;
    disk = opened.disk;
    journalRows = std::move(opened.journalRows);
    journalDeleted = std::move(opened.journalDeleted);
    journalComplete = opened.journalComplete;
    // Pending values are cleared rather than taken over, and the table starts in browse state.
    pending.clear();
    pendingHow.clear();
    rowModified = false;
    modified = false;
    loadError.clear();
    state = State::Browse;
    active = true;
}
