/*
 * Carries out the rules of the header: a reload finds its row again by ID, and a failed write
 * falls back from reloading to closing without writing, so unwritten changes are never kept.
 */
#include "store/viewsync.h"

#include "platform/dataset/dataset.h"

namespace ViewSync {

void reload(DataSet &table)
{
    // Field 0 is the ID in every field list. It is read before loading replaces the rows, and an
    // inactive or empty table has no row to find again.
    const QVariant id = table.isActive() && table.recordCount() > 0 ? table.value(0) : QVariant();
    table.loadFromFile();
    if (id.isValid())
        table.locate(QStringLiteral("ID"), { id });
}

void dropUnsavedChanges(DataSet &table) noexcept
{
    if (!table.isModified())
        return;
    try {
        reload(table);
        return;
    } catch (const DataSetError &) {
    }
    closeWithoutWriting(table);
}

void closeWithoutWriting(DataSet &table) noexcept
{
    // Without a file name closing writes nothing.
    const QString path = table.fileName();
    table.setFileName(QString());
    try {
        table.close();
    } catch (const DataSetError &) {
    }
    table.setFileName(path);
}

void writeOrDrop(DataSet &table, const std::function<void()> &write)
{
    try {
        write();
    } catch (const DataSetError &) {
        dropUnsavedChanges(table);
        throw;
    }
}

} // namespace ViewSync
