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

// 2,000 holdings in 20 accounts, 100,000 purchases, 500,000 history rows,
// times `scale` (more accounts of the same size). Accounts are "AC00"
// onwards, with a third digit from 100 accounts on.
QList<BenchAccount> standardBenchFolder(int scale = 1);

// Writes Accounts, Summary, Purchases and History into `dataDir` (created
// when missing). Symbols are "S0000" onwards within each account.
void writeBenchFolder(const QString &dataDir, const QList<BenchAccount> &accounts);

QString benchSymbol(int holding);

// A folder of standardBenchFolder(scale) kept under `cacheDir` between runs:
// written when missing or incomplete (a marker file goes in last), left as
// it is otherwise. Returns its DataFiles path (with a trailing slash). Copy
// it before a run that changes it.
QString cachedBenchFolder(const QString &cacheDir, int scale);
