/*
 * Generates benchmark data folders deterministically, with fixed dates, prices derived from
 * indices and no randomness, so every run writes the same tables. standardBenchFolder decides the
 * account sizes, and writeBenchFolder fills four in-memory DataSet tables row by row and saves
 * each to its file at the end. cachedBenchFolder wraps the writer with a marker file so a folder
 * that took long to write is reused across runs.
 */
#include "bench/largedata.h"

#include "platform/dataset/dataset.h"
#include "store/tables.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>

QList<BenchAccount> standardBenchFolder(int scale)
{
    QList<BenchAccount> out;
    // The width grows only past 100 accounts: scale 5 gives 100 accounts "AC00".."AC99", and scale
    // 10 gives 200 accounts "AC000".."AC199".
    const int count = 20 * scale;
    const int digits = count > 100 ? 3 : 2;
    for (int a = 0; a < count; ++a)
        out.append({ QStringLiteral("AC%1").arg(a, digits, 10, QLatin1Char('0')), 100, 50, 250 });
    return out;
}

QString benchSymbol(int holding)
{
    // Zero-padded to four digits, so holding 3 becomes "S0003"; from 10,000 on the number simply
    // gets longer.
    return QStringLiteral("S%1").arg(holding, 4, 10, QLatin1Char('0'));
}

namespace {

double priceOf(int holding, int step)
{
    // Ranges from 10.0 up to 108.0 (holding % 90 = 89, step % 37 = 36). For example, holding 95 at
    // step 40 gives 10 + 5 + 3 * 0.25 = 15.75. Step 0 always gives a whole number.
    return 10.0 + holding % 90 + (step % 37) * 0.25;
}

void newTable(DataSet &table, const QList<FieldDef> &fields)
{
    table.setFieldDefs(fields);
    table.createDataSet();
}

} // namespace

void writeBenchFolder(const QString &dataDir, const QList<BenchAccount> &accounts)
{
    DataSet accountTable, summary, purchases, history;
    newTable(accountTable, Tables::accountFields());
    newTable(summary, Tables::summaryFields());
    newTable(purchases, Tables::purchaseFields());
    newTable(history, Tables::historyFields());
    // A fixed timestamp rather than the current time keeps repeated runs byte-for-byte comparable.
    const QDateTime stamp(QDate(2024, 1, 2), QTime(9, 30));
    const QDate firstDay(2015, 1, 1);

    for (const BenchAccount &a : accounts) {
        accountTable.append();
        accountTable.setValue(FieldPos::AccFrstAccountNo, a.number);
        accountTable.setValue(FieldPos::AccAccountNo, a.number);
        accountTable.setValue(FieldPos::AccAccountName, QStringLiteral("Account ") + a.number);
        accountTable.setValue(FieldPos::AccAccountDesc, QStringLiteral("Benchmark account"));
        accountTable.setValue(FieldPos::AccTotal, 0.0);
        accountTable.setValue(FieldPos::AccNetAmt, 0.0);
        accountTable.setValue(FieldPos::AccDateCreated, stamp.toString(Qt::ISODate));
        accountTable.post();
        for (int h = 0; h < a.holdings; ++h) {
            const QString symbol = benchSymbol(h);
            // Equals the sum of the purchases written below, 10 shares each: 50 purchases give
            // 500.
            const double quantity = 10.0 * a.purchasesPerHolding;
            const double price = priceOf(h, 0);
            summary.append();
            summary.setValue(FieldPos::SumFrstAccountNo, a.number);
            summary.setValue(FieldPos::SumAccountNo, a.number);
            summary.setValue(FieldPos::SumSymbol, symbol);
            summary.setValue(FieldPos::SumName, symbol + QStringLiteral(" Corp"));
            summary.setValue(FieldPos::SumQuantity, quantity);
            summary.setValue(FieldPos::SumPrice, price);
            summary.setValue(FieldPos::SumExtension, quantity * price);
            summary.setValue(FieldPos::SumAveCost, price);
            summary.setValue(FieldPos::SumDifference, 0.0);
            summary.setValue(FieldPos::SumPercentDiff, 0.0);
            summary.setValue(FieldPos::SumLastUpdated, stamp);
            summary.post();
            for (int p = 0; p < a.purchasesPerHolding; ++p) {
                // Purchases fall one week apart, so 50 of them span 343 days from the first day.
                const QDate day = firstDay.addDays(p * 7);
                purchases.append();
                purchases.setValue(FieldPos::PurFrstAccountNo, a.number);
                purchases.setValue(FieldPos::PurAccountNo, a.number);
                purchases.setValue(FieldPos::PurSymbol, symbol);
                purchases.setValue(FieldPos::PurName, symbol + QStringLiteral(" Corp"));
                purchases.setValue(FieldPos::PurQuantity, 10.0);
                purchases.setValue(FieldPos::PurPrice, priceOf(h, p));
                purchases.setValue(FieldPos::PurExtension, 10.0 * priceOf(h, p));
                purchases.setValue(FieldPos::PurTransDateDsp, QDateTime(day, QTime(0, 0)));
                purchases.setValue(FieldPos::PurTransaction, QStringLiteral("Purchase"));
                purchases.setValue(FieldPos::PurTransactionDate,
                    day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000"));
                purchases.setValue(FieldPos::PurLastUpdated, stamp);
                purchases.post();
            }
        }
    }

    // Snapshots round by round, as quote runs add them over the years.
    int rounds = 0;
    // The round count is the largest snapshot count of any account. Accounts with fewer snapshots
    // drop out of the later rounds through the skip below.
    for (const BenchAccount &a : accounts)
        rounds = std::max(rounds, a.snapshotsPerHolding);
    for (int s = 0; s < rounds; ++s) {
        const QString key
            = firstDay.addDays(s).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("93000");
        for (const BenchAccount &a : accounts) {
            if (s >= a.snapshotsPerHolding)
                continue;
            for (int h = 0; h < a.holdings; ++h) {
                const double quantity = 10.0 * a.purchasesPerHolding;
                history.append();
                history.setValue(FieldPos::HisFrstAccountNo, a.number);
                history.setValue(FieldPos::HisAccountNo, a.number);
                history.setValue(FieldPos::HisSymbol, benchSymbol(h));
                history.setValue(FieldPos::HisName, benchSymbol(h) + QStringLiteral(" Corp"));
                history.setValue(FieldPos::HisQuantity, quantity);
                history.setValue(FieldPos::HisPrice, priceOf(h, s));
                history.setValue(FieldPos::HisExtension, quantity * priceOf(h, s));
                // Matches the summary's average cost, which also uses the step-0 price.
                history.setValue(FieldPos::HisAveCost, priceOf(h, 0));
                history.setValue(FieldPos::HisLastUpdated, stamp);
                history.setValue(FieldPos::HisTranType, QStringLiteral("Chart"));
                history.setValue(FieldPos::HisDateCreated, key);
                history.post();
            }
        }
    }

    QDir().mkpath(dataDir);
    // Absolute path plus a trailing slash, so a relative dataDir still works and the table file
    // names can be appended directly.
    const QString dir = QDir(dataDir).absolutePath() + QLatin1Char('/');
    accountTable.saveToFile(dir + Tables::AccountsFile);
    summary.saveToFile(dir + Tables::SummaryFile);
    purchases.saveToFile(dir + Tables::PurchasesFile);
    history.saveToFile(dir + Tables::HistoryFile);
}

QString cachedBenchFolder(const QString &cacheDir, int scale)
{
    const QString data = QDir(cacheDir).absolutePath() + QStringLiteral("/DataFiles/");
    const QString marker = QDir(cacheDir).absoluteFilePath(QStringLiteral("complete"));
    // The marker is written only after the whole folder is saved. A run that stopped midway leaves
    // no marker, so its partial folder is deleted and written again. Only the marker's presence is
    // checked; the scale stored in it is not read back here.
    if (!QFile::exists(marker)) {
        QDir(data).removeRecursively();
        writeBenchFolder(data, standardBenchFolder(scale));
        QFile done(marker);
        // If the marker cannot be created, the next call writes the folder again.
        if (done.open(QIODevice::WriteOnly))
            done.write(QByteArray::number(scale));
    }
    return data;
}
