/*
 * Wraps QLockFile for the data folder. The constructor points it at the lock file in that folder,
 * acquire() tries to take it and records why it failed, and holder() reads the owner from the lock
 * file.
 */
#include "store/folderlock.h"

#include <QDir>
#include <QSysInfo>

DataFolderLock::DataFolderLock(const QString &folder)
    : m_lock(QDir(folder).filePath(fileName))
{
    // A running copy holds its lock however long it runs; only a lock whose
    // process has gone is stale.
    m_lock.setStaleLockTime(std::chrono::milliseconds::zero());
}

bool DataFolderLock::acquire(std::chrono::milliseconds wait)
{
    if (m_lock.tryLock(wait))
        return true;
    // Only LockFailedError means another process holds the lock; any other error leaves the lock
    // untaken for a local reason.
    m_heldByAnother = m_lock.error() == QLockFile::LockFailedError;
    if (m_lock.error() == QLockFile::PermissionError)
        m_problem = QStringLiteral("permission denied");
    else if (!m_heldByAnother)
        m_problem = QStringLiteral("the lock file could not be made");
    return false;
}

QString DataFolderLock::holder() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application))
        return QStringLiteral("a process that could not be told");
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return QStringLiteral("process %1 on %2").arg(pid).arg(host);
    return QStringLiteral("process %1").arg(pid);
}
