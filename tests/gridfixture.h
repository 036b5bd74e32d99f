#pragma once

// Data files for the grid, tab and options tests (and the grid benchmark):
// summary rows with every value given, history rows, and an options row with
// only the fields a test names. Accounts and transactions come from
// StoreFixture.

#include "storefixture.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

namespace GridFixture {

using StoreFixture::dataDir;

struct Row
{
    QString account;
    QString symbol;
    QString name;
    double quantity = 0;
    double price = 0;
    double extension = 0;
    double aveCost = 0;
    double difference = 0;
    QDateTime updated;
};

inline void fillSummaryRow(DataSet &table, const Row &r)
{
    table.append();
    table.setValue(1, r.account);
    table.setValue(2, r.account);
    table.setValue(3, r.symbol);
    table.setValue(4, r.name);
    table.setValue(5, r.quantity);
    table.setValue(6, r.price);
    table.setValue(7, r.extension);
    table.setValue(8, r.aveCost);
    table.setValue(9, r.difference);
    table.setValue(10, 1.0);
    table.setValue(11, r.updated.isValid() ? r.updated : QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
    table.post();
}

inline void writeSummary(const QList<Row> &rows)
{
    auto table = StoreFixture::emptyTable(Tables::summaryFields());
    for (const Row &r : rows)
        fillSummaryRow(*table, r);
    StoreFixture::save(*table, Tables::SummaryFile);
}

// History snapshots: one per (row, day) with the summary row's values.
inline void writeHistory(const QList<Row> &rows)
{
    auto table = StoreFixture::emptyTable(Tables::historyFields());
    int day = 1;
    for (const Row &r : rows) {
        table->append();
        table->setValue(1, r.account);
        table->setValue(2, r.account);
        table->setValue(3, r.symbol);
        table->setValue(4, r.name);
        table->setValue(5, r.quantity);
        table->setValue(6, r.price);
        table->setValue(7, r.extension);
        table->setValue(12, QStringLiteral("Chart"));
        table->setValue(13, QStringLiteral("202001%1900").arg(day++, 2, 10, QLatin1Char('0')));
        table->post();
    }
    StoreFixture::save(*table, Tables::HistoryFile);
}

// One options row holding only the given fields (by position); the others
// stay without a value.
inline void writeOptions(const QHash<int, QVariant> &fields)
{
    auto table = StoreFixture::emptyTable(Tables::optionsFields());
    table->append();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        table->setValue(it.key(), it.value());
    table->post();
    StoreFixture::save(*table, Tables::OptionsFile);
}

} // namespace GridFixture
