/*
 * Implements the record rules over a DataSet addressed by field position, plus a replaceable
 * clock. Each rule body runs inside guarded, which swallows any exception. A StopRule thrown by
 * number on an empty field, or any DataSet error, therefore ends the rule at that step, and the
 * setValue calls made before it stay. StoreNow reads the clock set through SetStoreClock and falls
 * back to the system time when none is set. The entry checks redo the before-post arithmetic with
 * a typed value substituted, and refuse a number whose results would not be finite.
 */
#include "store/rules.h"

#include "platform/dataset/dataset.h"
#include "store/datekey.h"

#include <cmath>

using namespace FieldPos;

namespace {

std::function<QDateTime()> &clockFunction()
{
    // A function-local static, so it exists on first use whatever the order of static
    // initialisation; it starts empty.
    static std::function<QDateTime()> clock;
    return clock;
}

// Ends the rule at this step.
struct StopRule
{
};

double number(const DataSet &table, int field)
{
    // An empty field stops the rule instead of counting as zero; inside guarded this ends the rule
    // quietly.
    if (table.isNull(field))
        throw StopRule {};
    return table.value(field).toDouble();
}

void zeroWhenEmpty(DataSet &table, int field)
{
    if (table.isNull(field))
        table.setValue(field, 0.0);
}

// A row's number as it would be with the typed value in place; empty is 0.
double entered(const DataSet &table, int viewRow, int field, int typedField, double typed)
{
    // Comparing positions lets one helper serve every operand: when SumPrice is typed as 2.5, the
    // price term is 2.5 and the quantity and cost come from the stored row.
    return field == typedField ? typed : table.valueAt(viewRow, field).toDouble();
}

QString tooLarge(const QString &what)
{
    return what + QStringLiteral(" would be too large to store");
}

template <typename Body> void guarded(Body body)
{
    try {
        body();
    } catch (...) {
        // A rule never stops the post.
    }
}

} // namespace

QDateTime StoreNow()
{
    const auto &clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetStoreClock(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

void SummaryNewRecordRule(
    DataSet &summary, const QString &firstAccount, const QString &currentAccount)
{
    guarded([&] {
        summary.setValue(SumFrstAccountNo, firstAccount);
        summary.setValue(SumAccountNo, currentAccount);
        summary.setValue(SumSymbol, QString());
        summary.setValue(SumName, QString());
        for (int f :
            { SumQuantity, SumPrice, SumExtension, SumAveCost, SumDifference, SumPercentDiff })
            summary.setValue(f, 0.0);
        summary.setValue(SumLastUpdated, StoreNow());
    });
}

void SummaryBeforePostRule(DataSet &summary)
{
    guarded([&] {
        // AveCost is not zeroed here, so with an empty cost Extension is still stored before the
        // rule stops, and Difference and PercentDiff keep their old values.
        zeroWhenEmpty(summary, SumQuantity);
        zeroWhenEmpty(summary, SumPrice);
        zeroWhenEmpty(summary, SumExtension);
        const double quantity = number(summary, SumQuantity);
        const double extension = quantity * number(summary, SumPrice);
        summary.setValue(SumExtension, extension);
        const double cost = quantity * number(summary, SumAveCost); // empty AveCost ends here
        summary.setValue(SumDifference, extension - cost);
        // Skipping the division avoids a zero cost; PercentDiff and LastUpdated then keep their
        // earlier values.
        if (cost == 0)
            return; // no cost: no percentage, no time stamp
        // Example: quantity 10, price 5 and AveCost 4 give Extension 50, cost 40, Difference 10
        // and PercentDiff 10 / 40 × 100 = 25.
        summary.setValue(SumPercentDiff, (extension - cost) / cost * 100);
        summary.setValue(SumLastUpdated, StoreNow());
    });
}

void PurchaseNewRecordRule(DataSet &purchases, const DataSet &summary, const QString &wkTransaction)
{
    guarded([&] {
        // In Browse state the summary must hold a record to copy from; while it is being edited or
        // inserted, its current buffer is copied.
        const bool hasRow = summary.isActive()
            && (summary.state() != DataSet::State::Browse || summary.recordCount() > 0);
        if (!hasRow)
            throw StopRule {};
        purchases.setValue(PurFrstAccountNo, summary.value(SumFrstAccountNo));
        purchases.setValue(PurAccountNo, summary.value(SumAccountNo));
        purchases.setValue(PurSymbol, summary.value(SumSymbol));
        purchases.setValue(PurName, summary.value(SumName));
        purchases.setValue(PurQuantity, 0.0);
        purchases.setValue(PurPrice, 0.0);
        purchases.setValue(PurTransaction, wkTransaction);
        purchases.setValue(PurTransactionDate, QString());
        purchases.setValue(PurLastUpdated, StoreNow());
    });
}

void PurchaseBeforePostRule(DataSet &purchases)
{
    guarded([&] {
        zeroWhenEmpty(purchases, PurQuantity);
        zeroWhenEmpty(purchases, PurPrice);
        zeroWhenEmpty(purchases, PurExtension);
        double quantity = number(purchases, PurQuantity);
        // Only a positive quantity is negated, so posting a sale again keeps it negative: quantity
        // 5 on a Sell row is stored as -5, and Extension becomes -5 × price.
        if (purchases.text(PurTransaction) == QLatin1String("Sell") && quantity > 0) {
            quantity = -quantity;
            purchases.setValue(PurQuantity, quantity);
        }
        purchases.setValue(PurExtension, quantity * number(purchases, PurPrice));
        if (purchases.isNull(PurTransDateDsp))
            return; // no date: the key stays as it is
        purchases.setValue(
            PurTransactionDate, FlopDate(purchases.value(PurTransDateDsp).toDateTime()));
        purchases.setValue(PurLastUpdated, StoreNow());
    });
}

void PurchaseDateEnteredRule(DataSet &purchases)
{
    guarded([&] {
        const bool editing = purchases.state() == DataSet::State::Edit
            || purchases.state() == DataSet::State::Insert;
        if (!editing || purchases.isNull(PurTransDateDsp))
            return;
        const QString key = FlopDate(purchases.value(PurTransDateDsp).toDateTime());
        // The key is written only when it differs, so re-entering the same date leaves the field
        // untouched.
        if (purchases.text(PurTransactionDate) != key)
            purchases.setValue(PurTransactionDate, key);
    });
}

void HistoryBeforePostRule(DataSet &history)
{
    guarded([&] {
        zeroWhenEmpty(history, HisQuantity);
        zeroWhenEmpty(history, HisPrice);
        zeroWhenEmpty(history, HisExtension);
        history.setValue(HisExtension, number(history, HisQuantity) * number(history, HisPrice));
        history.setValue(HisLastUpdated, StoreNow());
        // With the system clock, the two StoreNow calls can fall a tick apart; a test clock gives
        // both stamps the same moment.
        history.setValue(HisDateCreated, FlopDate(StoreNow()));
    });
}

QString SummaryNumberEntryCheck(const DataSet &summary, int viewRow, int field, double value)
{
    const double quantity = entered(summary, viewRow, SumQuantity, field, value);
    const double extension = quantity * entered(summary, viewRow, SumPrice, field, value);
    // isfinite catches both overflow to infinity and NaN. Each result is checked before the next
    // one uses it, so the message names the first step that fails.
    if (!std::isfinite(extension))
        return tooLarge(QStringLiteral("Quantity × Price"));
    const double cost = quantity * entered(summary, viewRow, SumAveCost, field, value);
    if (!std::isfinite(cost))
        return tooLarge(QStringLiteral("Quantity × AveCost"));
    if (!std::isfinite(extension - cost))
        return tooLarge(QStringLiteral("the Difference"));
    // The same zero-cost guard as the before-post rule, so a zero cost never refuses the entry.
    if (cost != 0 && !std::isfinite((extension - cost) / cost * 100))
        return tooLarge(QStringLiteral("the PercentDiff"));
    return {};
}

QString PurchaseNumberEntryCheck(const DataSet &purchases, int viewRow, int field, double value)
{
    const double extension = entered(purchases, viewRow, PurQuantity, field, value)
        * entered(purchases, viewRow, PurPrice, field, value);
    if (!std::isfinite(extension))
        return tooLarge(QStringLiteral("Quantity × Price"));
    return {};
}
