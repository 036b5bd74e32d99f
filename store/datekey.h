#pragma once

#include <QDateTime>
#include <QString>

// The sortable date key stored in TransactionDate and DateCreated: year,
// two-digit month and day, then hour, minute and second without leading
// zeros, no separators ("2016122514300"). Stored files rely on this exact
// form, odd as it is within one day; keys are compared as plain text.
QString FlopDate(const QDateTime &moment);
