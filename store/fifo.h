#pragma once

#include <QList>
#include <QString>

// First-in-first-out average cost of one holding, worked out from its
// transaction rows in index order (by date key). Only "Purchase" and "Sell"
// rows count; a sale's quantity is stored negative. There is no limit on the
// number of rows.
struct CostTransaction
{
    QString type; // "Purchase", "Sell", "Split"
    double quantity = 0; // negative for a sale
    double price = 0;
};

struct AverageCost
{
    double held = 0; // purchases plus (negative) sales
    double cost = 0; // what the shares still held were bought for
    double average = 0; // cost / held, or 0 when either is 0
};

AverageCost FifoAverageCost(const QList<CostTransaction> &rows);

// Sums of one account's holdings for the status bar and the account row.
struct HoldingAmount
{
    double quantity = 0;
    double extension = 0;
    double aveCost = 0;
};

struct AccountSums
{
    double total = 0; // sum of Extension
    double difference = 0; // sum of Extension - Quantity * AveCost
    double percent = 0; // difference as a percentage of the total; 0 when the total is 0
};

AccountSums SumHoldings(const QList<HoldingAmount> &holdings);

// A sum as the status bar shows it: thousands separators and two decimals in
// the user's locale, at least four characters wide.
QString FormatSum(double value);
