#pragma once

#include <QString>

#include <optional>

class DataSet;

// The table work of copying one account's rows into another account: rows
// are appended under the target's numbers; nothing of the source or of the
// target's existing rows changes.

// The numbers a copied row takes from the target account.
struct AccountNumberPair
{
    QString frstAccountNo;
    QString accountNo;
};

// The numbers of the account `accountNo` in the accounts table, which is
// opened for the look-up and closed again; nothing when there is none.
std::optional<AccountNumberPair> FindAccountNumbers(DataSet &accounts, const QString &accountNo);

// Appends to `to` a copy of every row of `from`'s view: the target's account
// numbers, every field from Symbol to the last by position, and LastUpdated
// set to now. Summary, purchase and history rows alike.
void AppendAccountCopies(DataSet &from, DataSet &to, const AccountNumberPair &target);

// Copies the holdings in the per-account summary view into the target
// through the all-accounts view. Both views hold their own copy of
// Summary.cds, so the per-account view's unsaved changes (a deleted or
// edited holding) go to the file first, the all-accounts view is loaded
// afresh with them, and the copies are written at once; then the
// per-account view is loaded again. Neither can write back rows the other
// has changed.
void CopyHoldings(DataSet &holdings, DataSet &all, const AccountNumberPair &target);
