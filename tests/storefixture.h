#pragma once

// Data files for the store's window tests: written into DataFiles/ of the
// current (temporary) directory before the main window starts, and read back
// from there after a command to prove what reached the files.

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "tablefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

namespace StoreFixture {

struct Holding
{
    QString account;
    QString symbol;
    QString name;
    double quantity = 0;
    double price = 0;
    double aveCost = 0;
};

struct Trade
{
    QString account;
    QString symbol;
    QString type; // "Purchase", "Sell", "Split"
    double quantity = 0;
    double price = 0;
    QDate date;
};

inline QString dataDir()
{
    return QDir::currentPath() + QStringLiteral("/DataFiles/");
}

inline std::unique_ptr<DataSet> emptyTable(const QList<FieldDef> &fields)
{
    auto table = std::make_unique<DataSet>();
    table->setFieldDefs(fields);
    table->createDataSet();
    return table;
}

inline void save(DataSet &table, const QString &file)
{
    QDir().mkpath(dataDir());
    table.saveToFile(dataDir() + file);
    table.close();
}

inline void writeAccounts(const QStringList &accounts)
{
    auto table = emptyTable(Tables::accountFields());
    for (const QString &account : accounts) {
        table->append();
        table->setValue(FieldPos::AccFrstAccountNo, account);
        table->setValue(FieldPos::AccAccountNo, account);
        table->setValue(FieldPos::AccAccountName, QStringLiteral("Name ") + account);
        table->setValue(FieldPos::AccAccountDesc, QStringLiteral("Desc ") + account);
        table->setValue(FieldPos::AccTotal, 0.0);
        table->setValue(FieldPos::AccNetAmt, 0.0);
        table->post();
    }
    save(*table, Tables::AccountsFile);
}

// Holdings as stored; Extension, Difference and PercentDiff worked out here
// (no rules run on a plain table).
inline void writeSummary(const QList<Holding> &holdings)
{
    auto table = emptyTable(Tables::summaryFields());
    for (const Holding &h : holdings) {
        table->append();
        table->setValue(FieldPos::SumFrstAccountNo, h.account);
        table->setValue(FieldPos::SumAccountNo, h.account);
        table->setValue(FieldPos::SumSymbol, h.symbol);
        table->setValue(FieldPos::SumName, h.name);
        table->setValue(FieldPos::SumQuantity, h.quantity);
        table->setValue(FieldPos::SumPrice, h.price);
        table->setValue(FieldPos::SumExtension, h.quantity * h.price);
        table->setValue(FieldPos::SumAveCost, h.aveCost);
        table->setValue(FieldPos::SumDifference, h.quantity * h.price - h.quantity * h.aveCost);
        table->setValue(FieldPos::SumPercentDiff, -1.0);
        table->setValue(FieldPos::SumLastUpdated, QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
        table->post();
    }
    save(*table, Tables::SummaryFile);
}

inline QString dateKey(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000")
                          : QString();
}

inline void writePurchases(const QList<Trade> &trades)
{
    auto table = emptyTable(Tables::purchaseFields());
    for (const Trade &t : trades) {
        table->append();
        table->setValue(FieldPos::PurFrstAccountNo, t.account);
        table->setValue(FieldPos::PurAccountNo, t.account);
        table->setValue(FieldPos::PurSymbol, t.symbol);
        table->setValue(FieldPos::PurName, t.symbol + QStringLiteral(" Inc"));
        table->setValue(FieldPos::PurQuantity, t.quantity);
        table->setValue(FieldPos::PurPrice, t.price);
        table->setValue(FieldPos::PurExtension, t.quantity * t.price);
        if (t.date.isValid())
            table->setValue(FieldPos::PurTransDateDsp, QDateTime(t.date, QTime(0, 0)));
        table->setValue(FieldPos::PurTransaction, t.type);
        table->setValue(FieldPos::PurTransactionDate, dateKey(t.date));
        table->post();
    }
    save(*table, Tables::PurchasesFile);
}

// Every row of a data file, read from disk, as lists of values by position.
inline QList<QVariantList> readRows(const QString &file, const QString &index = {})
{
    if (!QFile::exists(dataDir() + file))
        return {}; // not written yet
    return TestSupport::readTableFile(dataDir() + file, index);
}

// The stored summary row of a holding, or an empty list.
inline QVariantList summaryRow(const QString &account, const QString &symbol)
{
    for (const QVariantList &row : readRows(Tables::SummaryFile))
        if (row.value(FieldPos::SumAccountNo).toString() == account
            && row.value(FieldPos::SumSymbol).toString() == symbol)
            return row;
    return {};
}

} // namespace StoreFixture
