/*
 * Builds and reads table files straight through DataSet. appendRow and writeTableFile append, set
 * and post rows one at a time, and writeTableFile then saves and closes the set. readTableFile
 * opens a file and walks it row by row into plain value lists.
 */
#include "tablefiles.h"

namespace TestSupport {

void appendRow(DataSet &table, std::initializer_list<std::pair<int, QVariant>> values)
{
    table.append();
    for (const auto &[field, value] : values)
        table.setValue(field, value);
    table.post();
}

void writeTableFile(
    const QString &path, const QList<FieldDef> &fields, const QList<QVariantList> &rows)
{
    DataSet table;
    table.setFieldDefs(fields);
    table.createDataSet();
    for (const QVariantList &row : rows) {
        table.append();
        // Starts at 1 because the engine assigns the ID. It stops at whichever of the row or the
        // field list ends first, so values past the last field are ignored.
        for (int f = 1; f < row.size() && f < fields.size(); ++f)
            if (row.at(f).isValid())
                table.setValue(f, row.at(f));
        table.post();
    }
    table.saveToFile(path);
    table.close();
}

QList<QVariantList> readTableFile(const QString &path, const QString &index)
{
    DataSet table;
    table.setFileName(path);
    table.open();
    // The index is applied after open() and before first(), so the walk below follows its order.
    if (!index.isEmpty())
        table.setIndexFieldNames(index);
    QList<QVariantList> rows;
    for (table.first(); !table.eof(); table.next()) {
        QVariantList row;
        // Every field goes into the row, the ID at position 0 included, so the rows line up with
        // the field positions that writeTableFile takes.
        for (int f = 0; f < table.fieldCount(); ++f)
            row << table.value(f);
        rows << row;
    }
    table.close();
    return rows;
}

} // namespace TestSupport
