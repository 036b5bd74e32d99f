#pragma once

// Writes a large data folder for the benchmark programs: accounts of given
// sizes, each holding with its purchases and its history snapshots. History
// rows go to the file in the order a real folder grows, one round of
// snapshots over every holding after the other, so the file is not in its
// index order.

#include <QList>
#include <QString>

struct BenchAccount
{
    QString number;
    int holdings = 0;
    int purchasesPerHolding = 0;
    int snapshotsPerHolding = 0;
};

// 2,000 holdings in 20 accounts, 100,000 purchases, 500,000 history rows.
QList<BenchAccount> standardBenchFolder();

// Writes Accounts, Summary, Purchases and History into `dataDir` (created
// when missing). Symbols are "S0000" onwards within each account.
void writeBenchFolder(const QString &dataDir, const QList<BenchAccount> &accounts);

QString benchSymbol(int holding);
