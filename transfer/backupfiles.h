#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Backup and restore of the four data tables without any window: the file
// names, the question texts and the all-or-nothing copy of backup files over
// the data files.
namespace Backup {

// The covered data files, in the order they are backed up and restored.
QStringList coveredFiles();

// 1-based position of the last occurrence of character in text; -1 when it
// does not occur (also for an empty text).
int inStrRev(const QString &text, QChar character);

// The folder of a chosen file name: everything before its last separator, or
// the whole name when it has none.
QString folderOfChosenName(const QString &chosenName, QChar separator);

// "File: " + folder + delim + "Summary File Already Exists. Do you want to Replace the File ?"
QString backupQuestion(const QString &folder, const QString &fileDelim, const QString &fileName);
// "File: " + rootPath + delim + fileName + " AlreadyExists. Do you want to Replace the File ?"
QString restoreQuestion(const QString &rootPath, const QString &fileDelim, const QString &fileName);

// Said instead of " Files Restored." when the chosen folder has none of the
// backup files: the folder looked in and the names looked for.
QString noBackupFoundText(const QString &folder, const QString &fileDelim);
// Said instead of " Files Copied." when the user kept every existing backup file.
QString nothingCopiedText(const QString &folder, const QString &fileDelim);

struct RestoreItem
{
    QString backupPath;
    QString dataPath;
    QString table; // the covered file it restores ("Summary.cds" ...): its field list is required
};

struct RestoreOutcome
{
    int replaced = 0; // data files written, from the first item on
    QString error; // empty when every item was restored
};

// Loads every backup file first; a file that does not load, or holds another
// table's field list, stops the restore before any data file is touched. Then, item by item,
// beforeReplace(i) runs (it closes the tables of that file, which may write them) and the loaded
// table is written over the data file atomically. A failure there leaves the
// files already restored whole and the rest untouched.
RestoreOutcome restoreAll(
    const QList<RestoreItem> &items, const std::function<void(int)> &beforeReplace);

} // namespace Backup
