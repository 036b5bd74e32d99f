// Saves whose disk fails: an error injected into the sync that ends every
// save of a table file, so the write reaches no disk. What the user is told
// must be true, and no figures that were not stored pass for stored.

#include "store/rules.h"
#include "storewindow.h"
#include "syncfault.h"
#include "testsupport.h"
#include "window/widgets.h"

#include <cerrno>
#include <cstring>

using namespace FieldPos;

namespace {

const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));

void writeFixture()
{
    StoreFixture::writeAccounts({ "1001" });
    StoreFixture::writeSummary({ { "1001", "AAA", "Alpha", 40, 20, 10 } });
    StoreFixture::writePurchases({ { "1001", "AAA", "Purchase", 40, 10, QDate(2016, 3, 5) } });
}

QByteArray dataFile(const QString &name)
{
    return TestSupport::readBytes(QDir::currentPath() + QStringLiteral("/DataFiles/") + name);
}

} // namespace

class SaveFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SyncFault::clear(); }

    // The holding's new quantity and average cost cannot be written to
    // Summary.cds: the user hears which file and why, neither table takes
    // the transaction, no snapshot is taken, and the transaction waits in
    // the entry panel to be saved again.
    void failedAverageCostWriteIsTold_data()
    {
        QTest::addColumn<bool>("byStopButton");
        QTest::newRow("Save") << false;
        QTest::newRow("stop button of the entry panel") << true;
    }
    void failedAverageCostWriteIsTold()
    {
        QFETCH(bool, byStopButton);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        addRowOn(w, w->TabItem2, "1001", "AAA");
        typePurchase(w, 20.0, 16.0, QDate(2016, 4, 1));
        const QList<QByteArray> before { dataFile(Tables::SummaryFile),
            dataFile(Tables::PurchasesFile), dataFile(Tables::HistoryFile) };

        // The first table the save writes is Summary.cds.
        SyncFault::failNext(QStringLiteral("DataFiles/"), EIO);
        byStopButton ? w->CanPurBtnClick() : w->TSaveBtnClick();
        QCOMPARE(SyncFault::clear(), 0);
        QCOMPARE(answers.asked.size(), 1);
        const QString told = answers.asked[0].text;
        QVERIFY2(told.contains(Tables::SummaryFile) && told.contains(ioError)
                && told.contains("Nothing was stored"),
            qPrintable(told));
        QCOMPARE(dataFile(Tables::SummaryFile), before[0]);
        QCOMPARE(dataFile(Tables::PurchasesFile), before[1]);
        QCOMPARE(dataFile(Tables::HistoryFile), before[2]);
        QCOMPARE(w->ClientDataSet2->state(), DataSet::State::Insert);
        QCOMPARE(w->ClientDataSet2->value(PurQuantity).toDouble(), 20.0);
        QCOMPARE(w->ClientDataSet2->text(PurTransaction), QString("Purchase"));
        QVERIFY(!w->Panel5->isHidden());

        // Saved once the disk works again: both tables and the snapshot.
        answers.asked.clear();
        w->TSaveBtnClick();
        QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.texts().join('\n')));
        int trades = 0;
        for (const QVariantList &row : StoreFixture::readRows(Tables::PurchasesFile))
            trades += row.value(PurSymbol).toString() == "AAA";
        QCOMPARE(trades, 2);
        const QVariantList holding = StoreFixture::summaryRow("1001", "AAA");
        QCOMPARE(holding.value(SumQuantity).toDouble(), 60.0);
        QCOMPARE(holding.value(SumAveCost).toDouble(), 12.0);
        const QList<QVariantList> snapshots = StoreFixture::readRows(Tables::HistoryFile);
        QCOMPARE(snapshots.size(), 1);
        QCOMPARE(snapshots[0].value(SumQuantity).toDouble(), 60.0);
    }

    // A write that fails as the program ends is tried once: the message
    // that the file keeps its earlier contents is still true afterwards.
    void exitMessageStaysTrue()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.restart(); // every table has its file: only the change below is written at the end
        Answers answers;
        w->ClientDataSet2->first();
        w->ClientDataSet2->deleteRecord(); // reaches the file as the program ends
        const QByteArray before = dataFile(Tables::PurchasesFile);

        SyncFault::failNext(QStringLiteral("DataFiles/"), EIO);
        w.stop();
        QCOMPARE(SyncFault::clear(), 0);
        QCOMPARE(answers.asked.size(), 1);
        const QString told = answers.asked[0].text;
        QVERIFY2(told.contains(Tables::PurchasesFile) && told.contains(ioError)
                && told.contains("keep their earlier contents"),
            qPrintable(told));
        QCOMPARE(dataFile(Tables::PurchasesFile), before);
    }
};

LEDGER_TEST_MAIN(SaveFailureTest)
#include "savefailure_test.moc"
