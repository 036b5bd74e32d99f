#pragma once

#include <QString>

class DataSet;

// Account numbers tie the rows of the accounts, summary, purchases and
// history tables to their account; all four keep FrstAccountNo and AccountNo
// at the same places.
namespace AccountNumbers {

// Gives every row of `table` (an open table; its filter and order are left
// as they were) whose AccountNo or FrstAccountNo is `from` the number `to`
// there instead. Returns how many rows changed.
int renumberRows(DataSet &table, const QString &from, const QString &to);

// Loads the table file at `path`, renumbers its rows and writes it back when
// any changed. Throws DataSetError when the file cannot be read or written;
// the file then keeps what it held.
void renumberFile(const QString &path, const QString &from, const QString &to);

} // namespace AccountNumbers
