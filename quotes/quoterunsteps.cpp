#include "quotes/quoterunsteps.h"

#include "platform/dataset/dataset.h"
#include "quotes/extract.h"
#include "store/tables.h"

#include <exception>

using namespace FieldPos;

namespace Quotes {

namespace {

    // Decimals of the Quantity field's display format "#,###,###,###.####".
    constexpr int kQuantityDecimals = 4;

} // namespace

HoldingKey HoldingAt(const DataSet &summary, int viewRow)
{
    return { summary.valueAt(viewRow, SumID), summary.valueAt(viewRow, SumAccountNo).toString(),
        summary.valueAt(viewRow, SumSymbol).toString(), viewRow };
}

QList<HoldingKey> HoldingsInView(const DataSet &summary)
{
    QList<HoldingKey> holdings;
    for (int row = 0; row < summary.recordCount(); ++row)
        holdings.append(HoldingAt(summary, row));
    return holdings;
}

bool LocateHolding(DataSet &summary, const HoldingKey &holding)
{
    // By ID, so that two rows of one symbol stay apart; the account and
    // symbol must still be the ones the request was made for. The row is
    // usually where it was taken: a run does not search the view for it.
    const int row = holding.viewRow;
    if (row >= 0 && row < summary.recordCount() && summary.valueAt(row, SumID) == holding.id)
        summary.setRecNo(row);
    else if (!summary.locate(QStringLiteral("ID"), { holding.id }))
        return false;
    return summary.text(SumAccountNo) == holding.account
        && summary.text(SumSymbol) == holding.symbol;
}

bool PostPrice(DataSet &summary, const HoldingKey &holding, double price)
{
    if (!LocateHolding(summary, holding))
        return false;
    // The quantity as the grid shows it, from the field: the cell's text is
    // in the user's locale.
    const double quantity = valueAsShown(summary.value(SumQuantity).toDouble(), kQuantityDecimals);

    summary.edit();
    try {
        summary.setValue(SumQuantity, quantity);
        summary.setValue(SumPrice, price);
        // The record rule works out Extension, Difference, PercentDiff and
        // LastUpdated when the row is posted.
        summary.post();
    } catch (const std::exception &) {
        if (summary.state() != DataSet::State::Browse)
            summary.cancel();
        throw;
    }
    return true;
}

void WalkHoldingsForAverageCost(
    DataSet &summary, DataSet &purchases, const std::function<void(bool due)> &visit)
{
    while (!summary.eof()) {
        const QString accountNo = summary.text(SumAccountNo);
        const QString symbol = summary.text(SumSymbol);
        purchases.setFilter(Tables::holdingFilter(accountNo, symbol));
        purchases.first();
        const bool noTransactions = purchases.recordCount() == 0;
        const double firstQuantity = noTransactions ? 1.0 : purchases.value(PurQuantity).toDouble();
        visit(summary.value(SumQuantity).toDouble() != 0.0 && firstQuantity != 0.0);
        summary.next();
    }
}

} // namespace Quotes
