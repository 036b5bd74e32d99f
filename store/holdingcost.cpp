/*
 * Connects the tables to the cost arithmetic. HoldingAverageCost gathers the summary row's account
 * and symbol transactions from the purchases view and hands them to FifoAverageCost.
 * WriteAverageCost puts the result into the matching summary row and posts it.
 */
#include "store/holdingcost.h"

#include "platform/dataset/dataset.h"
#include "store/tables.h"

using namespace FieldPos;

std::optional<AverageCost> HoldingAverageCost(DataSet &purchases, const DataSet &summary)
{
    purchases.first();
    if (purchases.eof())
        return std::nullopt;
    const QString accountNo = summary.text(SumAccountNo);
    const QString symbol = summary.text(SumSymbol);
    // Read in place: walking the view would refresh the transaction panel's
    // edits for every row.
    QList<CostTransaction> rows;
    const int count = purchases.recordCount();
    rows.reserve(count);
    // Rows of other holdings are skipped by comparing AccountNo and Symbol as text.
    for (int i = 0; i < count; ++i)
        if (purchases.valueAt(i, PurAccountNo).toString() == accountNo
            && purchases.valueAt(i, PurSymbol).toString() == symbol)
            rows.append({ purchases.valueAt(i, PurTransaction).toString(),
                purchases.valueAt(i, PurQuantity).toDouble(),
                purchases.valueAt(i, PurPrice).toDouble() });
    if (rows.isEmpty())
        return std::nullopt;
    return FifoAverageCost(rows);
}

bool WriteAverageCost(DataSet &summary, const QVariantList &holding, const AverageCost &result)
{
    if (!summary.locate(Tables::HoldingIndex, holding))
        return false;
    summary.edit();
    summary.setValue(SumQuantity, result.held);
    // Each figure is read back from the row after it is set, so later figures use the stored
    // values. For example, held 5, price 10 and average 8 give Extension 50, Difference 10 and
    // PercentDiff 10 / 40 * 100 = 25.
    const double quantity = summary.value(SumQuantity).toDouble();
    summary.setValue(SumExtension, quantity * summary.value(SumPrice).toDouble());
    summary.setValue(SumAveCost, result.average);
    const double extension = summary.value(SumExtension).toDouble();
    const double aveCost = summary.value(SumAveCost).toDouble();
    const double difference = extension - quantity * aveCost;
    summary.setValue(SumDifference, difference);
    if (extension != 0 && difference != 0 && aveCost * quantity != 0)
        summary.setValue(SumPercentDiff, difference / (aveCost * quantity) * 100);
    summary.post();
    return true;
}
