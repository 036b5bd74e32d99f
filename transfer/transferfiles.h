#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class DataSet;
struct FieldDef;

// What copies of the program agree on when they find each other and hand
// their data files over, without any window: the texts that identify a copy,
// the stream descriptions, and the staged files a receiver keeps until its
// user agrees to swap them in.
namespace Transfer {

inline const QString ManagerText = QStringLiteral("TethMangr1");
inline const QString ProfilePrefix = QStringLiteral("Voriverizod3");

// "Voriverizod3:" and the number, without leading zeros.
QString profileText(int number);
// A number from 0 to 149 for this run's profile text.
int randomProfileNumber();
// A listed device: its first 12 characters are the profile prefix, letter
// case counting; a shorter text never matches.
bool isProgramProfile(const QString &profileText);

// The four data files that travel, in the order they are sent.
QStringList transferredFiles();
// "File" + file name + "2".
QString streamDescription(const QString &fileName);
// The staged file name ("Summary.cds2" ...) for a received description, or
// empty when the description is not exactly one of the four: nothing else
// ever names a file in the data folder.
QString stagedFileName(const QString &description);
// The data file a staged file replaces.
QString dataFileOfStaged(const QString &stagedName);

// The field list a data file must have (by name and type, in order).
QList<FieldDef> expectedFields(const QString &fileName);
// Empty when the file loads as a table with the field list of fileName;
// otherwise the reason.
QString checkStagedTable(const QString &path, const QString &fileName);
// The same check for a table already loaded from path.
QString checkTableFields(const DataSet &table, const QString &path, const QString &fileName);

// A staged file left in place, its data file untouched, and why.
struct Refusal
{
    QString stagedFile;
    QString reason;
};

struct SwapOutcome
{
    QStringList replaced; // data files now holding the received data
    QList<Refusal> refused;
};

// What the user is told about the staged files that were not taken: one line
// each, naming the file, the reason and the data file that stays as it was.
QString refusalMessage(const QList<Refusal> &refused);

// For each of the four data files in order: when its staged file exists and
// is a valid table of that file's layout, it takes the data file's place
// (one atomic rename, so the folder never lacks the file); an invalid staged
// file stays where it is and its data file is untouched; without a staged
// file the data file stays as it is. Other files are never touched.
SwapOutcome swapInStagedFiles(const QString &rootPath);

} // namespace Transfer
