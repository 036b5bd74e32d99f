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
    const int count = 20 * scale;
    const int digits = count > 100 ? 3 : 2;
    for (int a = 0; a < count; ++a)
        out.append({QStringLiteral("AC%1").arg(a, digits, 10, QLatin1Char('0')), 100, 50, 250});
    return out;
}

QString benchSymbol(int holding)
{
    return QStringLiteral("S%1").arg(holding, 4, 10, QLatin1Char('0'));
}

namespace {

double priceOf(int holding, int step)
{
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
    const QDateTime stamp(QDate(2024, 1, 2), QTime(9, 30));
    const QDate firstDay(2015, 1, 1);

    for (const BenchAccount &a : accounts) {
        accountTable.append();
        accountTable.setValue(1, a.number);
        accountTable.setValue(2, a.number);
        accountTable.setValue(3, QStringLiteral("Account ") + a.number);
        accountTable.setValue(4, QStringLiteral("Benchmark account"));
        accountTable.setValue(5, 0.0);
        accountTable.setValue(6, 0.0);
        accountTable.setValue(7, stamp.toString(Qt::ISODate));
        accountTable.post();
        for (int h = 0; h < a.holdings; ++h) {
            const QString symbol = benchSymbol(h);
            const double quantity = 10.0 * a.purchasesPerHolding;
            const double price = priceOf(h, 0);
            summary.append();
            summary.setValue(1, a.number);
            summary.setValue(2, a.number);
            summary.setValue(3, symbol);
            summary.setValue(4, symbol + QStringLiteral(" Corp"));
            summary.setValue(5, quantity);
            summary.setValue(6, price);
            summary.setValue(7, quantity * price);
            summary.setValue(8, price);
            summary.setValue(9, 0.0);
            summary.setValue(10, 0.0);
            summary.setValue(11, stamp);
            summary.post();
            for (int p = 0; p < a.purchasesPerHolding; ++p) {
                const QDate day = firstDay.addDays(p * 7);
                purchases.append();
                purchases.setValue(1, a.number);
                purchases.setValue(2, a.number);
                purchases.setValue(3, symbol);
                purchases.setValue(4, symbol + QStringLiteral(" Corp"));
                purchases.setValue(5, 10.0);
                purchases.setValue(6, priceOf(h, p));
                purchases.setValue(7, 10.0 * priceOf(h, p));
                purchases.setValue(8, QDateTime(day, QTime(0, 0)));
                purchases.setValue(9, QStringLiteral("Purchase"));
                purchases.setValue(10, day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000"));
                purchases.setValue(11, stamp);
                purchases.post();
            }
        }
    }

    // Snapshots round by round, as quote runs add them over the years.
    int rounds = 0;
    for (const BenchAccount &a : accounts)
        rounds = std::max(rounds, a.snapshotsPerHolding);
    for (int s = 0; s < rounds; ++s) {
        const QString key = firstDay.addDays(s).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("93000");
        for (const BenchAccount &a : accounts) {
            if (s >= a.snapshotsPerHolding)
                continue;
            for (int h = 0; h < a.holdings; ++h) {
                const double quantity = 10.0 * a.purchasesPerHolding;
                history.append();
                history.setValue(1, a.number);
                history.setValue(2, a.number);
                history.setValue(3, benchSymbol(h));
                history.setValue(4, benchSymbol(h) + QStringLiteral(" Corp"));
                history.setValue(5, quantity);
                history.setValue(6, priceOf(h, s));
                history.setValue(7, quantity * priceOf(h, s));
                history.setValue(8, priceOf(h, 0));
                history.setValue(11, stamp);
                history.setValue(12, QStringLiteral("Chart"));
                history.setValue(13, key);
                history.post();
            }
        }
    }

    QDir().mkpath(dataDir);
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
    if (!QFile::exists(marker)) {
        QDir(data).removeRecursively();
        writeBenchFolder(data, standardBenchFolder(scale));
        QFile done(marker);
        if (done.open(QIODevice::WriteOnly))
            done.write(QByteArray::number(scale));
    }
    return data;
}
