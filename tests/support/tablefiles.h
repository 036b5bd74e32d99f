#pragma once

#include "platform/dataset/dataset.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <initializer_list>
#include <utility>

namespace TestSupport {

// Appends and posts one row of an open table with the given fields set
// (field position, value); the other fields stay null.
void appendRow(DataSet &table, std::initializer_list<std::pair<int, QVariant>> values);

// Writes a table file through the engine alone, so no record rule touches the
// values. A row gives values by field position; position 0 (the ID) is the
// engine's, and a field past the row's end or given an invalid QVariant stays
// null.
void writeTableFile(
    const QString &path, const QList<FieldDef> &fields, const QList<QVariantList> &rows);

// Every row of a table file as values by position, in the order of index
// (the file's own order when empty). Throws DataSetError when the file cannot
// be read, so a missing file fails the test.
QList<QVariantList> readTableFile(const QString &path, const QString &index = {});

} // namespace TestSupport
