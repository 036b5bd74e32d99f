#include "startupfixture.h"
#include "testsupport.h"
#include "transfer/backupfiles.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace Startup;

namespace {

// Two accounts with a holding each, a purchase and a history row.
void seedDataFiles()
{
    // Each table goes under the name the window loads. Later checks count these rows, for example
    // the two summary rows that every backup must carry whole.
    writeTable(Tables::AccountsFile, Tables::accountFields(),
        { account("100", "Brokerage"), account("200", "IRA") });
    writeTable(Tables::SummaryFile, Tables::summaryFields(),
        { holding("100", "IBM", "Intl Business", 10.0, 100.0, 1000.0, 0.0),
            holding("200", "T", "AT&T", 5.0, 20.0, 100.0, 0.0) });
    // The leading QVariant() leaves the first field empty; the other values fill the purchase
    // fields in their declared order.
    writeTable(Tables::PurchasesFile, Tables::purchaseFields(),
        { { QVariant(), "100", "100", "IBM", "Intl Business", 10.0, 100.0, 1000.0 } });
    // History gets the same single row as purchases, so a restore of an empty History backup shows
    // up as a drop from 1 row to 0.
    writeTable(Tables::HistoryFile, Tables::historyFields(),
        { { QVariant(), "100", "100", "IBM", "Intl Business", 10.0, 100.0, 1000.0 } });
}

using TestSupport::readBytes;

// The symbols of a summary file, sorted.
QStringList holdingsIn(const QString &name)
{
    QStringList symbols;
    // Reads the whole file named `name`, with no view filter, taking the symbol column of each
    // row.
    for (const QVariantList &row : readTable(name))
        symbols << row.value(FieldPos::SumSymbol).toString();
    // Sorting makes the comparison independent of the order the rows were stored in.
    symbols.sort();
    return symbols;
}

int rowsIn(const QString &path)
{
    // A fresh DataSet with no filter, so the count covers the rows of every account in the file at
    // `path`.
    DataSet table;
    table.setFileName(path);
    table.open();
    return table.recordCount();
}

// A dialog handler: file dialogs answer `path`, questions answer Yes except
// those whose text contains one of `noTo`; every question text is recorded.
std::function<DialogAnswer(const DialogRequest &)> answering(
    const QString &path, const QStringList &noTo = {})
{
    // Captures `path` and `noTo` by value, so the handler stays valid after the arguments go out
    // of scope.
    return [=](const DialogRequest &r) {
        // An empty path answers a file dialog as not accepted; cancelledDialogsChangeNothing
        // passes QString() to cancel both the backup and the restore dialog.
        if (r.kind == DialogRequest::OpenFile || r.kind == DialogRequest::SaveFile)
            return DialogAnswer { !path.isEmpty(), path };
        // The first entry of `noTo` found in the question text answers No. For example, noTo
        // {"Purchases"} refuses only "…Purchases File Already Exists…" and accepts the other
        // three.
        for (const QString &no : noTo)
            if (r.text.contains(no))
                return DialogAnswer { false, {} };
        return DialogAnswer { true, {} };
    };
}

// Starts the window with the dialogs answered as answering(path, noTo) does.
TLedgerwind1 *startAnswering(Session &session, const QString &path, const QStringList &noTo = {})
{
    // The handler is installed before start(), so any dialog raised while the window starts
    // already gets an answer.
    session.answer = answering(path, noTo);
    session.start();
    return Ledgerwind1;
}

// The bytes of every data file a backup covers, by name.
QMap<QString, QByteArray> coveredFileBytes()
{
    QMap<QString, QByteArray> bytes;
    // One entry per file of Backup::coveredFiles(). Comparing two such maps proves that a refused
    // or failed restore left every data file byte for byte as it was.
    for (const QString &file : Backup::coveredFiles())
        bytes[file] = fileBytes(file);
    return bytes;
}

// Works the real file dialogs as a user does: in the first file dialog shown
// it goes to `folder` and presses Open or Save on the name the dialog holds
// (a press on a disabled button does nothing);
// a message box is read and closed; a file dialog still open after that is
// cancelled.
class FileDialogDriver
{
public:
    explicit FileDialogDriver(const QString &folder)
    {
        // The slot runs each time the timer fires, including inside a modal dialog's own event
        // loop, and acts on whatever modal widget is active at that moment.
        QObject::connect(&m_timer, &QTimer::timeout, [this, folder] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                // The text is kept in `messages` before the box is closed, so the test can assert
                // that no warning was shown.
                messages << box->text();
                box->done(0);
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                // Only the first file dialog is worked. One still open after the press, for
                // example because its button was disabled, is rejected so that the call under test
                // returns instead of hanging.
                if (m_pressed) {
                    dialog->reject();
                    return;
                }
                m_pressed = true;
                // Changing the folder first makes the name the dialog already holds resolve inside
                // `folder`.
                dialog->setDirectory(folder);
                auto *buttons = dialog->findChild<QDialogButtonBox *>();
                // An open dialog has an Open button; otherwise the Save button of a save dialog is
                // pressed.
                QPushButton *accept = buttons->button(QDialogButtonBox::Open);
                (accept ? accept : buttons->button(QDialogButtonBox::Save))->click();
            }
        });
        // With an interval of 0 the timer fires on every pass of the event loop until the driver
        // is destroyed with the test's scope.
        m_timer.start(0);
    }

    // Texts of the message boxes closed so far, in the order they appeared.
    QStringList messages;

private:
    QTimer m_timer;
    // Set once the first file dialog has been pressed; it is never reset.
    bool m_pressed = false;
};

} // namespace

class BackupTest : public QObject
{
    Q_OBJECT

private slots:
    void lastSeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("folder");
        // inStrRev gives the 1-based position of the last '/': in "/data/Saves/Backup.d" that is
        // index 11, so 12. It gives -1 when there is none. folderOfChosenName keeps the text
        // before that separator and returns the whole text when there is no separator.
        QTest::newRow("folder and name") << "/data/Saves/Backup.d" << 12 << "/data/Saves";
        // A name at the root gives position 1 and an empty folder.
        QTest::newRow("root") << "/Backup.d" << 1 << "";
        QTest::newRow("no separator") << "Backup.d" << -1 << "Backup.d";
        QTest::newRow("empty") << "" << -1 << "";
        // A trailing separator is still the last one, so only the text before it, "/data", is kept
        // as the folder.
        QTest::newRow("trailing separator") << "/data/" << 6 << "/data";
    }
    void lastSeparator()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, folder);
        QCOMPARE(Backup::inStrRev(text, u'/'), position);
        QCOMPARE(Backup::folderOfChosenName(text, u'/'), folder);
    }

    void questionTexts()
    {
        // The backup question joins the folder directly to the table's title with no separator and
        // spells "Already Exists". The restore question below uses a folder ending in '/', the
        // file name, and "AlreadyExists" with no space.
        QCOMPARE(Backup::backupQuestion("/data/Saves", "", "History.cds"),
            QStringLiteral(
                "File: /data/SavesHistory File Already Exists. Do you want to Replace the File ?"));
        QCOMPARE(Backup::restoreQuestion("/w/DataFiles/", "", "Accounts.cds"),
            QStringLiteral("File: /w/DataFiles/Accounts.cds AlreadyExists. Do you want to Replace "
                           "the File ?"));
    }

    // Backing up into /data/Saves writes /data/SavesSummary.cds and so on
    // beside the folder, each holding the whole table of every account.
    void backupBesideTheChosenFolder()
    {
        // Relative paths such as "data/Saves" below resolve inside this work folder, which is why
        // they match dir.path() + "/data/Saves".
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        QDir().mkpath("data/Saves");
        // The chosen name's folder, dir/data/Saves, becomes WKFOLDER. The files then land in
        // dir/data as SavesSummary.cds and so on.
        const QString chosen = dir.path() + "/data/Saves/Backup.d";
        Session session;
        TLedgerwind1 *w = startAnswering(session, chosen);
        w->ClientDataSet1->setFilter(Tables::accountFilter("100")); // the view shows one account
        // Closing this table before the backup lets the test check that the backup leaves it in
        // the state it found it.
        w->ClientDataSet4->close();

        w->BackupFiles();
        QCOMPARE(w->WKFOLDER, dir.path() + "/data/Saves");
        for (const QString &file : Backup::coveredFiles())
            QVERIFY2(QFile::exists(dir.path() + "/data/Saves" + file), qPrintable(file));
        // The chosen folder itself stays empty, because every file is written beside it with the
        // folder name as a prefix.
        QVERIFY(QDir(dir.path() + "/data/Saves").isEmpty());
        // Two rows although the view was filtered to account 100: the backup copies whole tables,
        // not what the window shows.
        QCOMPARE(rowsIn(dir.path() + "/data/SavesSummary.cds"), 2);
        QCOMPARE(rowsIn(dir.path() + "/data/SavesAccounts.cds"), 2);
        QCOMPARE(w->Label10->text(), QStringLiteral(" Files Copied."));
        QVERIFY(!w->Label10->isHidden());
        QVERIFY(!w->ClientDataSet4->isActive()); // a closed table is left closed
        // The one-account filter still holds after the backup.
        QCOMPARE(w->ClientDataSet1->recordCount(), 1);
    }

    // A second backup asks once per existing file; No keeps that one file.
    void secondBackupAsksPerFile()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        const QString folder = dir.path() + "/Saves";
        Session session;
        // The questions answered No are the ones that mention "Purchases", so only the purchases
        // file may be kept.
        TLedgerwind1 *w = startAnswering(session, folder + "/x.d", { "Purchases" });
        w->BackupFiles();
        // The first backup into a fresh place finds no existing file and asks nothing.
        QCOMPARE(session.asked.filter("Already Exists").size(), 0);
        // Kept so that the check after the second backup can prove its purchases file was not
        // rewritten.
        const QByteArray purchasesBefore = readBytes(dir.path() + "/SavesPurchases.cds");

        // New rows in memory, then the second backup.
        w->SKIP_FLG = true; // no average-cost run after the purchase post
        // A purchase for account 200 and a summary row for account 200. Only the summary row can
        // reach the second backup, because purchases are answered No.
        w->ClientDataSet2->append();
        w->ClientDataSet2->setValue(FieldPos::PurAccountNo, "200");
        w->ClientDataSet2->post();
        w->ClientDataSet6->append();
        w->ClientDataSet6->setValue(FieldPos::SumAccountNo, "200");
        w->ClientDataSet6->post();
        w->ClientDataSet1->close();
        w->ClientDataSet6->close();
        w->OpenDataFile();
        // Clearing the recorded questions and the label limits the checks to the second backup.
        session.asked.clear();
        w->Label10->clear();
        w->BackupFiles();
        const QString prefix = "File: " + dir.path() + "/Saves";
        // One question per covered file, in the order Summary, Purchases, History, Accounts.
        QCOMPARE(session.asked.filter("Already Exists"),
            (QStringList {
                prefix + "Summary File Already Exists. Do you want to Replace the File ?",
                prefix + "Purchases File Already Exists. Do you want to Replace the File ?",
                prefix + "History File Already Exists. Do you want to Replace the File ?",
                prefix + "Accounts File Already Exists. Do you want to Replace the File ?" }));
        QCOMPARE(readBytes(dir.path() + "/SavesPurchases.cds"), purchasesBefore);
        // 2 seeded summary rows plus the 1 appended make 3, so the new row reached the backup.
        QCOMPARE(rowsIn(dir.path() + "/SavesSummary.cds"), 3);
        // The label still reports copying although one file was kept.
        QCOMPARE(w->Label10->text(), QStringLiteral(" Files Copied."));
    }

    void cancelledDialogsChangeNothing()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        // An empty path makes both file dialogs answer not accepted.
        TLedgerwind1 *w = startAnswering(session, QString());
        const QString before = w->WKFOLDER;
        w->Label10->setText("unchanged");
        w->BackupFiles();
        w->RestoreFiles();
        QCOMPARE(w->Label10->text(), QStringLiteral("unchanged"));
        // Neither cancelled operation touched the label or the chosen folder.
        QCOMPARE(w->WKFOLDER, before);
    }

    void radiosSetTheButtonAndChooseTheAction()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        session.start();
        QList<DialogRequest::Kind> dialogs;
        // Installed after start() so that only the two button clicks are recorded. Each dialog
        // gets a default-constructed answer.
        session.answer = [&](const DialogRequest &r) {
            dialogs << r.kind;
            return DialogAnswer {};
        };
        TLedgerwind1 *w = Ledgerwind1;
        // The starting caption is spelled "BackUp", while choosing the first radio later sets
        // "Backup"; the test pins both spellings.
        QCOMPARE(w->BackRestBtn->text(), QStringLiteral("BackUp"));
        w->RDBACKREST2->setChecked(true);
        QCOMPARE(w->BackRestBtn->text(), QStringLiteral("Restore"));
        w->BackRestBtnClick();
        w->RDBACKREST1->setChecked(true);
        QCOMPARE(w->BackRestBtn->text(), QStringLiteral("Backup"));
        w->BackRestBtnClick();
        // Restore asked for a file to open and Backup for a file to save, in click order.
        QCOMPARE(dialogs,
            (QList<DialogRequest::Kind> { DialogRequest::OpenFile, DialogRequest::SaveFile }));
    }

    // A backup folder holding only some of the files restores those and
    // leaves the other data files alone; the window reloads.
    void restorePartialSet()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        // The backup: summary with three holdings, history empty.
        writeTable("../SavesSummary.cds", Tables::summaryFields(),
            { holding("100", "A", "", 1.0, 1.0, 1.0, 0.0),
                holding("100", "B", "", 1.0, 1.0, 1.0, 0.0),
                holding("300", "C", "", 1.0, 1.0, 1.0, 0.0) });
        writeTable("../SavesHistory.cds", Tables::historyFields(), {});
        Session session;
        TLedgerwind1 *w = startAnswering(session, dir.path() + "/Saves/Restore.d");
        // Bytes of the two tables that have no backup file, used to check that they come through
        // untouched.
        const QByteArray purchases = fileBytes(Tables::PurchasesFile);
        const QByteArray accounts = fileBytes(Tables::AccountsFile);

        w->RestoreFiles();
        // Only the two files present in the backup are asked about, each named by ROOTPATH plus
        // its file name.
        QCOMPARE(session.asked.filter("AlreadyExists"),
            (QStringList { "File: " + w->ROOTPATH
                    + "Summary.cds AlreadyExists. Do you want to Replace the File ?",
                "File: " + w->ROOTPATH
                    + "History.cds AlreadyExists. Do you want to Replace the File ?" }));
        // The restored summary replaced the seeded two rows with the backup's three, and history
        // went from one row to none.
        QCOMPARE(readTable(Tables::SummaryFile).size(), 3);
        QCOMPARE(readTable(Tables::HistoryFile).size(), 0);
        QCOMPARE(fileBytes(Tables::PurchasesFile), purchases);
        QCOMPARE(fileBytes(Tables::AccountsFile), accounts);
        QCOMPARE(w->Label10->text(), QStringLiteral(" Files Restored."));
        // The views were reloaded from the restored files; the Quotes tab
        // shows the current account's holdings only.
        QCOMPARE(w->windowTitle(), QStringLiteral("Windledger - 100"));
        // The accounts table was reloaded and still holds both seeded accounts.
        QCOMPARE(w->ClientDataSet1->recordCount(), 2);
        QVERIFY(w->ClientDataSet6->isActive());
        // The Quotes view is filtered to account 100's holdings A and B. Clearing the filter shows
        // all three restored rows, including account 300's.
        w->ClientDataSet6->setFilter(QString());
        QCOMPARE(w->ClientDataSet6->recordCount(), 3);
        QCOMPARE(w->ClientDataSet3->recordCount(), 0);
    }

    // Restore through the real open dialog: the preset name in the folder
    // the backup was made into, which holds no file, finds the backup
    // beside it.
    void restoreThroughTheDialogInTheBackupFolder()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        const QString saves = dir.path() + "/backups/Saves";
        // The backup folder must exist because the real dialog is later pointed at it.
        QVERIFY(QDir().mkpath(saves));
        Session session;
        TLedgerwind1 *w = startAnswering(session, saves + "/Backup.d");
        w->BackupFiles();
        QVERIFY(QFile::exists(dir.path() + "/backups/SavesSummary.cds"));
        // The backup files sit in dir/backups, and Saves stays empty, so the real dialog finds no
        // file inside it.
        QVERIFY(QDir(saves).isEmpty());
        // Rewriting the backup's summary with a single "NEW" holding makes a successful restore
        // visible in the data file.
        writeTable("../backups/SavesSummary.cds", Tables::summaryFields(),
            { holding("100", "NEW", "", 1.0, 1.0, 1.0, 0.0) }); // tells the restored file apart

        QString picked;
        session.answer = [&](const DialogRequest &r) {
            // Questions are answered Yes without a dialog; only the open-file request shows the
            // real dialog.
            if (r.kind != DialogRequest::OpenFile)
                return DialogAnswer { true, {} };
            const DialogAnswer answer = showRealDialog(r);
            picked = answer.path;
            return answer;
        };
        FileDialogDriver driver(saves);
        w->RestoreFiles();
        // No message box appeared, so the dialog accepted the preset name although no such file
        // exists in Saves.
        QCOMPARE(driver.messages, QStringList());
        // The preset name is Restore.d inside the folder the driver moved to.
        QCOMPARE(picked, saves + "/Restore.d");
        QCOMPARE(holdingsIn(Tables::SummaryFile), QStringList { "NEW" });
        QCOMPARE(w->Label10->text(), QStringLiteral(" Files Restored."));
        QVERIFY(!w->Label10->isHidden());
    }

    // A folder without any backup file restores nothing and says where it
    // looked and for which names, instead of claiming success.
    void restoreFindingNoBackupSaysSo_data()
    {
        QTest::addColumn<QString>("chosen"); // below the work folder
        QTest::addColumn<QString>("lookedIn"); // below the work folder
        QTest::addColumn<QString>("namePrefix"); // of the names looked for
        // Picking dir/backups/SavesSummary.cds makes dir/backups the folder, so the restore looks
        // in its parent, dir, for "backups" + each file, e.g. dir/backupsSummary.cds.
        QTest::newRow("the backup file itself picked") << "/backups/SavesSummary.cds"
                                                       << ""
                                                       << "backups";
        // Here the folder is dir/backups/Other, so the names looked for are
        // dir/backups/OtherSummary.cds and the like, while the backup exists only as
        // dir/backups/SavesSummary.cds and its siblings.
        QTest::newRow("a folder with no backup beside it") << "/backups/Other/Restore.d"
                                                           << "/backups"
                                                           << "Other";
    }
    void restoreFindingNoBackupSaysSo()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, lookedIn);
        QFETCH(QString, namePrefix);
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        QVERIFY(QDir().mkpath("backups/Saves") && QDir().mkpath("backups/Other"));
        Session session;
        // This backup creates dir/backups/Saves* files, none of which either restore case picks
        // up.
        TLedgerwind1 *w = startAnswering(session, dir.path() + "/backups/Saves/Backup.d");
        w->BackupFiles();
        const QMap<QString, QByteArray> before = coveredFileBytes();
        // A label text the restore must not overwrite when it finds nothing.
        w->Label10->setText(QStringLiteral(" Files Copied."));
        session.asked.clear();

        // Replaces the handler, so the restore dialog now returns this row's chosen name.
        session.answer = answering(dir.path() + chosen);
        w->RestoreFiles();
        QCOMPARE(w->Label10->text(), QStringLiteral(" Files Copied."));
        for (const QString &file : Backup::coveredFiles())
            QCOMPARE(fileBytes(file), before[file]);
        // No replace question was asked, because no backup file was found.
        QCOMPARE(session.asked.filter("AlreadyExists"), QStringList());
        const QStringList told = session.asked.filter("nothing was restored");
        QCOMPARE(told.size(), 1);
        // The message names the folder searched, followed by " for", and below, the prefixed name
        // of each covered file.
        QVERIFY2(told[0].contains("folder " + dir.path() + lookedIn + " for"), qPrintable(told[0]));
        for (const QString &file : Backup::coveredFiles())
            QVERIFY2(told[0].contains(namePrefix + file), qPrintable(told[0]));
    }

    // A backup that kept every existing file copied nothing and says why.
    void backupCopyingNoFileSaysWhy()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        TLedgerwind1 *w = startAnswering(session, dir.path() + "/Saves/Backup.d");
        w->BackupFiles();
        w->Label10->clear();
        session.asked.clear();

        // Every backup question is answered No, so every existing file is kept.
        session.answer = answering(dir.path() + "/Saves/Backup.d", { "Already Exists" });
        w->BackupFiles();
        // All four files existed from the first backup, so each is asked about once.
        QCOMPARE(session.asked.filter("Already Exists").size(), 4);
        QVERIFY(w->Label10->text().isEmpty());
        const QStringList told = session.asked.filter("No file was copied");
        QCOMPARE(told.size(), 1);
        // The message names the folder that holds the backup files, dir, and each kept file as
        // "Saves" + its name.
        QVERIFY2(told[0].contains("folder " + dir.path()), qPrintable(told[0]));
        for (const QString &file : Backup::coveredFiles())
            QVERIFY2(told[0].contains("Saves" + file), qPrintable(told[0]));
    }

    void restoreAnsweredNoLeavesTheData()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        TLedgerwind1 *w = startAnswering(session, dir.path() + "/Saves/Backup.d");
        w->BackupFiles();
        // Closing the accounts table and reopening the data lets `before` capture the data files
        // as the window now holds them.
        w->ClientDataSet1->close(); // the data files as they stand now
        w->OpenDataFile();
        const QMap<QString, QByteArray> before = coveredFileBytes();
        // An empty summary backup, so a restore answered Yes would visibly change the summary
        // file.
        writeTable("../SavesSummary.cds", Tables::summaryFields(), {}); // a backup that differs

        session.answer = answering(dir.path() + "/Saves/Restore.d", { "AlreadyExists" });
        session.asked.clear();
        w->RestoreFiles();
        // Four questions, one per covered file, all answered No.
        QCOMPARE(session.asked.filter("AlreadyExists").size(), 4);
        for (const QString &file : Backup::coveredFiles())
            QCOMPARE(fileBytes(file), before[file]);
        // The label reads " Files Restored." although every file was kept.
        QCOMPARE(w->Label10->text(), QStringLiteral(" Files Restored."));
    }

    // A backup file that does not load, or holds another table's field
    // list, stops the restore before any data file is replaced, names the
    // file, and the window's tables stay open.
    void damagedBackupChangesNothing_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("heldTable"); // whose field list the file holds; empty: cut short
        QTest::addColumn<QString>("reason");
        // A truncated file fails to load, whether it is the first covered file or the last.
        QTest::newRow("first file truncated") << "Summary.cds"
                                              << ""
                                              << "truncated";
        QTest::newRow("last file truncated") << "Accounts.cds"
                                             << ""
                                             << "truncated";
        QTest::newRow("summary holding accounts") << "Summary.cds"
                                                  << "Accounts.cds"
                                                  << "does not hold the fields";
        // Options.cds is a table outside the backup set; its field list in the purchases backup
        // must be refused.
        QTest::newRow("purchases holding options") << "Purchases.cds"
                                                   << "Options.cds"
                                                   << "does not hold the fields";
        QTest::newRow("history holding summary") << "History.cds"
                                                 << "Summary.cds"
                                                 << "does not hold the fields";
        QTest::newRow("accounts holding purchases") << "Accounts.cds"
                                                    << "Purchases.cds"
                                                    << "does not hold the fields";
    }
    void damagedBackupChangesNothing()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, heldTable);
        QFETCH(QString, reason);
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        // A valid backup set of other content, then one file damaged.
        for (const QString &file : Backup::coveredFiles())
            QVERIFY(QFile::copy(dataDir() + file, dir.path() + "/Saves" + file));
        // Account 900 makes the backup's summary differ from the data file, so any replacement
        // would show.
        writeTable("../SavesSummary.cds", Tables::summaryFields(),
            { holding("900", "Z", "", 1.0, 1.0, 1.0, 0.0) });
        if (heldTable.isEmpty()) {
            QFile file(dir.path() + "/Saves" + damaged);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Cutting the file to half its length leaves a file that does not load.
            QVERIFY(file.resize(file.size() / 2));
        } else {
            const QMap<QString, QList<FieldDef>> fields { { "Summary.cds",
                                                              Tables::summaryFields() },
                { "Purchases.cds", Tables::purchaseFields() },
                { "Accounts.cds", Tables::accountFields() },
                { "Options.cds", Tables::optionsFields() } };
            // One row of another table's field list, filled in its first three fields only.
            writeTable("../Saves" + damaged, fields[heldTable], { { QVariant(), "100", "100" } });
        }
        Session session;
        TLedgerwind1 *w = startAnswering(session, dir.path() + "/Saves/Restore.d");
        // Taken after the window loaded, so the comparison covers only what the restore does.
        const QMap<QString, QByteArray> before = coveredFileBytes();
        w->Label10->clear();

        w->RestoreFiles();
        for (const QString &file : Backup::coveredFiles())
            QVERIFY2(fileBytes(file) == before[file], qPrintable(file));
        const QStringList stopped = session.asked.filter("Restore stopped");
        QCOMPARE(stopped.size(), 1);
        // The one stop message names the damaged backup file and the row's reason.
        QVERIFY2(stopped[0].contains("Saves" + damaged) && stopped[0].contains(reason),
            qPrintable(stopped[0]));
        QVERIFY(stopped[0].contains("No data file was changed"));
        QVERIFY(w->Label10->text().isEmpty());
        // The restore did not leave the window's first three tables closed.
        QVERIFY(w->ClientDataSet1->isActive() && w->ClientDataSet2->isActive()
            && w->ClientDataSet3->isActive());
    }

    // The helper on its own: a file that fails to write mid-way leaves the
    // files before it restored whole and the ones after it untouched.
    void restoreStopsWholeFileByFile()
    {
        TestSupport::ScopedWorkDir dir;
        // Three one-row sources; the targets are old1, a missing folder's old2, and old3.
        writeTable("a.cds", Tables::accountFields(), { account("1") });
        writeTable("b.cds", Tables::accountFields(), { account("2") });
        writeTable("c.cds", Tables::accountFields(), { account("3") });
        const QString d = dataDir();
        writeTable("old1.cds", Tables::accountFields(), {});
        writeTable("old3.cds", Tables::accountFields(), {});
        // Kept to prove the third target is not touched once the second has failed.
        const QByteArray old3 = fileBytes("old3.cds");
        QStringList closed;
        // Each entry lists the source, the target and the table. The callback receives the index
        // of each entry before its copy is attempted.
        const Backup::RestoreOutcome outcome = Backup::restoreAll(
            { { d + "a.cds", d + "old1.cds", Tables::AccountsFile },
                { d + "b.cds", d + "no-such-folder/old2.cds", Tables::AccountsFile },
                { d + "c.cds", d + "old3.cds", Tables::AccountsFile } },
            [&](int i) { closed << QString::number(i); });
        // Only a.cds replaced old1.cds, so one file counts as replaced.
        QCOMPARE(outcome.replaced, 1);
        QVERIFY2(outcome.error.contains("no-such-folder/old2.cds"), qPrintable(outcome.error));
        // The callback ran for entries 0 and 1; the failure at 1 stopped the run before entry 2.
        QCOMPARE(closed, (QStringList { "0", "1" }));
        // old1 now holds a.cds's single row in full.
        QCOMPARE(readTable("old1.cds").size(), 1);
        QCOMPARE(fileBytes("old3.cds"), old3);
    }
};

LEDGER_TEST_MAIN(BackupTest)
#include "backup_test.moc"
