#include "store/renumber.h"

#include "platform/dataset/dataset.h"

namespace {
constexpr int kFrstAccountNo = 1;
constexpr int kAccountNo = 2;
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
        const bool account = table.text(kAccountNo) == from;
        const bool first = table.text(kFrstAccountNo) == from;
        if (!account && !first)
            continue;
        table.edit();
        if (account)
            table.setValue(kAccountNo, to);
        if (first)
            table.setValue(kFrstAccountNo, to);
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
