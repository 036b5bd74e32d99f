// Opening the six tables into the main window's table components.

#include "platform/dataset/dataset.h"
#include "store/folderlock.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace FieldPos;

namespace {

enum class Reading { Now, InBackground };

// Sets the file name; a table that is not open is loaded from its file, or
// made empty (in memory) when the file does not exist yet. An open table keeps
// its rows.
void openOrCreate(DataSet *table, const QString &path, const QList<FieldDef> &fields,
    Reading reading = Reading::Now)
{
    table->setFileName(path);
    if (table->isActive())
        return;
    if (!QFile::exists(path)) {
        table->setFieldDefs(fields);
        table->createDataSet();
    } else if (reading == Reading::InBackground) {
        table->openInBackground();
    } else {
        table->open();
    }
}

} // namespace

QString TLedgerwind1::PrepareDataFolder()
{
    const QString folderName = QDir::toNativeSeparators(ROOTPATH);
    const auto cannotCreate = [&folderName](const QString &reason) {
        return QStringLiteral(
            "Windledger cannot start: the data folder %1 could not be created.\n\n%2\n\n"
            "The program will now close.")
            .arg(folderName, reason);
    };
    if (::mkdir(QFile::encodeName(ROOTPATH).constData(), 0777) != 0 && errno != EEXIST)
        return cannotCreate(QString::fromLocal8Bit(std::strerror(errno)));
    if (!QFileInfo(ROOTPATH).isDir())
        return cannotCreate(QStringLiteral("a file of that name is in the way"));
    // Before any file in it is touched: another copy may be writing them.
    auto lock = std::make_unique<DataFolderLock>(ROOTPATH);
    if (!lock->acquire(DataFolderLock::startWait)) {
        if (lock->heldByAnother())
            return QStringLiteral(
                "Windledger cannot start: the data folder %1 is in use by another running copy "
                "of Windledger (%2).\n\nUse that copy, or quit it and start again. "
                "This copy will now close; it has changed no file.")
                .arg(folderName, lock->holder());
        return QStringLiteral(
            "Windledger cannot start: the data folder %1 could not be locked for this copy "
            "(%2: %3).\n\nThe program will now close.")
            .arg(folderName, DataFolderLock::fileName, lock->problem());
    }
    m_folderLock = std::move(lock);
    const QDir folder(ROOTPATH);
    for (const QString &name :
        Tables::leftoverTemporaries(folder.entryList(QDir::Files | QDir::Hidden)))
        QFile::remove(folder.filePath(name));
    return {};
}

void TLedgerwind1::CloseTablesAtExit()
{
    QStringList failures;
    QStringList unwritten; // files a write failed on: no other table writes them now
    // Last component first, as they were made.
    for (DataSet *table : { ClientDataSet10, ClientDataSet7, ClientDataSet6, ClientDataSet5,
             ClientDataSet4, ClientDataSet3, ClientDataSet2, ClientDataSet1 }) {
        if (!table)
            continue;
        if (unwritten.contains(table->fileName())) {
            ViewSync::closeWithoutWriting(*table);
            continue;
        }
        try {
            table->close();
        } catch (const DataSetError &e) {
            unwritten << table->fileName();
            failures << e.message();
            // One attempt: the message below must still be true when the
            // program has ended, so nothing tries again later.
            ViewSync::closeWithoutWriting(*table);
        }
    }
    if (!failures.isEmpty())
        askUser({ DialogRequest::Message, kProgramTitle,
            QStringLiteral("Windledger could not save your latest changes before closing:\n\n%1\n\n"
                           "The files named keep their earlier contents.")
                .arg(failures.join(QLatin1Char('\n'))) });
}

void TLedgerwind1::OpenDataFile()
{
    const QString path = ROOTPATH + FILE_DELIM + Tables::SummaryFile;
    ClientDataSet1->setFileName(path);
    ClientDataSet6->setFileName(path);
    if (!QFile::exists(path)) {
        if (!ClientDataSet1->isActive()) {
            ClientDataSet1->setFieldDefs(Tables::summaryFields());
            ClientDataSet1->createDataSet();
        }
        ClientDataSet1->saveToFile(path);
    }
    if (!ClientDataSet1->isActive())
        ClientDataSet1->open();
    ClientDataSet1->setIndexFieldNames(Tables::HoldingIndex);
    ClientDataSet6->setIndexFieldNames(Tables::HoldingIndex);
    if (!ClientDataSet6->isActive())
        ClientDataSet6->open();
    if (ClientDataSet1->recordCount() > 0) {
        StringGrid4Click();
        StringGrid5Click();
        SetGrid1();
    } else {
        SetOffButns();
    }
}

void TLedgerwind1::OpenDataFile2()
{
    openOrCreate(
        ClientDataSet2, ROOTPATH + FILE_DELIM + Tables::PurchasesFile, Tables::purchaseFields());
    ClientDataSet2->setIndexFieldNames(QStringLiteral("AccountNo;Symbol;TransactionDate"));
}

void TLedgerwind1::OpenDataFile3(bool readInBackground)
{
    // The index first, so that the rows are put in its order as they load.
    ClientDataSet3->setIndexFieldNames(Tables::HoldingIndex);
    openOrCreate(ClientDataSet3, ROOTPATH + FILE_DELIM + Tables::HistoryFile,
        Tables::historyFields(), readInBackground ? Reading::InBackground : Reading::Now);
}

void TLedgerwind1::OpenDataFile4()
{
    openOrCreate(
        ClientDataSet4, ROOTPATH + FILE_DELIM + Tables::AccountsFile, Tables::accountFields());
    ClientDataSet4->setIndexFieldNames(QStringLiteral("AccountNo"));
}

void TLedgerwind1::OpenDataFile5()
{
    const QString path = ROOTPATH + FILE_DELIM + Tables::OptionsFile;
    openOrCreate(ClientDataSet5, path, Tables::optionsFields());
    if (Tables::isEarlierOptionsLayout(ClientDataSet5->recordSize())) {
        // An options file of the earlier layout: its options are dropped and
        // the program starts as on a first run.
        ClientDataSet5->close();
        if (QFile::exists(path))
            QFile::remove(path);
        ClientDataSet5->setFieldDefs(Tables::optionsFields());
        ClientDataSet5->createDataSet();
    }
    if (ClientDataSet5->recordCount() == 0) {
        // Stays in insert mode until the options are saved or the window
        // closes; the theme of book 3 shows meanwhile.
        ClientDataSet5->append();
        ApplyStyleBook(3);
    } else {
        ClientDataSet5->first();
        GetOptions();
        ClientDataSet5->edit();
    }
}

void TLedgerwind1::OpenDataFile7()
{
    openOrCreate(
        ClientDataSet7, ROOTPATH + FILE_DELIM + Tables::SrchCodesFile, Tables::srchCodesFields());
    if (ClientDataSet7->recordCount() == 0) {
        ClientDataSet7->append();
        ClientDataSet7->setValue(SrcSrchStckFr, SRCHSTCK1);
        ClientDataSet7->setValue(SrcSrchStckTo, SRCHSTCK2);
        ClientDataSet7->setValue(SrcSrchMutFdFr, SRCHMUTFD1);
        ClientDataSet7->setValue(SrcSrchMutFdTo, SRCHMUTFD2);
        ClientDataSet7->setValue(SrcLastUpdated, QDateTime::currentDateTime());
        ClientDataSet7->post();
        ClientDataSet7->saveToFile();
    } else {
        ClientDataSet7->first();
        // An empty stored marker cannot bound a price: the built-in one stays.
        auto load = [this](int field, QString &marker) {
            const QString stored = ClientDataSet7->text(field);
            if (!stored.isEmpty())
                marker = stored;
        };
        load(SrcSrchStckFr, SRCHSTCK1);
        load(SrcSrchStckTo, SRCHSTCK2);
        load(SrcSrchMutFdFr, SRCHMUTFD1);
        load(SrcSrchMutFdTo, SRCHMUTFD2);
    }
    ChkNewCodes();
    ClientDataSet7->close();
}

bool TLedgerwind1::ChkNewCodes()
{
    // Newer markers are not offered anywhere: nothing is requested.
    return false;
}

void TLedgerwind1::SetSummaryFilter()
{
    try {
        ClientDataSet6->setFilter(
            CheckBox5->isChecked() ? QString() : Tables::accountFilter(CURRENT_ACCOUNT));
    } catch (...) {
        // The all-accounts view keeps its previous filter.
    }
}
