/*
 * Works out holding figures from plain values, with no table access. FifoAverageCost splits
 * transactions into purchases and sales and charges the sales against the earliest purchases.
 * SumHoldings totals an account's holdings, and FormatSum prints a sum.
 */
#include "store/fifo.h"

#include <QLocale>

#include <algorithm>
#include <vector>

AverageCost FifoAverageCost(const QList<CostTransaction> &rows)
{
    struct Purchase
    {
        double quantity;
        double price;
    };
    std::vector<Purchase> purchases;
    std::vector<double> sales;
    purchases.reserve(rows.size());
    for (const CostTransaction &row : rows) {
        if (row.type == QLatin1String("Purchase"))
            purchases.push_back({ row.quantity, row.price });
        else if (row.type == QLatin1String("Sell"))
            sales.push_back(row.quantity);
    }

    double bought = 0;
    for (const Purchase &p : purchases)
        bought += p.quantity;
    double soldTotal = 0;
    for (double s : sales)
        soldTotal += s;

    AverageCost result;
    result.held = bought + soldTotal;

    // Sales come out of the earliest purchases first, whatever their dates.
    double sold = -soldTotal;
    // Sales are stored negative, so negating their total gives the quantity still to take. For
    // example, buys of 10 at 5 and 10 at 8 with a sale of -15 take all of the first and 5 of the
    // second, leaving cost 40, held 5 and average 8.
    for (const Purchase &p : purchases) {
        const double taken = sold > 0 ? std::min(sold, p.quantity) : 0.0;
        sold -= taken;
        result.cost += (p.quantity - taken) * p.price;
    }

    if (result.held != 0 && result.cost != 0)
        result.average = result.cost / result.held;
    return result;
}

AccountSums SumHoldings(const QList<HoldingAmount> &holdings)
{
    AccountSums sums;
    for (const HoldingAmount &h : holdings) {
        sums.total += h.extension;
        sums.difference += h.extension - h.quantity * h.aveCost;
    }
    // A total of 0 has no percentage; show 0 rather than fail.
    if (sums.total != 0)
        sums.percent = sums.difference / sums.total * 100;
    return sums;
}

QString FormatSum(double value)
{
    return QLocale().toString(value, 'f', 2).rightJustified(4);
}
