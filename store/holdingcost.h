#pragma once

#include "store/fifo.h"

#include <QString>
#include <QVariantList>

#include <optional>

class DataSet;

// The table work of a holding's average cost: the holding's transactions read
// from the purchases view, and the result written into its summary row.

// The average cost of the summary view's current holding from its own
// transactions among the rows of the purchases view (which may show other
// holdings too); nothing when the view shows none of them. Moves the
// purchases view to its first row.
std::optional<AverageCost> HoldingAverageCost(DataSet &purchases, const DataSet &summary);

// Writes the result into the summary row of the holding (its AccountNo and
// Symbol values): the quantity held, Extension at the row's price, AveCost,
// Difference and, when they are not zero, PercentDiff. False when the table
// has no row for the holding.
bool WriteAverageCost(DataSet &summary, const QVariantList &holding, const AverageCost &result);
