// Saves onto a full disk: each test gets a small tmpfs of its own, mounted in
// a private mount namespace, fills it and checks that every writer of a data
// file reports the failure and leaves the previous file whole.

#include "platform/file/atomicfile.h"
#include "platform/http/httpclient.h"
#include "startupfixture.h"
#include "store/mergeacc.h"
#include "syncfault.h"
#include "testsupport.h"
#include "transfer/backupfiles.h"
#include "transfer/transferfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

using namespace Startup;

namespace {

const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

// Why this machine cannot mount a tmpfs of our own; empty when it can.
QString g_noPrivateMounts;

// Runs before anything starts a thread: a private mount namespace, so the
// tmpfs mounts of the tests are seen by this process only.
void enterPrivateMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0)
        g_noPrivateMounts = QStringLiteral("no private mount namespace (unshare -m: %1)")
                                .arg(std::strerror(errno));
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        g_noPrivateMounts
            = QStringLiteral("mounts cannot be made private: %1").arg(std::strerror(errno));
}

// A tmpfs of `size` bytes on a temporary folder, unmounted at the end.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 size)
    {
        const QByteArray options = "size=" + QByteArray::number(size);
        if (::mount("ledgerwind-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                options.constData())
            == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

    // Takes the free space until no more than `left` bytes remain.
    void fill(qint64 left)
    {
        QFile filler(path() + QStringLiteral("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray chunk(64 * 1024, 'x');
        for (qint64 n = chunk.size(); n > 0; n /= 2)
            while (filler.write(chunk.constData(), n) == n) { }
        QVERIFY(filler.resize(qMax<qint64>(0, filler.size() - left)));
    }
    void makeRoom() { QFile::remove(path() + QStringLiteral("filler")); }

    // Makes the disk the current folder until the returned guard ends.
    [[nodiscard]] auto makeCurrent() const
    {
        const QString previous = QDir::currentPath();
        QDir::setCurrent(path());
        return qScopeGuard([previous] { QDir::setCurrent(previous); });
    }

    // Files on the disk other than the filler, e.g. left-over temporaries.
    QStringList files() const
    {
        QStringList names = QDir(path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

#define REQUIRE_SMALL_DISK(disk)                                                                   \
    do {                                                                                           \
        if (!g_noPrivateMounts.isEmpty())                                                          \
            QSKIP(qPrintable(g_noPrivateMounts));                                                  \
        if (!(disk).mounted())                                                                     \
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + (disk).error()));          \
    } while (false)

using TestSupport::readBytes;

const QList<FieldDef> plainFields = { { QStringLiteral("ID"), FieldType::AutoInc },
    { QStringLiteral("Name"), FieldType::Text, 100 },
    { QStringLiteral("Amount"), FieldType::Float } };

// Appends rows of about 113 bytes each until the file would be about `bytes`.
void addRows(DataSet &table, qint64 bytes)
{
    const QString name = QStringLiteral("n").repeated(100);
    for (qint64 n = 0; n < qMax<qint64>(1, (bytes - 100) / 113); ++n) {
        table.append();
        table.setValue(1, name);
        table.setValue(2, double(n));
        table.post();
    }
}

// A summary of about `bytes`, holdings with long names.
QList<QVariantList> holdings(qint64 bytes)
{
    QList<QVariantList> rows;
    for (qint64 n = 0; n < qMax<qint64>(1, (bytes - 200) / 100); ++n)
        rows << holding("100", QStringLiteral("S%1").arg(n), QStringLiteral("h").repeated(40), 1.0,
            2.0, 2.0, 0.0);
    return rows;
}

// A purchase of five shares of a holding of account 100, `days` after the first.
QVariantList purchase(const QString &symbol, double price, int days)
{
    const QDateTime day = QDateTime(QDate(2016, 3, 5), QTime(9, 0)).addDays(days);
    return { QVariant(), "100", "100", symbol, "n", 5.0, price, 5 * price, day, "Purchase",
        QStringLiteral("2016030%1900").arg(5 + days) };
}

// The accounts, a summary of about 4 KB (holdings S0 onwards of account 100),
// the purchases and the history given, in the data folder.
void writeHoldingsFolder(const QList<QVariantList> &accounts, const QList<QVariantList> &purchases,
    const QList<QVariantList> &history = {})
{
    writeTable(Tables::AccountsFile, Tables::accountFields(), accounts);
    writeTable(Tables::SummaryFile, Tables::summaryFields(), holdings(4096));
    writeTable(Tables::PurchasesFile, Tables::purchaseFields(), purchases);
    writeTable(Tables::HistoryFile, Tables::historyFields(), history);
}

void tableSizes()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("someRoom"); // some space left, not enough: the write stops part-way
    for (qint64 bytes : { 512, 4 * 1024, 15 * 1024, 64 * 1024, 256 * 1024, 1024 * 1024 }) {
        const QString size
            = bytes < 1024 ? QStringLiteral("0.5 KB") : QStringLiteral("%1 KB").arg(bytes / 1024);
        QTest::newRow(qPrintable(size + ", disk full")) << bytes << false;
        QTest::newRow(qPrintable(size + ", some room")) << bytes << true;
    }
}

} // namespace

class DiskFullTest : public QObject
{
    Q_OBJECT

private slots:
    // saveToFile() and close() of a modified table: an error naming the file
    // and the reason, the previous file as it was, no temporary left, the
    // rows still in memory, and the save succeeds once there is room.
    void tableSave_data() { tableSizes(); }
    void tableSave()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, someRoom);
        for (bool byClose : { false, true }) {
            SmallDisk disk(3 * bytes + 256 * 1024);
            REQUIRE_SMALL_DISK(disk);
            const QString path = disk.path() + QStringLiteral("Table.cds");
            DataSet table;
            table.setFieldDefs(plainFields);
            table.setFileName(path);
            table.createDataSet();
            addRows(table, bytes);
            table.saveToFile();
            const QByteArray previous = readBytes(path);
            addRows(table, bytes);
            const int rows = table.recordCount();
            disk.fill(someRoom ? previous.size() / 2 : 0);

            QString error;
            try {
                if (byClose)
                    table.close();
                else
                    table.saveToFile();
            } catch (const DataSetError &e) {
                error = e.message();
            }
            QVERIFY2(error.contains(path) && error.contains(noSpace), qPrintable(error));
            QCOMPARE(readBytes(path), previous);
            QCOMPARE(disk.files(), QStringList { QStringLiteral("Table.cds") });
            QVERIFY(table.isActive());
            QCOMPARE(table.recordCount(), rows);

            disk.makeRoom();
            byClose ? table.close() : table.saveToFile();
            DataSet reread;
            reread.loadFromFile(path);
            QCOMPARE(reread.recordCount(), rows);
        }
    }

    // A save that appends its changes to the file: on a full disk the same
    // error, the file cut back to exactly what it was, and the change saved
    // once there is room.
    void tableAppend_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("disk full") << qint64(0);
        QTest::newRow("room for part of the block") << qint64(6 * 1024);
    }
    void tableAppend()
    {
        QFETCH(qint64, room);
        SmallDisk disk(512 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const QString path = disk.path() + QStringLiteral("Table.cds");
        DataSet table;
        table.setFieldDefs(plainFields);
        table.setFileName(path);
        table.createDataSet();
        addRows(table, 64 * 1024);
        table.close();
        table.open();
        addRows(table, 12 * 1024); // more than the slack in the file's last page
        const int rows = table.recordCount();
        const QByteArray previous = readBytes(path);
        disk.fill(room);

        QString error;
        try {
            table.saveToFile();
        } catch (const DataSetError &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(path) && error.contains(noSpace), qPrintable(error));
        QCOMPARE(readBytes(path), previous);
        QVERIFY(table.isModified());

        disk.makeRoom();
        table.saveToFile();
        QVERIFY(readBytes(path).startsWith(previous)); // appended, not written whole
        DataSet reread;
        reread.loadFromFile(path);
        QCOMPARE(reread.recordCount(), rows);
    }

    // A received stream on a full disk, written chunk by chunk as it arrives:
    // refused, an older staged file kept.
    void stagedFile_data() { tableSizes(); }
    void stagedFile()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, someRoom);
        SmallDisk disk(2 * bytes + 256 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const QString path = disk.path() + QStringLiteral("Summary.cds2");
        const QByteArray older(int(bytes), 'o');
        QString error;
        QVERIFY(writeFileAtomically(path, older, &error));
        disk.fill(someRoom ? bytes / 2 : 0);
        AtomicFile incoming(path);
        const QByteArray chunk(64 * 1024, 'n');
        bool written = incoming.open();
        for (qint64 at = 0; written && at < bytes; at += chunk.size())
            written = incoming.write(chunk.left(int(std::min<qint64>(chunk.size(), bytes - at))));
        QVERIFY(!(written && incoming.commit()));
        QVERIFY2(incoming.errorString().contains(noSpace), qPrintable(incoming.errorString()));
        incoming.cancel();
        QCOMPARE(readBytes(path), older);
        QCOMPARE(disk.files(), QStringList { QStringLiteral("Summary.cds2") });
    }

    // Backup onto a full medium: "Backup stopped" with the reason, never
    // " Files Copied."; the backup files already there stay whole.
    void backupOntoFullMedium_data() { tableSizes(); }
    void backupOntoFullMedium()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, someRoom);
        SmallDisk medium(3 * bytes + 512 * 1024);
        REQUIRE_SMALL_DISK(medium);
        TestSupport::ScopedWorkDir dir;
        writeTable(Tables::AccountsFile, Tables::accountFields(), { account("100", "Brokerage") });
        writeTable(Tables::SummaryFile, Tables::summaryFields(), holdings(bytes));
        writeTable(Tables::PurchasesFile, Tables::purchaseFields(), {});
        writeTable(Tables::HistoryFile, Tables::historyFields(), {});
        // An older backup of half the holdings.
        const QString prefix = medium.path() + QStringLiteral("Saves");
        writeTable(prefix + Tables::SummaryFile, Tables::summaryFields(), holdings(bytes / 2));
        const QByteArray older = readBytes(prefix + Tables::SummaryFile);
        Session session;
        session.answer = [&](const DialogRequest &r) {
            return DialogAnswer { true,
                r.kind == DialogRequest::SaveFile ? prefix + "/Backup.d" : QString() };
        };
        session.start();
        medium.fill(someRoom ? older.size() / 2 : 0);

        Ledgerwind1->BackupFiles();
        const QStringList stopped = session.asked.filter("Backup stopped");
        QCOMPARE(stopped.size(), 1);
        QVERIFY2(stopped[0].contains(noSpace), qPrintable(stopped[0]));
        QVERIFY(Ledgerwind1->Label10->text().isEmpty());
        QCOMPARE(readBytes(prefix + Tables::SummaryFile), older);
        QCOMPARE(medium.files(), QStringList { "Saves" + Tables::SummaryFile });
    }

    // Restore into a full data folder: "Restore stopped" with the reason,
    // every data file as it was, the tables open again.
    void restoreIntoFullFolder_data() { tableSizes(); }
    void restoreIntoFullFolder()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, someRoom);
        SmallDisk disk(3 * bytes + 512 * 1024);
        REQUIRE_SMALL_DISK(disk);
        QTemporaryDir saves;
        const auto back = disk.makeCurrent();
        writeTable(Tables::AccountsFile, Tables::accountFields(), { account("100", "Brokerage") });
        writeTable(Tables::SummaryFile, Tables::summaryFields(), holdings(bytes));
        writeTable(Tables::PurchasesFile, Tables::purchaseFields(), {});
        writeTable(Tables::HistoryFile, Tables::historyFields(), {});
        writeTable(
            saves.path() + "/SavesSummary.cds", Tables::summaryFields(), holdings(2 * bytes));
        QMap<QString, QByteArray> before;
        for (const QString &file : Backup::coveredFiles())
            before[file] = fileBytes(file);
        Session session;
        session.answer = [&](const DialogRequest &r) {
            return DialogAnswer { true,
                r.kind == DialogRequest::OpenFile ? saves.path() + "/Saves/Restore.d" : QString() };
        };
        session.start();
        disk.fill(someRoom ? bytes / 2 : 0);

        Ledgerwind1->RestoreFiles();
        const QStringList stopped = session.asked.filter("Restore stopped");
        QCOMPARE(stopped.size(), 1);
        QVERIFY2(stopped[0].contains(noSpace) && stopped[0].contains("No data file was changed"),
            qPrintable(stopped[0]));
        QVERIFY(Ledgerwind1->Label10->text().isEmpty());
        for (const QString &file : Backup::coveredFiles())
            QVERIFY2(fileBytes(file) == before[file], qPrintable(file));
        QVERIFY(Ledgerwind1->ClientDataSet1->isActive());
        disk.makeRoom(); // for the tables written when the window closes
    }

    // A write through the all-accounts summary view that fails for want of
    // space is told, and leaves no changes in that view: they would otherwise
    // be written later, with the rows from before, over a holding saved on the
    // Quotes tab in the meantime.
    void failedSummaryWriteDoesNotComeBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Ave Cost of the account") << "batch";
        QTest::newRow("transaction deleted") << "transaction";
        QTest::newRow("account copied") << "copy";
    }
    void failedSummaryWriteDoesNotComeBack()
    {
        QFETCH(QString, command);
        SmallDisk disk(1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const auto back = disk.makeCurrent();
        writeHoldingsFolder({ account("100", "Brokerage"), account("200", "IRA") },
            { purchase("S0", 10, 0), purchase("S0", 11, 1) });
        Session session(true);
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->CURRENT_ACCOUNT = QStringLiteral("100");
        w->ClientDataSet1->setFilter(Tables::accountFilter(QStringLiteral("100")));
        QVERIFY(w->ClientDataSet1->locate(QStringLiteral("Symbol"), { "S0" }));
        session.asked.clear();
        disk.fill(0);
        // A change of one row fits in the free end of the file's last page:
        // the disk says it is full when the block is synced.
        SyncFault::failNext(Tables::SummaryFile, ENOSPC, 1000);

        if (command == "batch") {
            w->TClcAveCst->click();
        } else if (command == "transaction") {
            w->TabControl1->setCurrentWidget(w->TabItem2);
            w->StringGrid4Click();
            w->TDelBtn->click();
        } else {
            w->TMergeBtnClick();
            MergeAcc1->CMBFRACC->setCurrentIndex(0);
            MergeAcc1->CMBTOACC->setCurrentIndex(1);
            MergeAcc1->OKBtnClick();
        }
        QVERIFY2(!session.asked.filter(noSpace).isEmpty(), qPrintable(session.asked.join('\n')));

        SyncFault::clear();
        disk.makeRoom();
        session.asked.clear();
        w->TabControl1->setCurrentWidget(w->TabItem1);
        w->TAddRowBtnClick();
        w->ClientDataSet1->setValue(FieldPos::SumSymbol, QStringLiteral("NEW"));
        w->TSaveBtnClick();
        session.stop();
        QVERIFY2(session.asked.isEmpty(), qPrintable(session.asked.join('\n')));
        QStringList symbols;
        for (const QVariantList &row : readTable(Tables::SummaryFile))
            symbols << row.value(FieldPos::SumAccountNo).toString() + ":"
                    + row.value(FieldPos::SumSymbol).toString();
        QVERIFY2(symbols.contains("100:NEW"), qPrintable(symbols.join(' ')));
        QVERIFY(!symbols.contains("200:S0")); // the copy that failed is not there either
    }

    // Average costs worked out before a quote run that cannot be written must
    // not stay behind in the all-accounts view: they would be written later
    // over rows the per-account view has written since (here a price edited
    // in the grid and written by a sort).
    void averageCostsLeftByAQuoteRunAreNotWrittenOverNewerRows_data()
    {
        QTest::addColumn<bool>("purchaseLeft");
        QTest::newRow("then a transaction deleted, one left") << true;
        QTest::newRow("then the last transaction deleted, and the program ends") << false;
    }
    void averageCostsLeftByAQuoteRunAreNotWrittenOverNewerRows()
    {
        QFETCH(bool, purchaseLeft);
        SmallDisk disk(1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const auto back = disk.makeCurrent();
        writeHoldingsFolder({ account("100", "Brokerage") },
            { purchase("S0", 10, 0), purchase("S1", 11, 0),
                purchase(purchaseLeft ? "S1" : "S3", 13, 1) });
        Session session(true);
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->HTTP1->setHost(QStringLiteral("127.0.0.1:9")); // never asked: the run stops first
        w->CURRENT_ACCOUNT = QStringLiteral("100");
        w->ClientDataSet1->setFilter(Tables::accountFilter(QStringLiteral("100")));
        w->CHKAVCST->setChecked(true);
        disk.fill(0);
        w->TQuoteBtnClick();
        disk.makeRoom();

        QVERIFY(w->ClientDataSet1->locate(QStringLiteral("Symbol"), { "S2" }));
        w->ClientDataSet1->edit();
        w->ClientDataSet1->setValue(FieldPos::SumPrice, 77.0);
        w->ClientDataSet1->post();
        w->pmnuSortNameClick();
        QVERIFY(w->ClientDataSet1->locate(QStringLiteral("Symbol"), { "S1" }));
        w->TabControl1->setCurrentWidget(w->TabItem2);
        w->StringGrid4Click();
        w->TDelBtn->click();
        session.stop();

        double price = 0, aveCost = 0;
        for (const QVariantList &row : readTable(Tables::SummaryFile)) {
            if (row.value(FieldPos::SumSymbol).toString() == "S2")
                price = row.value(FieldPos::SumPrice).toDouble();
            if (row.value(FieldPos::SumSymbol).toString() == "S1")
                aveCost = row.value(FieldPos::SumAveCost).toDouble();
        }
        QCOMPARE(price, 77.0);
        if (purchaseLeft)
            QCOMPARE(aveCost, 13.0); // from the purchase left
    }

    // A change that cannot be written as the program ends is told before it
    // ends, naming the file and the reason; the file keeps its contents.
    void changeLostAtExitIsTold()
    {
        SmallDisk disk(1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const auto back = disk.makeCurrent();
        writeHoldingsFolder({ account("100", "Brokerage") }, {});
        writeTable(Tables::OptionsFile, Tables::optionsFields(), { { QVariant(), "100" } });
        const QByteArray before = fileBytes(Tables::SummaryFile);
        Session session;
        session.start();
        Ledgerwind1->ClientDataSet1->deleteRecord();
        disk.fill(0);
        // A deleted row fits in the free end of the last page: the disk says it
        // is full when the block is synced.
        SyncFault::failNext(Tables::SummaryFile, ENOSPC, 1000);
        session.asked.clear();

        session.stop();
        SyncFault::clear();
        QCOMPARE(session.asked.size(), 1);
        QVERIFY2(session.asked[0].contains(dataDir() + Tables::SummaryFile)
                && session.asked[0].contains(noSpace),
            qPrintable(session.asked[0]));
        QCOMPARE(fileBytes(Tables::SummaryFile), before);
    }

    // Snapshots that Saves appended to History.cds are on disk: the end of
    // the run writes nothing more, and a full disk then is no failure.
    void quitAfterAppendedSnapshotsWritesNothing()
    {
        SmallDisk disk(1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const auto back = disk.makeCurrent();
        QList<QVariantList> snapshots;
        for (int n = 0; n < 300; ++n)
            snapshots << QVariantList { QVariant(), "100", "100", "S0", "h", 1.0, 2.0, 2.0, 1.0,
                1.0, 100.0, QDateTime(QDate(2016, 3, 5), QTime(9, 0)), "Chart", "2016030590" };
        writeHoldingsFolder({ account("100", "Brokerage") }, {}, snapshots);
        writeTable(Tables::OptionsFile, Tables::optionsFields(), { { QVariant(), "100" } });
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->RDHIST1->setChecked(true);
        w->TabControl1->setCurrentWidget(w->TabItem1);
        const QByteArray loaded = fileBytes(Tables::HistoryFile);
        w->TSaveBtnClick();
        w->TSaveBtnClick();
        const QByteArray saved = fileBytes(Tables::HistoryFile);
        QVERIFY(saved.size() > loaded.size() && saved.startsWith(loaded)); // appended
        disk.fill(0);
        session.asked.clear();

        session.stop();
        QVERIFY2(session.asked.isEmpty(), qPrintable(session.asked.join('\n')));
        QCOMPARE(fileBytes(Tables::HistoryFile), saved);
        QCOMPARE(readTable(Tables::HistoryFile).size(), 302);
    }
};

QTEST_MAIN_WRAPPER(DiskFullTest, enterPrivateMountNamespace(); TestSupport::prepareEnvironment();
                   QTEST_MAIN_SETUP())
#include "diskfull_test.moc"
