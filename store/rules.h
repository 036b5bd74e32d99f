#pragma once

#include "store/tables.h"

#include <QDateTime>
#include <QString>

#include <functional>

class DataSet;

// The record rules of the summary, purchases and history views, on the rows
// themselves, so they run without a window. Fields are addressed by position.
// Each rule is guarded: the first failing step ends it quietly, what it
// already wrote stays, and the post goes ahead.

// The clock the rules read; tests replace it. An empty function restores the
// system clock.
QDateTime StoreNow();
void SetStoreClock(std::function<QDateTime()> clock);

// New summary row: from the current account, empty texts, zero numbers.
void SummaryNewRecordRule(
    DataSet &summary, const QString &firstAccount, const QString &currentAccount);
// Summary before post: Extension, Difference, PercentDiff (relative to cost), LastUpdated.
void SummaryBeforePostRule(DataSet &summary);
// New purchase row: copied from the current summary row, typed as wkTransaction.
void PurchaseNewRecordRule(
    DataSet &purchases, const DataSet &summary, const QString &wkTransaction);
// Purchase before post: a sale's quantity made negative, Extension, TransactionDate, LastUpdated.
void PurchaseBeforePostRule(DataSet &purchases);
// A transaction date entered into a row being edited, typed or picked,
// gives the row its date key at once, as the calendar does: the sale check
// compares the key before the row is posted.
void PurchaseDateEnteredRule(DataSet &purchases);
// History before post: Extension, LastUpdated, DateCreated (rewritten on every post).
void HistoryBeforePostRule(DataSet &history);

// Number entry checks for the summary and purchases views (a NumberEntryCheck
// of the data links): why a typed number cannot go into a field of the row at
// viewRow, or "" when it can. A number is refused when the arithmetic of the
// row's pre-post rule with it in place (Quantity × Price, and for a holding
// Quantity × AveCost, the difference and the percentage) would not be finite.
QString SummaryNumberEntryCheck(const DataSet &summary, int viewRow, int field, double value);
QString PurchaseNumberEntryCheck(const DataSet &purchases, int viewRow, int field, double value);
