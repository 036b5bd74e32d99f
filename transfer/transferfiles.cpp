/*
 * The agreements between copies of the program: a profile text of prefix, colon and number, the
 * four transferred files, and how a stream description maps to a staged file in the data folder. A
 * description is "File" plus the staged name, and the staged name is the data file name plus "2".
 * As a result, stagedFileName and dataFileOfStaged can only ever yield one of four names. Before a
 * staged file replaces its data file, swapInStagedFiles loads it and compares its fields with
 * expectedFields; checkTableFields is shared with the backup restore.
 */
#include "transfer/transferfiles.h"

#include "platform/dataset/dataset.h"
#include "store/tables.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace Transfer {

QString profileText(int number)
{
    // For 7 this gives the prefix followed by ":7".
    return ProfilePrefix + QLatin1Char(':') + QString::number(number);
}

int randomProfileNumber()
{
    return int(QRandomGenerator::global()->bounded(150));
}

bool isProgramProfile(const QString &profileText)
{
    return profileText.size() >= ProfilePrefix.size()
        && QStringView(profileText).left(ProfilePrefix.size()) == ProfilePrefix;
}

QStringList transferredFiles()
{
    return { Tables::SummaryFile, Tables::PurchasesFile, Tables::HistoryFile,
        Tables::AccountsFile };
}

QString streamDescription(const QString &fileName)
{
    // For a file x.cds the description is "Filex.cds2", which is "File" in front of the staged
    // name.
    return QStringLiteral("File") + fileName + QLatin1Char('2');
}

QString stagedFileName(const QString &description)
{
    // The description must equal one of the four exactly; a longer, shorter or path-like one
    // matches none and gives an empty name.
    for (const QString &file : transferredFiles())
        if (description == streamDescription(file))
            return file + QLatin1Char('2');
    return {};
}

QString dataFileOfStaged(const QString &stagedName)
{
    for (const QString &file : transferredFiles())
        if (stagedName == file + QLatin1Char('2'))
            return file;
    return {};
}

namespace {

    QString notTransferred(const QString &fileName)
    {
        return QStringLiteral("%1 is not a transferred data file").arg(fileName);
    }

} // namespace

QList<FieldDef> expectedFields(const QString &fileName)
{
    if (fileName == Tables::SummaryFile)
        return Tables::summaryFields();
    if (fileName == Tables::PurchasesFile)
        return Tables::purchaseFields();
    if (fileName == Tables::HistoryFile)
        return Tables::historyFields();
    if (fileName == Tables::AccountsFile)
        return Tables::accountFields();
    // An empty list marks a name outside the four, and both checks treat it as not transferred.
    return {};
}

QString checkStagedTable(const QString &path, const QString &fileName)
{
    // The name is checked before anything is loaded, so an unknown name never reads any data.
    if (expectedFields(fileName).isEmpty())
        return notTransferred(fileName);
    DataSet table; // no file name of its own: closing it never writes
    try {
        table.loadFromFile(path);
    } catch (const DataSetError &e) {
        return e.message();
    }
    return checkTableFields(table, path, fileName);
}

QString checkTableFields(const DataSet &table, const QString &path, const QString &fileName)
{
    const QList<FieldDef> expected = expectedFields(fileName);
    if (expected.isEmpty())
        return notTransferred(fileName);
    // Fields are addressed by position everywhere, so a table of another
    // layout would be read wrongly: names and types must match in order.
    const QList<FieldDef> &stored = table.fieldDefs();
    // Different counts fail at once; otherwise the loop stops at the first field whose name or
    // type differs, for example six fields against six with a different type in the third.
    bool same = stored.size() == expected.size();
    for (qsizetype i = 0; same && i < stored.size(); ++i)
        same = stored[i].name == expected[i].name && stored[i].type == expected[i].type;
    if (!same)
        return QStringLiteral("%1 does not hold the fields of %2").arg(path, fileName);
    return {};
}

SwapOutcome swapInStagedFiles(const QString &rootPath)
{
    SwapOutcome outcome;
    for (const QString &file : transferredFiles()) {
        // rootPath is joined without a separator, so it must end with one, as the caller's
        // ROOTPATH + FILE_DELIM does.
        const QString staged = rootPath + file + QLatin1Char('2');
        if (!QFileInfo::exists(staged))
            continue;
        const QString invalid = checkStagedTable(staged, file);
        if (!invalid.isEmpty()) {
            // The refusal names the staged file, which refusalMessage maps back to its data file.
            outcome.refused.append({ file + QLatin1Char('2'), invalid });
            continue;
        }
        // rename() replaces the old data file in one step.
        std::error_code error;
        // The error_code form reports a failure instead of throwing, so one failed rename does not
        // stop the files after it.
        std::filesystem::rename(QFile::encodeName(staged).toStdString(),
            QFile::encodeName(rootPath + file).toStdString(), error);
        if (error)
            outcome.refused.append(
                { file + QLatin1Char('2'), QString::fromStdString(error.message()) });
        else
            outcome.replaced << file;
    }
    return outcome;
}

QString refusalMessage(const QList<Refusal> &refused)
{
    QStringList lines;
    for (const Refusal &r : refused)
        lines << QStringLiteral(
            "The received file %1 was not taken: %2\n%3 keeps its earlier contents.")
                     .arg(r.stagedFile, r.reason, dataFileOfStaged(r.stagedFile));
    // Entries are separated by a blank line; an empty list gives an empty text.
    return lines.join(QStringLiteral("\n\n"));
}

} // namespace Transfer
