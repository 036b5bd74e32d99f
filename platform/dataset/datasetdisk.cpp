// The table's own file: read whole with its append blocks, written whole, or
// brought up to date by appending a block of the changes.

#include "platform/dataset/datasetimpl.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>
#include <unordered_map>

using namespace DataSetInternal;

namespace {

// Applies an append block: rows replace the row with the same auto-increment
// value or are added at the end; deleted values remove their rows.
class BlockApplier
{
public:
    explicit BlockApplier(Store &store)
        : m_store(store)
    {
        for (size_t r = 0; r < store.rows; ++r)
            m_maxBaseId = std::max(m_maxBaseId, store.cols[size_t(store.autoIncField)].i32[r]);
    }
    void apply(const Store &rows, const std::vector<int32_t> &deleted)
    {
        const size_t id = size_t(m_store.autoIncField);
        for (size_t r = 0; r < rows.rows; ++r) {
            size_t row = findRow(rows.cols[id].i32[r]);
            if (row == npos) {
                row = m_store.addRow();
                m_added.emplace(rows.cols[id].i32[r], row);
            }
            for (size_t f = 0; f < m_store.cols.size(); ++f)
                copyCell(m_store.cols[f], row, rows.cols[f], r);
        }
        for (int32_t value : deleted)
            if (const size_t row = findRow(value); row != npos)
                m_store.killRow(row);
        m_store.nextId = std::max(m_store.nextId, rows.nextId);
    }

private:
    static constexpr size_t npos = size_t(-1);
    size_t findRow(int32_t value)
    {
        size_t row = npos;
        if (const auto it = m_added.find(value); it != m_added.end())
            row = it->second;
        else if (value <= m_maxBaseId) { // rows the blocks only add never need the look-up
            if (m_byId.empty())
                for (size_t r = 0; r < m_store.rows; ++r)
                    m_byId.emplace(m_store.cols[size_t(m_store.autoIncField)].i32[r], r);
            if (const auto found = m_byId.find(value); found != m_byId.end())
                row = found->second;
        }
        return row != npos && m_store.isDead(row) ? npos : row;
    }
    Store &m_store;
    int32_t m_maxBaseId = std::numeric_limits<int32_t>::min();
    std::unordered_map<int32_t, size_t> m_byId, m_added;
};

} // namespace

QString DataSetInternal::systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

Store DataSet::Impl::readFile(const QString &path, Disk *seen) const
{
    if (path.isEmpty())
        throw DataSetError(QStringLiteral("Cannot open the table: it has no file name"));
    QFile file(path);
    if (!file.exists())
        throw DataSetError(
            fileError(path, QStringLiteral("open"), QStringLiteral("the file does not exist")));
    if (!file.open(QIODevice::ReadOnly))
        throw DataSetError(fileError(path, QStringLiteral("open"), file.errorString()));
    // Read piece by piece straight into the columns: on first touch a
    // mapping of the file costs more than the copy. Table files are replaced
    // by rename, or appended to and cut back to their end: a read that runs
    // meanwhile (one in the background) keeps the file it opened and the
    // length it saw, and the table then knows its file is no longer as left.
    const TableBytes whole(file.handle(), size_t(std::max<qint64>(file.size(), 0)));
    const size_t total = whole.size();
    try {
        const size_t base = tableLength(whole);
        Store loaded = decodeTable(whole.first(base));
        PodVector<char> blocks(total - base);
        whole.copy(base, blocks.data(), blocks.size());
        // Append blocks follow. Only the last one written can be cut
        // short (a crash or a full disk in mid-append): it is dropped and
        // the table is as before that save. Any other bad block is damage.
        size_t at = base;
        std::optional<BlockApplier> applier;
        for (int number = 1; at < total; ++number) {
            AppendBlock block;
            size_t length = 0;
            QString why;
            const char *here = blocks.data() + (at - base);
            const BlockRead read = readBlock(here, total - at, block, length, &why);
            if (read == BlockRead::CutShort && !wholeBlockFollows(here, total - at))
                break;
            const auto damagedBlock = [&](const QString &reason) {
                return DataSetError(
                    QStringLiteral("the file is damaged (block of changes %1, at byte %2: %3)")
                        .arg(number)
                        .arg(at)
                        .arg(reason));
            };
            if (read != BlockRead::Whole)
                throw damagedBlock(why.isEmpty() ? QStringLiteral("cut short") : why);
            Store rows;
            try {
                rows = decodeTable(TableBytes(block.table, block.tableSize));
            } catch (const DataSetError &e) {
                throw damagedBlock(e.message());
            }
            if (rows.defs != loaded.defs)
                throw damagedBlock(QStringLiteral("its fields are not the table's"));
            if (loaded.autoIncField < 0)
                throw damagedBlock(QStringLiteral("the table has no ID field to apply it by"));
            if (!applier)
                applier.emplace(loaded);
            applier->apply(rows, block.deleted);
            at += length;
        }
        if (seen) {
            struct stat st;
            seen->known = ::fstat(file.handle(), &st) == 0;
            seen->device = st.st_dev;
            seen->inode = st.st_ino;
            seen->size = qint64(total);
            seen->validEnd = qint64(at);
            seen->baseSize = qint64(base);
        }
        return loaded;
    } catch (const DataSetError &e) {
        throw DataSetError(fileError(path, QStringLiteral("open"), e.message()));
    }
}

std::unique_ptr<DataSet::Impl> DataSet::Impl::openAway(
    const QString &path, const QString &filter, const QString &index)
{
    auto opened = std::make_unique<Impl>();
    opened->filterText = filter;
    opened->indexText = index;
    try {
        Disk seen;
        Store loaded = opened->readFile(path, &seen);
        opened->adopt(std::move(loaded), seen); // builds the order and the view here
    } catch (const DataSetError &e) {
        opened->loadError = e.message();
    }
    return opened;
}

void DataSet::Impl::writeFile(const QString &path)
{
    if (path.isEmpty())
        throw DataSetError(QStringLiteral("Cannot save the table: it has no file name"));
    const RowList *rows = nullptr;
    if (!indexFields.empty()) {
        ensureOrdered();
        rows = &ordered;
    }
    AtomicFile file(path);
    const ByteSink sink = [&file](const char *p, size_t n) { return file.write(p, qint64(n)); };
    if (!file.open() || !writeTable(store, sink, rows) || !file.commit())
        throw DataSetError(fileError(path, QStringLiteral("write"), file.errorString()));
    if (isOwnFile(path)) {
        struct stat st;
        disk.known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
        disk.device = st.st_dev;
        disk.inode = st.st_ino;
        disk.size = disk.validEnd = disk.baseSize = qint64(st.st_size);
        clearJournal();
    }
}

bool DataSet::Impl::fileAsLeft() const
{
    if (!disk.known || fileName.isEmpty())
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 && disk.unchanged(st);
}

bool DataSet::Impl::fileInStep() const
{
    return !modified && journalRows.empty() && journalDeleted.empty() && fileAsLeft();
}

bool DataSet::Impl::isOwnFile(const QString &path) const
{
    return !fileName.isEmpty()
        && (path == fileName
            || QFileInfo(path).absoluteFilePath() == QFileInfo(fileName).absoluteFilePath());
}

void DataSet::Impl::clearJournal()
{
    journalRows.clear();
    journalDeleted.clear();
    journalComplete = true;
}

void DataSet::Impl::writeChanges()
{
    if (!appendChanges())
        writeFile(fileName);
}

bool DataSet::Impl::appendChanges()
{
    if (!journalComplete || !disk.known || store.autoIncField < 0)
        return false;
    RowList rows;
    rows.reserve(journalRows.size());
    for (uint32_t r : journalRows)
        if (!store.isDead(r))
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const QByteArray block = encodeBlock(store, rows, journalDeleted);
    if (disk.validEnd - disk.baseSize + block.size() > disk.baseSize / 4)
        return false;

    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // gone or locked: a whole write says why, or replaces it
    struct stat st;
    if (::fstat(fd, &st) != 0 || !disk.unchanged(st)) {
        ::close(fd);
        return false; // replaced or changed by another table since
    }
    int error = 0;
    // A block cut short by a crash or a full disk is cut off first.
    if (disk.size > disk.validEnd && ::ftruncate(fd, disk.validEnd) != 0)
        error = errno;
    qint64 done = 0;
    while (!error && done < block.size()) {
        const ssize_t n = ::pwrite(
            fd, block.constData() + done, size_t(block.size() - done), disk.validEnd + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            done += n;
    }
    if (!error && ::fdatasync(fd) != 0)
        error = errno;
    if (error) {
        // Back to the previous whole state; if even that fails, the
        // loader ignores the broken block and the next append cuts it.
        const bool cut = ::ftruncate(fd, disk.validEnd) == 0 && ::fdatasync(fd) == 0;
        ::close(fd);
        disk.size = cut ? disk.validEnd : disk.validEnd + done;
        if (!cut)
            disk.known = false;
        throw DataSetError(fileError(fileName, QStringLiteral("write"), systemError(error)));
    }
    ::close(fd);
    disk.size = disk.validEnd = disk.validEnd + block.size();
    clearJournal();
    return true;
}
