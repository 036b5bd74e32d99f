// The window-free rules of the transfer: which profiles are listed, which
// descriptions name which staged files, and the checked swap of staged files.

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "tablefiles.h"
#include "testsupport.h"
#include "transfer/transferfiles.h"

#include <QDir>
#include <QFile>

namespace {

using TestSupport::readBytes;

// Writes the bytes exactly as given, with no table layout, for the garbage and truncated cases.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A table file of the given layout with one row whose first text field holds marker.
void writeTable(const QString &path, const QList<FieldDef> &fields, const QString &marker)
{
    // The row has one value per field. Only the first text field gets the marker, the rest stay
    // empty QVariants, and a layout without a text field gets an all-empty row.
    QVariantList row(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].type == FieldType::Text) {
            row[i] = marker;
            break;
        }
    }
    TestSupport::writeTableFile(path, fields, { row });
}

} // namespace

class TransferFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void profilePrefix_data();
    void profilePrefix();
    void profileTextNumbers();
    void stagedNames_data();
    void stagedNames();
    void swapReplacesOnlyValidStagedTables();
};

void TransferFilesTest::profilePrefix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("listed");
    // The rule tested here: the first 12 characters must be exactly "Voriverizod3", case counted
    // and nothing trimmed, and anything may follow.
    QTest::newRow("copy with number") << "Voriverizod3:17" << true;
    QTest::newRow("exactly 12 characters") << "Voriverizod3" << true;
    QTest::newRow("12 matching, anything after") << "Voriverizod3x" << true;
    QTest::newRow("11 characters") << "Voriverizod" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("other letter case") << "voriverizod3:1" << false;
    QTest::newRow("other last digit") << "Voriverizod4:1" << false;
    QTest::newRow("leading space") << " Voriverizod3:1" << false;
    QTest::newRow("other program") << "SomeOtherApp:1" << false;
}

void TransferFilesTest::profilePrefix()
{
    QFETCH(QString, text);
    QFETCH(bool, listed);
    QCOMPARE(Transfer::isProgramProfile(text), listed);
}

void TransferFilesTest::profileTextNumbers()
{
    // The profile text is the prefix, a colon and the number in decimal.
    QCOMPARE(Transfer::profileText(0), QStringLiteral("Voriverizod3:0"));
    QCOMPARE(Transfer::profileText(7), QStringLiteral("Voriverizod3:7"));
    QCOMPARE(Transfer::profileText(149), QStringLiteral("Voriverizod3:149"));
    QSet<int> seen;
    // The draws must stay within 0..149 inclusive. With uniform draws, each end appears with
    // chance 1/150 per draw, so missing one end in 3000 draws has a chance of about e^-20.
    for (int i = 0; i < 3000; ++i) {
        const int n = Transfer::randomProfileNumber();
        QVERIFY2(n >= 0 && n <= 149, qPrintable(QString::number(n)));
        seen.insert(n);
    }
    QVERIFY(seen.contains(0) && seen.contains(149)); // both ends are drawn
}

void TransferFilesTest::stagedNames_data()
{
    // A valid description is "File" plus the staged name, and the staged name is the data file
    // name plus "2".
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("staged");
    QTest::newRow("summary") << "FileSummary.cds2"
                             << "Summary.cds2";
    QTest::newRow("purchases") << "FilePurchases.cds2"
                               << "Purchases.cds2";
    QTest::newRow("history") << "FileHistory.cds2"
                             << "History.cds2";
    QTest::newRow("accounts") << "FileAccounts.cds2"
                              << "Accounts.cds2";
    // Options and search codes are not among the transferred files, so their descriptions name no
    // staged file.
    QTest::newRow("options never travel") << "FileOptions.cds2"
                                          << "";
    QTest::newRow("search codes never travel") << "FileSrchCodes.cds2"
                                               << "";
    QTest::newRow("parent path") << "File../Summary.cds2"
                                 << "";
    QTest::newRow("absolute path") << "File/tmp/Summary.cds2"
                                   << "";
    QTest::newRow("nested path") << "Filex/../../Summary.cds2"
                                 << "";
    QTest::newRow("lower-case prefix") << "fileSummary.cds2"
                                       << "";
    QTest::newRow("other letter case") << "Filesummary.cds2"
                                       << "";
    QTest::newRow("trailing space") << "FileSummary.cds2 "
                                    << "";
    QTest::newRow("unknown file") << "FileNotes.txt"
                                  << "";
    QTest::newRow("prefix only") << "File"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TransferFilesTest::stagedNames()
{
    QFETCH(QString, description);
    QFETCH(QString, staged);
    // Round trip: "FileSummary.cds2" gives "Summary.cds2", which gives "Summary.cds", whose
    // description is "FileSummary.cds2" again, and that data file must be one that is transferred.
    QCOMPARE(Transfer::stagedFileName(description), staged);
    if (!staged.isEmpty()) {
        const QString file = Transfer::dataFileOfStaged(staged);
        QCOMPARE(Transfer::streamDescription(file), description);
        QVERIFY(Transfer::transferredFiles().contains(file));
    }
}

void TransferFilesTest::swapReplacesOnlyValidStagedTables()
{
    TestSupport::ScopedWorkDir dir;
    // The path ends in '/' because file names are appended to it directly.
    const QString root = dir.path() + QStringLiteral("/DataFiles/");
    QVERIFY(QDir().mkpath(root));
    writeTable(root + "Summary.cds", Tables::summaryFields(), "old");
    writeTable(root + "Purchases.cds", Tables::purchaseFields(), "old");
    writeTable(root + "History.cds", Tables::historyFields(), "old");
    writeTable(root + "Accounts.cds", Tables::accountFields(), "old");
    writeTable(root + "Options.cds", Tables::optionsFields(), "old");
    writeTable(root + "SrchCodes.cds", Tables::srchCodesFields(), "old");
    // Snapshot of the six data files before any staged file exists, used to prove which ones the
    // swap left alone.
    QMap<QString, QByteArray> before;
    for (const QString &name : QDir(root).entryList(QDir::Files))
        before[name] = readBytes(root + name);

    // Four staged cases follow: a valid table, raw garbage, a table of the wrong layout, and a
    // file that is never swapped. Accounts has no staged file.
    writeTable(root + "Summary.cds2", Tables::summaryFields(), "new"); // valid
    writeRaw(root + "Purchases.cds2", "not a table at all"); // garbage
    writeTable(root + "History.cds2", Tables::accountFields(), "new"); // other layout
    // no Accounts.cds2
    writeTable(root + "Options.cds2", Tables::optionsFields(), "new"); // never swapped
    const QByteArray newSummary = readBytes(root + "Summary.cds2");
    // The first 20 bytes of a valid table are kept for the truncated case at the end.
    const QByteArray truncated = readBytes(root + "Summary.cds2").left(20);

    const Transfer::SwapOutcome outcome = Transfer::swapInStagedFiles(root);
    // Only Summary is replaced. The refusals come in the order Purchases then History, and neither
    // the missing Accounts.cds2 nor Options.cds2 counts as a refusal.
    QCOMPARE(outcome.replaced, QStringList({ "Summary.cds" }));
    QCOMPARE(outcome.refused.size(), 2);
    QCOMPARE(outcome.refused[0].stagedFile, QStringLiteral("Purchases.cds2"));
    QCOMPARE(outcome.refused[1].stagedFile, QStringLiteral("History.cds2"));
    // The layout check names the data file whose fields were expected.
    QVERIFY2(outcome.refused[1].reason.contains("does not hold the fields of History.cds"),
        qPrintable(outcome.refused[1].reason));
    // The user reads which file was not taken, why, and what stays as it was.
    const QString message = Transfer::refusalMessage(outcome.refused);
    // The message names each refused staged file and the data file it leaves unchanged, and it
    // carries the recorded reason.
    QVERIFY2(message.contains("The received file Purchases.cds2 was not taken: ")
            && message.contains("Purchases.cds keeps its earlier contents.")
            && message.contains("The received file History.cds2 was not taken: ")
            && message.contains(outcome.refused[1].reason),
        qPrintable(message));

    // The replaced data file holds the staged bytes, and its staged copy is removed.
    QCOMPARE(readBytes(root + "Summary.cds"), newSummary);
    QVERIFY(!QFile::exists(root + "Summary.cds2"));
    for (const char *name :
        { "Purchases.cds", "History.cds", "Accounts.cds", "Options.cds", "SrchCodes.cds" })
        QCOMPARE(readBytes(root + name), before[name]);
    // Refused and never-swapped staged files remain where they were.
    QVERIFY(QFile::exists(root + "Purchases.cds2")); // refused ones stay for a look
    QVERIFY(QFile::exists(root + "History.cds2"));
    QVERIFY(QFile::exists(root + "Options.cds2"));

    // A truncated table is refused as well.
    writeRaw(root + "Accounts.cds2", truncated);
    QCOMPARE(Transfer::swapInStagedFiles(root).replaced, QStringList());
    QCOMPARE(readBytes(root + "Accounts.cds"), before["Accounts.cds"]);
}

LEDGER_TEST_MAIN(TransferFilesTest)
#include "transferfiles_test.moc"
