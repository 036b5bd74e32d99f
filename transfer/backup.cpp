#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "transfer/backupfiles.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

// Backup and restore of the four data tables, from the Options page.

namespace {

bool askYes(const QString &text)
{
    return askUser({ DialogRequest::WarningYesNo, kProgramTitle, text }).accepted;
}

void tell(const QString &text)
{
    askUser({ DialogRequest::Message, kProgramTitle, text });
}

// The status label starts hidden (it shows a holding's figures once one is
// chosen): the outcome must be seen all the same.
void showStatus(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(true);
}

// The folder of the file the user picked in the dialog (the text before the
// last separator), or nothing when the dialog was cancelled.
std::optional<QString> chosenFolder(const DialogRequest &request)
{
    const DialogAnswer answer = askUser(request);
    if (!answer.accepted || answer.path.isEmpty())
        return std::nullopt;
    const int p = Ledgerwind1->InStrRev(answer.path, Ledgerwind1->FILE_DELIM2);
    return p > 0 ? answer.path.left(p - 1) : answer.path;
}

} // namespace

int TLedgerwind1::InStrRev(const QString &text, QChar character) const
{
    return Backup::inStrRev(text, character);
}

void TLedgerwind1::RDBACKREST1Change()
{
    if (RDBACKREST1->isChecked())
        BackRestBtn->setText(QStringLiteral("Backup"));
}

void TLedgerwind1::RDBACKREST2Change()
{
    if (RDBACKREST2->isChecked())
        BackRestBtn->setText(QStringLiteral("Restore"));
}

void TLedgerwind1::BackRestBtnClick()
{
    if (RDBACKREST1->isChecked())
        BackupFiles();
    if (RDBACKREST2->isChecked())
        RestoreFiles();
}

void TLedgerwind1::BackupFiles()
{
    DialogRequest request(DialogRequest::SaveFile, QStringLiteral("Backup"));
    request.fileName = QStringLiteral("Backup.d");
    const std::optional<QString> folder = chosenFolder(request);
    if (!folder)
        return;
    WKFOLDER = *folder;
    m_backRestFailed = false;
    BackupDatabase();
    if (!m_backRestFailed)
        showStatus(Label10, QStringLiteral(" Files Copied."));
}

void TLedgerwind1::BackupDatabase()
{
    const QStringList files = Backup::coveredFiles();
    DataSet *const tables[] = { ClientDataSet1, ClientDataSet2, ClientDataSet3, ClientDataSet4 };
    int copied = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString target = WKFOLDER + FILE_DELIM + files[i];
        if (QFile::exists(target)
            && !askYes(Backup::backupQuestion(WKFOLDER, FILE_DELIM, files[i])))
            continue;
        DataSet *table = tables[i];
        try {
            const bool wasOpen = table->isActive();
            if (!wasOpen) {
                if (table == ClientDataSet4)
                    OpenDataFile4();
                else
                    table->open();
            }
            // The whole table, every account, whatever the view shows.
            table->saveToFile(target);
            if (!wasOpen)
                table->close();
            ++copied;
        } catch (const DataSetError &e) {
            m_backRestFailed = true;
            tell(QStringLiteral("Backup stopped: %1").arg(e.message()));
            return;
        }
    }
    if (copied == 0) {
        m_backRestFailed = true;
        tell(Backup::nothingCopiedText(WKFOLDER, FILE_DELIM));
    }
}

void TLedgerwind1::RestoreFiles()
{
    DialogRequest request(DialogRequest::OpenFile, QStringLiteral("Restore"));
    request.filter = QStringLiteral("CDS Files (*.CDS *.cds)");
    request.fileName = QStringLiteral("Restore.d");
    // The backup lies beside the folder the user picks, which may hold no
    // file at all: the name only tells the folder.
    request.folderByName = true;
    const std::optional<QString> folder = chosenFolder(request);
    if (!folder)
        return;
    WKFOLDER = *folder;
    m_backRestFailed = false;
    RestoreDatabase();
    if (!m_backRestFailed)
        showStatus(Label10, QStringLiteral(" Files Restored."));
}

void TLedgerwind1::RestoreDatabase()
{
    const QStringList files = Backup::coveredFiles();
    const QList<QList<DataSet *>> tablesOf = { { ClientDataSet1, ClientDataSet6 },
        { ClientDataSet2 }, { ClientDataSet3 }, { ClientDataSet4 } };

    // The questions first, file by file; then every chosen backup must load
    // before any data file is replaced, so a damaged backup changes nothing.
    QList<Backup::RestoreItem> items;
    QList<int> fileOfItem;
    int found = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString backup = WKFOLDER + FILE_DELIM + files[i];
        if (!QFile::exists(backup))
            continue;
        ++found;
        const QString dataFile = ROOTPATH + FILE_DELIM + files[i];
        if (QFile::exists(dataFile)
            && !askYes(Backup::restoreQuestion(ROOTPATH, FILE_DELIM, files[i])))
            continue;
        items.append({ backup, dataFile, files[i] });
        fileOfItem.append(i);
    }

    ClientDataSet10->close();
    const Backup::RestoreOutcome outcome = Backup::restoreAll(items, [&](int item) {
        // Closing writes pending changes to the data file, which is then replaced.
        for (DataSet *table : tablesOf[fileOfItem[item]])
            table->close();
    });

    QString reopenError;
    try {
        OpenFiles();
        // As at start-up: the Quotes tab shows the current account's
        // holdings only, under its caption.
        ClientDataSet1->setFilter(Tables::accountFilter(CURRENT_ACCOUNT));
        setWindowTitle(QStringLiteral("Windledger - ") + CURRENT_ACCOUNT);
    } catch (const DataSetError &e) {
        reopenError = e.message();
    } catch (const std::exception &e) {
        reopenError = QString::fromLocal8Bit(e.what());
    }

    if (found == 0) {
        m_backRestFailed = true;
        tell(Backup::noBackupFoundText(WKFOLDER, FILE_DELIM));
    }
    if (!outcome.error.isEmpty()) {
        m_backRestFailed = true;
        tell(outcome.replaced == 0
                ? QStringLiteral("Restore stopped: %1\nNo data file was changed.")
                      .arg(outcome.error)
                : QStringLiteral(
                    "Restore stopped: %1\nThe %2 file(s) restored before it are complete; the "
                    "others are unchanged.")
                      .arg(outcome.error)
                      .arg(outcome.replaced));
    }
    if (!reopenError.isEmpty()) {
        m_backRestFailed = true;
        tell(QStringLiteral("The tables could not be opened again: %1").arg(reopenError));
    }
}
