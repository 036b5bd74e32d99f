/*
 * Replaces one account number with another across a table's rows. renumberRows clears the open
 * table's filter and index, edits each stored row whose AccountNo or FrstAccountNo equals the old
 * number, then puts both back. renumberFile loads a table file into a local DataSet, runs
 * renumberRows on it and saves only when a row changed. The static asserts tie the purchases,
 * history and accounts positions to the summary ones, so one pair of positions serves all four
 * tables.
 */
#include "store/renumber.h"

#include "platform/dataset/dataset.h"
#include "store/tables.h"

namespace {
// Accounts, holdings, purchases and history keep both numbers in the same
// two places.
using FieldPos::SumAccountNo, FieldPos::SumFrstAccountNo;
static_assert(int(FieldPos::PurFrstAccountNo) == SumFrstAccountNo
    && int(FieldPos::PurAccountNo) == SumAccountNo);
static_assert(int(FieldPos::HisFrstAccountNo) == SumFrstAccountNo
    && int(FieldPos::HisAccountNo) == SumAccountNo);
static_assert(int(FieldPos::AccFrstAccountNo) == SumFrstAccountNo
    && int(FieldPos::AccAccountNo) == SumAccountNo);
} // namespace

namespace AccountNumbers {

int renumberRows(DataSet &table, const QString &from, const QString &to)
{
    // Unfiltered and in stored order, so a changed row keeps its place.
    const QString filter = table.filter();
    const QString index = table.indexFieldNames();
    table.setFilter(QString());
    table.setIndexFieldNames(QString());
    int changed = 0;
    for (int row = 0; row < table.recordCount(); ++row) {
        table.setRecNo(row);
        const bool account = table.text(SumAccountNo) == from;
        const bool first = table.text(SumFrstAccountNo) == from;
        // A row matching in both fields is edited once, posted once and counted as one change.
        if (!account && !first)
            continue;
        table.edit();
        if (account)
            table.setValue(SumAccountNo, to);
        if (first)
            table.setValue(SumFrstAccountNo, to);
        table.post();
        ++changed;
    }
    table.setIndexFieldNames(index);
    table.setFilter(filter);
    return changed;
}

void renumberFile(const QString &path, const QString &from, const QString &to)
{
    DataSet table;
    table.setFileName(path);
    table.open();
    if (renumberRows(table, from, to) > 0)
        table.saveToFile();
    table.close();
}

} // namespace AccountNumbers
