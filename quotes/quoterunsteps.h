#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class DataSet;

// The steps of a quote run that work on the tables alone: which holdings a
// run requests, finding a holding's row again after the wait, posting its
// price, and the average-cost walk that may open the run.
namespace Quotes {

// A holding a request is made for. Its answer goes to that row, found again
// after the wait, or nowhere.
struct HoldingKey
{
    QVariant id;
    QString account;
    QString symbol;
    int viewRow = -1; // where it was when taken: looked at first
};

// The holding on a row of a summary view, and all of them in view order.
HoldingKey HoldingAt(const DataSet &summary, int viewRow);
QList<HoldingKey> HoldingsInView(const DataSet &summary);
// Makes the holding's row current in the summary view; false when it is no
// longer there.
bool LocateHolding(DataSet &summary, const HoldingKey &holding);
// Posts a quoted price to the holding's row, with the quantity as the grid
// shows it; the row's record rule works out the rest. False when the row is
// gone; a failed post is cancelled and thrown on.
bool PostPrice(DataSet &summary, const HoldingKey &holding, double price);

// Walks the summary view from its current row to its end, each holding with
// the purchases view filtered to it. `visit` is told whether the holding's
// average cost is due: its quantity and its first transaction's quantity
// are not zero (a holding without transactions counts as due; the average
// cost then finds nothing to do).
void WalkHoldingsForAverageCost(
    DataSet &summary, DataSet &purchases, const std::function<void(bool due)> &visit);

} // namespace Quotes
