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
    table.setValue(FieldPos::SumFrstAccountNo, r.account);
    table.setValue(FieldPos::SumAccountNo, r.account);
    table.setValue(FieldPos::SumSymbol, r.symbol);
    table.setValue(FieldPos::SumName, r.name);
    table.setValue(FieldPos::SumQuantity, r.quantity);
    table.setValue(FieldPos::SumPrice, r.price);
    table.setValue(FieldPos::SumExtension, r.extension);
    table.setValue(FieldPos::SumAveCost, r.aveCost);
    table.setValue(FieldPos::SumDifference, r.difference);
    table.setValue(FieldPos::SumPercentDiff, 1.0);
    table.setValue(FieldPos::SumLastUpdated,
        r.updated.isValid() ? r.updated : QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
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
        table->setValue(FieldPos::HisFrstAccountNo, r.account);
        table->setValue(FieldPos::HisAccountNo, r.account);
        table->setValue(FieldPos::HisSymbol, r.symbol);
        table->setValue(FieldPos::HisName, r.name);
        table->setValue(FieldPos::HisQuantity, r.quantity);
        table->setValue(FieldPos::HisPrice, r.price);
        table->setValue(FieldPos::HisExtension, r.extension);
        table->setValue(FieldPos::HisTranType, QStringLiteral("Chart"));
        table->setValue(FieldPos::HisDateCreated,
            QStringLiteral("202001%1900").arg(day++, 2, 10, QLatin1Char('0')));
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
