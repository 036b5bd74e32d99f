#include "platform/file/atomicfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the rename itself durable. Best effort: the new file is already in
// place, and a folder that cannot be synced changes nothing about its data.
void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(const QString &path)
    : m_file(path)
{
}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::open()
{
    m_error.clear();
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file.errorString());
    return true;
}

bool AtomicFile::write(const char *data, qint64 size)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("the file is not open"));
    // A short write carries no reason; the next attempt on the rest fails
    // with the one the system gives (e.g. no space left).
    while (size > 0) {
        errno = 0;
        const qint64 n = m_file.write(data, size);
        if (n <= 0) {
            const int why = errno;
            if (m_file.error() != QFileDevice::NoError)
                return fail(m_file.errorString());
            return fail(why ? systemReason(why) : QStringLiteral("nothing more could be written"));
        }
        data += n;
        size -= n;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (!m_error.isEmpty()) {
        m_file.cancelWriting();
        return false;
    }
    if (!m_file.isOpen())
        return fail(QStringLiteral("the file is not open"));
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    // Some file systems report a full disk only when the data reaches it.
    if (::fsync(m_file.handle()) != 0)
        return fail(systemReason(errno));
    if (!m_file.commit())
        return fail(m_file.errorString());
    syncFolderOf(m_file.fileName());
    return true;
}

void AtomicFile::cancel()
{
    if (!m_file.isOpen())
        return;
    // A commit after cancelWriting() removes the temporary at once, which
    // gives the space back on a full disk.
    m_file.cancelWriting();
    m_file.commit();
}

QString AtomicFile::fileName() const
{
    return m_file.fileName();
}

bool AtomicFile::isTemporaryOf(const QString &name, const QString &target)
{
    // QSaveFile names its temporary "<target>.XXXXXX", six letters or digits.
    constexpr int suffix = 6;
    if (name.size() != target.size() + 1 + suffix || !name.startsWith(target + QLatin1Char('.')))
        return false;
    for (qsizetype i = target.size() + 1; i < name.size(); ++i)
        if (!name.at(i).isLetterOrNumber() || name.at(i).unicode() > 127)
            return false;
    return true;
}

bool AtomicFile::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason.isEmpty() ? QStringLiteral("the file could not be written") : reason;
    cancel();
    return false;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    AtomicFile file(path);
    if (file.open() && file.write(data) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
