/*
 * The window-free half of backup and restore: the four covered file names, the question and notice
 * texts built from them, and a restore in two phases. The window code matches its tables to
 * coveredFiles() by index, so that list's order is shared by both sides. restoreAll loads and
 * checks every backup in memory first. Only then does it write them over the data files one by
 * one, calling back before each write so the caller can close that file's tables.
 */
#include "transfer/backupfiles.h"

#include "platform/dataset/dataset.h"
#include "transfer/transferfiles.h"

#include <QFileInfo>

#include <memory>
#include <vector>

namespace Backup {

QStringList coveredFiles()
{
    // Index i here is index i of the window's table lists for backup and restore: reordering it
    // would pair files with the wrong tables.
    return { QStringLiteral("Summary.cds"), QStringLiteral("Purchases.cds"),
        QStringLiteral("History.cds"), QStringLiteral("Accounts.cds") };
}

int inStrRev(const QString &text, QChar character)
{
    // Scans from the end, so the first match is the last occurrence, and adds 1 to make it
    // 1-based: "a/b/c" with '/' gives 4.
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text.at(i) == character)
            return int(i) + 1;
    return -1;
}

QString folderOfChosenName(const QString &chosenName, QChar separator)
{
    const int p = inStrRev(chosenName, separator);
    // With the separator at 1-based position p, left(p - 1) keeps what lies before it: "a/b/c"
    // gives p = 4 and "a/b"; -1 keeps the whole name.
    return p > 0 ? chosenName.left(p - 1) : chosenName;
}

QString backupQuestion(const QString &folder, const QString &fileDelim, const QString &fileName)
{
    QString table = fileName;
    // Every covered name ends in the four characters ".cds", so the question names the table
    // rather than the file.
    table.chop(4); // "Summary.cds" → "Summary"
    return QStringLiteral("File: ") + folder + fileDelim + table
        + QStringLiteral(" File Already Exists. Do you want to Replace the File ?");
}

QString restoreQuestion(const QString &rootPath, const QString &fileDelim, const QString &fileName)
{
    return QStringLiteral("File: ") + rootPath + fileDelim + fileName
        + QStringLiteral(" AlreadyExists. Do you want to Replace the File ?");
}

namespace {

    // The backup files of a chosen folder as the user finds them: the folder
    // they lie in (a backup lies beside the chosen folder, named after it) and
    // their names, "a, b, c and d".
    struct BackupFileNames
    {
        QString folder;
        QString names;
    };

    BackupFileNames backupFileNames(const QString &folder, const QString &fileDelim)
    {
        BackupFileNames out;
        QStringList names;
        for (const QString &file : coveredFiles()) {
            const QFileInfo info(folder + fileDelim + file);
            // All covered files share one folder, so each pass sets the same absolute path.
            out.folder = info.absolutePath();
            names << info.fileName();
        }
        // With the four covered names this gives "A, B, C and D": commas between the first three,
        // "and" before the last.
        const QString last = names.takeLast();
        out.names = names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
        return out;
    }

} // namespace

QString noBackupFoundText(const QString &folder, const QString &fileDelim)
{
    const BackupFileNames files = backupFileNames(folder, fileDelim);
    return QStringLiteral(
        "No backup files were found, so nothing was restored.\n"
        "Looked in the folder %1 for %2.\n"
        "A backup made into a folder lies beside it: choose a name inside the folder "
        "you backed up into.")
        .arg(files.folder, files.names);
}

QString nothingCopiedText(const QString &folder, const QString &fileDelim)
{
    const BackupFileNames files = backupFileNames(folder, fileDelim);
    return QStringLiteral(
        "No file was copied: you kept each existing backup file (%1 in the folder %2).")
        .arg(files.names, files.folder);
}

RestoreOutcome restoreAll(
    const QList<RestoreItem> &items, const std::function<void(int)> &beforeReplace)
{
    RestoreOutcome outcome;
    std::vector<std::unique_ptr<DataSet>> loaded;
    // Phase one: on the first backup that fails to load or check, the outcome returns with
    // replaced still 0.
    for (const RestoreItem &item : items) {
        auto table = std::make_unique<DataSet>();
        try {
            table->loadFromFile(item.backupPath);
        } catch (const DataSetError &e) {
            outcome.error = e.message();
            return outcome;
        }
        // The same check a received file passes: any other layout would be
        // read field by field as the wrong data.
        outcome.error = Transfer::checkTableFields(*table, item.backupPath, item.table);
        if (!outcome.error.isEmpty())
            return outcome;
        loaded.push_back(std::move(table));
    }
    // loaded[i] belongs to items[i], since phase one appended exactly one table per item, in
    // order.
    for (int i = 0; i < items.size(); ++i) {
        try {
            // An empty callback is allowed and simply skipped.
            if (beforeReplace)
                beforeReplace(i);
            loaded[size_t(i)]->saveToFile(items[i].dataPath);
        } catch (const DataSetError &e) {
            outcome.error = e.message();
            return outcome;
        }
        ++outcome.replaced;
    }
    return outcome;
}

} // namespace Backup
