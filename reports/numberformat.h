#pragma once

#include <QString>

// The report text of a number: the general float text (15 significant digits,
// "." as the point), at most four fraction digits cut (never rounded), ".00"
// for a whole number, and "," separators in groups of three then two left of
// the point: 7,50,000.00.
QString FormatNumber(double Value);
