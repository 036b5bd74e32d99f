/*
 * Copies one account's rows into another. FindAccountNumbers looks up the target's two account
 * numbers in the accounts table. AppendAccountCopies walks a source view from its first row and
 * appends each row to the target through appendCopy. CopyHoldings wraps that walk for summary rows
 * with the saves and reloads that keep its two views of one file in step.
 */
#include "store/copyrows.h"

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "store/viewsync.h"

#include <QDateTime>

using namespace FieldPos;

namespace {

// Summary, purchase and history rows alike: the positions used below are the
// same in all three tables.
static_assert(int(PurSymbol) == int(SumSymbol) && int(HisSymbol) == int(SumSymbol));
static_assert(
    int(PurLastUpdated) == int(SumLastUpdated) && int(HisLastUpdated) == int(SumLastUpdated));

void appendCopy(DataSet &from, DataSet &to, const AccountNumberPair &target)
{
    to.append();
    // The two fields before Symbol take the target's numbers. The loop below copies from Symbol on
    // and stops at the shorter field count, so a source field with no matching position in the
    // target is not copied.
    to.setValue(SumFrstAccountNo, target.frstAccountNo);
    to.setValue(SumAccountNo, target.accountNo);
    for (int f = SumSymbol; f < from.fieldCount() && f < to.fieldCount(); ++f)
        to.setValue(f, from.value(f));
    // Set after the loop, which had copied the source row's own LastUpdated.
    to.setValue(SumLastUpdated, QDateTime::currentDateTime());
    to.post();
}

} // namespace

std::optional<AccountNumberPair> FindAccountNumbers(DataSet &accounts, const QString &accountNo)
{
    accounts.open();
    std::optional<AccountNumberPair> numbers;
    if (accounts.locate(QStringLiteral("AccountNo"), { accountNo }))
        numbers
            = AccountNumberPair { accounts.text(AccFrstAccountNo), accounts.text(AccAccountNo) };
    accounts.close();
    return numbers;
}

void AppendAccountCopies(DataSet &from, DataSet &to, const AccountNumberPair &target)
{
    for (from.first(); !from.eof(); from.next())
        appendCopy(from, to, target);
}

void CopyHoldings(DataSet &holdings, DataSet &all, const AccountNumberPair &target)
{
    if (holdings.isModified())
        holdings.saveToFile();
    ViewSync::reload(all);
    AppendAccountCopies(holdings, all, target);
    ViewSync::writeOrDrop(all, [&all] { all.saveToFile(); });
    ViewSync::reload(holdings);
}
