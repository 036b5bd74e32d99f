#include "transfer/backupfiles.h"

#include "platform/dataset/dataset.h"
#include "transfer/transferfiles.h"

#include <memory>
#include <vector>

namespace Backup {

QStringList coveredFiles()
{
    return {QStringLiteral("Summary.cds"), QStringLiteral("Purchases.cds"), QStringLiteral("History.cds"),
            QStringLiteral("Accounts.cds")};
}

int inStrRev(const QString &text, QChar character)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text.at(i) == character)
            return int(i) + 1;
    return -1;
}

QString folderOfChosenName(const QString &chosenName, QChar separator)
{
    const int p = inStrRev(chosenName, separator);
    return p > 0 ? chosenName.left(p - 1) : chosenName;
}

QString backupQuestion(const QString &folder, const QString &fileDelim, const QString &fileName)
{
    QString table = fileName;
    table.chop(4); // "Summary.cds" → "Summary"
    return QStringLiteral("File: ") + folder + fileDelim + table
           + QStringLiteral(" File Already Exists. Do you want to Replace the File ?");
}

QString restoreQuestion(const QString &rootPath, const QString &fileDelim, const QString &fileName)
{
    return QStringLiteral("File: ") + rootPath + fileDelim + fileName
           + QStringLiteral(" AlreadyExists. Do you want to Replace the File ?");
}

RestoreOutcome restoreAll(const QList<RestoreItem> &items, const std::function<void(int)> &beforeReplace)
{
    RestoreOutcome outcome;
    std::vector<std::unique_ptr<DataSet>> loaded;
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
    for (int i = 0; i < items.size(); ++i) {
        try {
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
