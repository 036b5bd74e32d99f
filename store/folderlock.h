#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>

// One running copy per data folder: a lock file beside the tables, held for
// the whole run. Two copies on one folder would each write their own rows
// over the other's. A copy that crashed leaves its lock file behind; the
// next start takes it over, as its process is gone.
class DataFolderLock
{
public:
    static inline const QString fileName = QStringLiteral("Ledgerwind.lock");

    // How long a start waits for a copy that is just ending (see acquire()).
    static inline std::chrono::milliseconds startWait = std::chrono::seconds(3);

    explicit DataFolderLock(const QString &folder);

    // Takes the lock. A copy that is just ending is waited for, up to
    // `wait`: the restart after a transfer starts the next copy before the
    // last one has closed its tables.
    bool acquire(std::chrono::milliseconds wait);
    // After a failed acquire(): true when another running copy holds the
    // lock (holder() says which), false when the lock file could not be made.
    bool heldByAnother() const { return m_heldByAnother; }
    // "process 1234" of the copy holding the lock, with its host when that
    // is another machine.
    QString holder() const;
    // The system's reason when the lock file could not be made.
    QString problem() const { return m_problem; }

private:
    QLockFile m_lock;
    bool m_heldByAnother = false;
    QString m_problem;
};
