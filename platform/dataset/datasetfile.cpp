#include "platform/dataset/dataset_p.h"

#include <QSet>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <unistd.h>

// The table file, little-endian throughout:
//
//   header   8 bytes magic "LWTABLE\x1a", u32 format version, u32 flags (0),
//            u64 payload length
//   payload  u32 field count; per field u8 type, u32 size, u32 precision,
//            u16 name length, UTF-8 name; i32 next auto-increment value;
//            u32 row count; then column after column:
//              u8 has-nulls, and when 1 one byte (0/1) per row;
//              the values: i32 per row (auto-increment, integer), u8 per row
//              (Boolean), f64 per row (float), i64 per row (date-time as
//              naive local milliseconds since the Julian day epoch), or for
//              text the byte length of every row (u8, u16 or u32 as the
//              field size needs), a u64 total and the UTF-8 bytes
//   trailer  u64 checksum (xxHash64-style) of everything before it
//
// Columns keep loading to a few bulk copies. The exact length is checked
// before anything is parsed, the parse checks every count against the bytes
// that are there, and the checksum, taken as the bytes go by, is checked
// before the table is handed out.

static_assert(
    std::endian::native == std::endian::little, "the file codec assumes a little-endian host");

namespace DataSetInternal {

namespace {

    constexpr char magic[8] = { 'L', 'W', 'T', 'A', 'B', 'L', 'E', '\x1a' };
    constexpr uint32_t formatVersion = 1;
    constexpr size_t headerSize = 24;
    constexpr size_t trailerSize = 8;

    // How many bytes a text length takes for a field of `size` characters: a
    // UTF-16 unit needs at most three UTF-8 bytes.
    int lengthWidth(int size)
    {
        const int64_t most = int64_t(size) * 3;
        return most <= 0xff ? 1 : most <= 0xffff ? 2 : 4;
    }

    // Buffers the file in modest chunks, hashing each before it goes out, so a
    // save never holds a second copy of the table in memory.
    class StreamWriter
    {
    public:
        StreamWriter(const ByteSink &out, Checksum64 &sum)
            : m_out(out)
            , m_sum(sum)
            , m_buf(size_t(1) << 20)
        {
        }
        // Everything goes through the one buffer, a column of many megabytes
        // too: the system takes modest writes from memory it has just seen
        // faster than large ones straight from the table's columns.
        void put(const void *data, size_t n)
        {
            const char *p = static_cast<const char *>(data);
            while (n > 0) {
                if (m_used == m_buf.size())
                    flush();
                const size_t k = std::min(n, m_buf.size() - m_used);
                std::memcpy(m_buf.data() + m_used, p, k);
                m_used += k;
                p += k;
                n -= k;
            }
        }
        template <typename T> void put(T v) { put(&v, sizeof v); }
        // Writes valueAt(0) .. valueAt(count - 1), each a T, straight into the
        // buffer: a column gathered in row order costs no call per value.
        template <typename T, typename F> void putEach(size_t count, F valueAt)
        {
            for (size_t i = 0; i < count;) {
                const size_t room = (m_buf.size() - m_used) / sizeof(T);
                if (room == 0) {
                    flush();
                    continue;
                }
                const size_t n = std::min(room, count - i);
                char *out = m_buf.data() + m_used;
                for (size_t k = 0; k < n; ++k) {
                    const T v = valueAt(i + k);
                    std::memcpy(out + k * sizeof(T), &v, sizeof(T));
                }
                m_used += n * sizeof(T);
                i += n;
            }
        }
        void flush()
        {
            emitBytes(m_buf.data(), m_used);
            m_used = 0;
        }
        bool failed() const { return m_failed; }

    private:
        void emitBytes(const char *p, size_t n)
        {
            if (n == 0 || m_failed)
                return;
            m_sum.update(p, n);
            m_failed = !m_out(p, n);
        }
        const ByteSink &m_out;
        Checksum64 &m_sum;
        PodVector<char> m_buf;
        size_t m_used = 0;
        bool m_failed = false;
    };

    // Bytes go from the file to the columns a piece at a time, each piece
    // hashed while it is still in the cache: one pass over the file, and
    // none of it held in memory beside the columns.
    constexpr size_t readPiece = size_t(128) << 10;

    // Takes a table's bytes in order, hashing every byte it hands out.
    class Reader
    {
    public:
        Reader(const TableBytes &bytes)
            : m_bytes(bytes)
        {
        }
        // For short items; what it gives is valid until the next call.
        const char *take(size_t n, const char *what)
        {
            need(n, what);
            const char *p = m_bytes.data() ? m_bytes.data() + m_at : fill(n);
            m_sum.update(p, n);
            m_at += n;
            return p;
        }
        template <typename T> T get(const char *what)
        {
            T v;
            std::memcpy(&v, take(sizeof v, what), sizeof v);
            return v;
        }
        // Copies the next `n` bytes to `to`, handing each piece copied to
        // `check` while it is in the cache.
        template <typename F> void copyTo(void *to, size_t n, const char *what, F check)
        {
            need(n, what);
            char *out = static_cast<char *>(to);
            for (size_t done = 0; done < n;) {
                const size_t k = std::min(readPiece, n - done);
                m_bytes.copy(m_at, out + done, k);
                m_sum.update(out + done, k);
                m_at += k;
                check(out + done, k);
                done += k;
            }
        }
        void copyTo(void *to, size_t n, const char *what)
        {
            copyTo(to, n, what, [](const char *, size_t) {});
        }
        // Hands the next `n` bytes to `each` in pieces; every piece but the
        // last is readPiece long.
        template <typename F> void scan(size_t n, const char *what, F each)
        {
            need(n, what);
            for (size_t done = 0; done < n;) {
                const size_t k = std::min(readPiece, n - done);
                const char *p = m_bytes.data() ? m_bytes.data() + m_at : fill(k);
                m_sum.update(p, k);
                m_at += k;
                each(p, k);
                done += k;
            }
        }
        size_t left() const { return m_bytes.size() - m_at; }
        // The checksum of all the bytes, the rest read unseen.
        uint64_t digest()
        {
            scan(left(), "the rest", [](const char *, size_t) {});
            return m_sum.digest();
        }

        // Throws unless `n` bytes are left: checked before memory is made for
        // them.
        void need(size_t n, const char *what) const
        {
            if (left() < n)
                throw DataSetError(QStringLiteral("the file is damaged (%1 runs past the end)")
                                       .arg(QLatin1String(what)));
        }

    private:
        const char *fill(size_t n)
        {
            if (m_buf.size() < n)
                m_buf.resize(std::max(n, std::min(readPiece, left())));
            m_bytes.copy(m_at, m_buf.data(), n);
            return m_buf.data();
        }
        const TableBytes m_bytes;
        size_t m_at = 0;
        Checksum64 m_sum;
        PodVector<char> m_buf;
    };

    // Room for what a session adds to a loaded table (thousands of rows to a
    // large one) without moving its columns; every reserved byte is memory the
    // load enters.
    size_t headroom(size_t count)
    {
        return count + count / 64 + 64;
    }

    [[noreturn]] void damaged(const QString &why)
    {
        throw DataSetError(QStringLiteral("the file is damaged (%1)").arg(why));
    }

    constexpr uint64_t P1 = 0x9E3779B185EBCA87ULL;
    constexpr uint64_t P2 = 0xC2B2AE3D27D4EB4FULL;
    constexpr uint64_t P3 = 0x165667B19E3779F9ULL;
    constexpr uint64_t P4 = 0x85EBCA77C2B2AE63ULL;
    constexpr uint64_t P5 = 0x27D4EB2F165667C5ULL;

    inline uint64_t read64(const char *p)
    {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    inline uint64_t mixRound(uint64_t acc, uint64_t input)
    {
        acc += input * P2;
        acc = std::rotl(acc, 31);
        return acc * P1;
    }
    inline uint64_t mergeRound(uint64_t acc, uint64_t v)
    {
        acc ^= mixRound(0, v);
        return acc * P1 + P4;
    }

} // namespace

void Checksum64::stripe(const char *p)
{
    m_v[0] = mixRound(m_v[0], read64(p));
    m_v[1] = mixRound(m_v[1], read64(p + 8));
    m_v[2] = mixRound(m_v[2], read64(p + 16));
    m_v[3] = mixRound(m_v[3], read64(p + 24));
}

void Checksum64::update(const char *p, size_t n)
{
    m_total += n;
    if (m_bufLen + n < 32) {
        if (n > 0)
            std::memcpy(m_buf + m_bufLen, p, n);
        m_bufLen += n;
        return;
    }
    if (m_bufLen > 0) {
        const size_t fill = 32 - m_bufLen;
        std::memcpy(m_buf + m_bufLen, p, fill);
        stripe(m_buf);
        p += fill;
        n -= fill;
        m_bufLen = 0;
    }
    for (; n >= 32; p += 32, n -= 32)
        stripe(p);
    if (n > 0)
        std::memcpy(m_buf, p, n);
    m_bufLen = n;
}

uint64_t Checksum64::digest() const
{
    uint64_t h;
    if (m_total >= 32) {
        h = std::rotl(m_v[0], 1) + std::rotl(m_v[1], 7) + std::rotl(m_v[2], 12)
            + std::rotl(m_v[3], 18);
        for (uint64_t v : m_v)
            h = mergeRound(h, v);
    } else {
        h = P5;
    }
    h += m_total;
    const char *p = m_buf;
    const char *end = m_buf + m_bufLen;
    for (; p + 8 <= end; p += 8)
        h = std::rotl(h ^ mixRound(0, read64(p)), 27) * P1 + P4;
    if (p + 4 <= end) {
        uint32_t k;
        std::memcpy(&k, p, 4);
        h = std::rotl(h ^ (uint64_t(k) * P1), 23) * P2 + P3;
        p += 4;
    }
    for (; p < end; ++p)
        h = std::rotl(h ^ (uint64_t(uint8_t(*p)) * P5), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

uint64_t checksum64(const char *data, size_t size)
{
    Checksum64 sum;
    sum.update(data, size);
    return sum.digest();
}

namespace {

    // One write of a table: the rows to write, what the header must promise for
    // them, and the steps that put out the header, the field list and each
    // column.
    class TableWriter
    {
    public:
        TableWriter(const Store &store, const ByteSink &out, const RowList *rows)
            : m_store(store)
            , m_out(out)
            , m_live(rows ? rows->size() : store.liveRows())
            , m_gaps(rows || store.deadCount > 0)
            , m_order(rows ? *rows : m_keep)
            , m_writer(out, m_sum)
        {
            // Live row positions, only needed when dead rows must be skipped.
            if (!rows && m_gaps) {
                m_keep.reserve(m_live);
                for (size_t r = 0; r < store.rows; ++r)
                    if (!store.isDead(r))
                        m_keep.push_back(uint32_t(r));
            }
        }

        bool write()
        {
            const uint64_t payload = measurePayload();
            findStretches();
            putHeader(payload);
            putFields();
            for (size_t c = 0; c < m_store.cols.size(); ++c)
                putColumn(c);
            m_writer.flush();
            const uint64_t digest = m_sum.digest();
            return !m_writer.failed() && m_out(reinterpret_cast<const char *>(&digest), 8);
        }

    private:
        size_t rowAt(size_t i) const { return m_gaps ? size_t(m_order[i]) : i; }

        // The exact payload size goes into the header, ahead of the payload.
        uint64_t measurePayload()
        {
            m_anyNull.assign(m_store.cols.size(), 0);
            m_textTotal.assign(m_store.cols.size(), 0);
            uint64_t payload = 4 + 4 + 4;
            for (const FieldDef &f : m_store.defs)
                payload += 1 + 4 + 4 + 2 + uint64_t(f.name.toUtf8().size());
            for (size_t c = 0; c < m_store.cols.size(); ++c) {
                const Column &col = m_store.cols[c];
                if (!col.null.empty())
                    for (size_t i = 0; i < m_live && !m_anyNull[c]; ++i)
                        m_anyNull[c] = col.null[rowAt(i)];
                payload += 1 + (m_anyNull[c] ? m_live : 0);
                switch (col.type) {
                case FieldType::AutoInc:
                case FieldType::Integer:
                    payload += m_live * 4;
                    break;
                case FieldType::Boolean:
                    payload += m_live;
                    break;
                case FieldType::Float:
                case FieldType::DateTime:
                    payload += m_live * 8;
                    break;
                case FieldType::Text:
                    for (size_t i = 0; i < m_live; ++i)
                        m_textTotal[c] += col.txt[rowAt(i)].len;
                    payload += m_live * uint64_t(lengthWidth(m_store.defs[int(c)].size)) + 8
                        + m_textTotal[c];
                    break;
                }
            }
            return payload;
        }

        // Rows that follow each other in the order (a table stored in its order,
        // with a few rows added or dropped) go out in one copy per stretch.
        void findStretches()
        {
            for (size_t i = 0; m_gaps && i < m_live && m_stretches.size() <= m_live / 8; ++i) {
                if (!m_stretches.empty()
                    && m_stretches.back().row + m_stretches.back().count == m_order[i])
                    ++m_stretches.back().count;
                else
                    m_stretches.push_back({ m_order[i], 1 });
            }
            m_inStretches = m_stretches.size() <= m_live / 8;
        }

        void putHeader(uint64_t payload)
        {
            m_writer.put(magic, sizeof magic);
            m_writer.put(formatVersion);
            m_writer.put(uint32_t(0));
            m_writer.put(payload);
        }

        void putFields()
        {
            m_writer.put(uint32_t(m_store.defs.size()));
            for (const FieldDef &f : m_store.defs) {
                const QByteArray name = f.name.toUtf8();
                m_writer.put(uint8_t(f.type));
                m_writer.put(uint32_t(f.size));
                m_writer.put(uint32_t(f.precision));
                m_writer.put(uint16_t(name.size()));
                m_writer.put(name.constData(), size_t(name.size()));
            }
            m_writer.put(int32_t(m_store.nextId));
            m_writer.put(uint32_t(m_live));
        }

        void putColumn(size_t c)
        {
            const Column &col = m_store.cols[c];
            m_writer.put(uint8_t(m_anyNull[c]));
            if (m_anyNull[c])
                putValues(col.null.data());
            switch (col.type) {
            case FieldType::AutoInc:
            case FieldType::Integer:
                putValues(col.i32.data());
                break;
            case FieldType::Boolean:
                m_writer.putEach<uint8_t>(
                    m_live, [&](size_t i) { return uint8_t(col.i32[rowAt(i)] ? 1 : 0); });
                break;
            case FieldType::Float:
                putValues(col.f64.data());
                break;
            case FieldType::DateTime:
                putValues(col.i64.data());
                break;
            case FieldType::Text:
                putTexts(c);
                break;
            }
        }

        // The values of the rows written, from one column's array.
        template <typename T> void putValues(const T *values)
        {
            if (!m_gaps)
                m_writer.put(values, m_live * sizeof(T));
            else if (m_inStretches)
                for (const Stretch &s : m_stretches)
                    m_writer.put(values + s.row, s.count * sizeof(T));
            else
                m_writer.putEach<T>(m_live, [&](size_t i) { return values[m_order[i]]; });
        }

        void putTexts(size_t c)
        {
            const Column &col = m_store.cols[c];
            const auto length = [&](size_t i) { return col.txt[rowAt(i)].len; };
            switch (lengthWidth(m_store.defs[int(c)].size)) {
            case 1:
                m_writer.putEach<uint8_t>(m_live, length);
                break;
            case 2:
                m_writer.putEach<uint16_t>(m_live, length);
                break;
            default:
                m_writer.putEach<uint32_t>(m_live, length);
                break;
            }
            m_writer.put(m_textTotal[c]);
            // Texts that lie one after the other in the arena go out together.
            const char *from = col.arena.data();
            size_t bytes = 0;
            for (size_t i = 0; i < m_live; ++i) {
                const TextCell &cell = col.txt[rowAt(i)];
                const char *at = col.arena.data() + cell.off;
                if (at != from + bytes) {
                    m_writer.put(from, bytes);
                    from = at;
                    bytes = 0;
                }
                bytes += cell.len;
            }
            m_writer.put(from, bytes);
        }

        struct Stretch
        {
            uint32_t row;
            size_t count;
        };
        const Store &m_store;
        const ByteSink &m_out;
        const size_t m_live;
        const bool m_gaps;
        RowList m_keep;
        const RowList &m_order;
        std::vector<uint8_t> m_anyNull;
        std::vector<uint64_t> m_textTotal;
        std::vector<Stretch> m_stretches;
        bool m_inStretches = false;
        Checksum64 m_sum;
        StreamWriter m_writer;
    };

} // namespace

bool writeTable(const Store &store, const ByteSink &out, const RowList *rows)
{
    return TableWriter(store, out, rows).write();
}

TableBytes TableBytes::first(size_t size) const
{
    TableBytes part = *this;
    part.m_size = std::min(size, m_size);
    return part;
}

void TableBytes::copy(size_t at, void *to, size_t n) const
{
    char *out = static_cast<char *>(to);
    if (m_data) {
        if (n > 0)
            std::memcpy(out, m_data + at, n);
        return;
    }
    while (n > 0) {
        const ssize_t got = ::pread(m_fd, out, n, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw DataSetError(systemError(errno));
        if (got == 0)
            throw DataSetError(QStringLiteral("the file is truncated (it ended while being read)"));
        out += got;
        at += size_t(got);
        n -= size_t(got);
    }
}

size_t tableLength(const TableBytes &bytes)
{
    const size_t size = bytes.size();
    char head[headerSize];
    if (size < headerSize)
        return size;
    bytes.copy(0, head, headerSize);
    if (std::memcmp(head, magic, sizeof magic) != 0)
        return size;
    uint64_t payload;
    std::memcpy(&payload, head + 16, 8);
    if (payload > size || headerSize + payload + trailerSize > size)
        return size;
    return size_t(headerSize + payload + trailerSize);
}

namespace {
    constexpr char blockMagic[8] = { 'L', 'W', 'B', 'L', 'O', 'C', 'K', '\x1a' };
}

QByteArray encodeBlock(const Store &store, const RowList &rows, const std::vector<int32_t> &deleted)
{
    QByteArray out(16, Qt::Uninitialized);
    std::memcpy(out.data(), blockMagic, 8);
    writeTable(
        store,
        [&out](const char *p, size_t n) {
            out.append(p, qsizetype(n));
            return true;
        },
        &rows);
    const uint32_t count = uint32_t(deleted.size());
    out.append(reinterpret_cast<const char *>(&count), 4);
    out.append(reinterpret_cast<const char *>(deleted.data()), qsizetype(deleted.size() * 4));
    const uint64_t content = uint64_t(out.size()) - 16;
    std::memcpy(out.data() + 8, &content, 8);
    const uint64_t digest = checksum64(out.constData(), size_t(out.size()));
    out.append(reinterpret_cast<const char *>(&digest), 8);
    return out;
}

namespace {
    bool allZero(const char *data, size_t size)
    {
        return std::all_of(data, data + size, [](char c) { return c == 0; });
    }
} // namespace

BlockRead readBlock(const char *data, size_t size, AppendBlock &block, size_t &length, QString *why)
{
    const auto damagedBecause = [why](const QString &reason) {
        if (why)
            *why = reason;
        return BlockRead::Damaged;
    };
    if (allZero(data, size))
        return BlockRead::CutShort;
    if (std::memcmp(data, blockMagic, std::min(size, sizeof blockMagic)) != 0)
        return damagedBecause(QStringLiteral("no block marker"));
    if (size < 16 + 8)
        return BlockRead::CutShort;
    uint64_t content;
    std::memcpy(&content, data + 8, 8);
    if (content > size - 16 - 8) {
        // A whole block whose length alone is wrong is damage, not a cut.
        const uint64_t rest = size - 16 - 8;
        Checksum64 sum;
        sum.update(data, 8);
        sum.update(reinterpret_cast<const char *>(&rest), 8);
        sum.update(data + 16, size_t(rest));
        uint64_t digest;
        std::memcpy(&digest, data + size - 8, 8);
        return sum.digest() == digest ? damagedBecause(QStringLiteral("its length"))
                                      : BlockRead::CutShort;
    }
    uint64_t digest;
    std::memcpy(&digest, data + 16 + content, 8);
    if (checksum64(data, size_t(16 + content)) != digest)
        return damagedBecause(QStringLiteral("checksum mismatch"));
    const char *body = data + 16;
    block.tableSize = tableLength(TableBytes(body, size_t(content)));
    block.table = body;
    const size_t rest = size_t(content) - block.tableSize;
    uint32_t count;
    if (rest < 4)
        return damagedBecause(QStringLiteral("no list of deleted rows"));
    std::memcpy(&count, body + block.tableSize, 4);
    if (uint64_t(count) * 4 != rest - 4)
        return damagedBecause(QStringLiteral("list of deleted rows"));
    block.deleted.resize(count);
    if (count > 0) // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(block.deleted.data(), body + block.tableSize + 4, size_t(count) * 4);
    length = size_t(16 + content + 8);
    return BlockRead::Whole;
}

bool wholeBlockFollows(const char *data, size_t size)
{
    AppendBlock block;
    size_t length = 0;
    for (size_t at = 1; at < size;) {
        const void *hit = ::memmem(data + at, size - at, blockMagic, sizeof blockMagic);
        if (!hit)
            return false;
        at = size_t(static_cast<const char *>(hit) - data);
        if (readBlock(data + at, size - at, block, length) == BlockRead::Whole)
            return true;
        ++at;
    }
    return false;
}

namespace {

    // Checks magic, version and length from the file's first bytes (its
    // header, or all of it when shorter); returns the payload length.
    uint64_t checkTableHeader(const char *data, size_t size)
    {
        if (size == 0)
            throw DataSetError(QStringLiteral("the file is empty"));
        if (size < sizeof magic) {
            if (std::memcmp(data, magic, size) == 0)
                throw DataSetError(QStringLiteral("the file is truncated (%1 bytes)").arg(size));
            throw DataSetError(QStringLiteral("it is not a Ledgerwind table file"));
        }
        if (std::memcmp(data, magic, sizeof magic) != 0)
            throw DataSetError(QStringLiteral("it is not a Ledgerwind table file"));
        if (size < headerSize)
            throw DataSetError(QStringLiteral("the file is truncated (%1 bytes)").arg(size));
        uint32_t version;
        std::memcpy(&version, data + 8, 4);
        if (version > formatVersion)
            throw DataSetError(
                QStringLiteral("it was written by a newer version of Ledgerwind (file format %1; "
                               "this version reads format %2)")
                    .arg(version)
                    .arg(formatVersion));
        if (version == 0)
            throw DataSetError(QStringLiteral("the file is damaged (format version 0)"));
        uint64_t payload;
        std::memcpy(&payload, data + 16, 8);
        if (payload > size || headerSize + payload + trailerSize > size) {
            throw DataSetError(
                QStringLiteral("the file is truncated (%1 bytes, the header promises %2)")
                    .arg(size)
                    .arg(payload > size ? QStringLiteral("more")
                                        : QString::number(headerSize + payload + trailerSize)));
        }
        if (headerSize + payload + trailerSize < size)
            throw DataSetError(
                QStringLiteral("the file is damaged (%1 bytes after the end of the table)")
                    .arg(size - (headerSize + payload + trailerSize)));
        return payload;
    }

    QList<FieldDef> readFieldDefs(Reader &r)
    {
        const uint32_t fieldCount = r.get<uint32_t>("the field count");
        if (fieldCount > r.left() / 11)
            damaged(QStringLiteral("field count %1").arg(fieldCount));
        QList<FieldDef> defs;
        for (uint32_t i = 0; i < fieldCount; ++i) {
            FieldDef f;
            const uint8_t type = r.get<uint8_t>("a field definition");
            if (type > uint8_t(FieldType::Integer))
                damaged(QStringLiteral("unknown field type %1").arg(type));
            f.type = FieldType(type);
            f.size = int(r.get<uint32_t>("a field definition"));
            f.precision = int(r.get<uint32_t>("a field definition"));
            const uint16_t nameLen = r.get<uint16_t>("a field name");
            f.name = QString::fromUtf8(r.take(nameLen, "a field name"), nameLen);
            defs.append(f);
        }
        try {
            checkFieldDefs(defs);
        } catch (const DataSetError &e) {
            damaged(e.message());
        }
        return defs;
    }

    void readNullFlags(Reader &r, Column &col, uint32_t rows, const FieldDef &def)
    {
        const uint8_t hasNulls = r.get<uint8_t>("a column");
        if (hasNulls > 1)
            damaged(QStringLiteral("null marker of field %1").arg(def.name));
        // Room for rows added after the load, so that the first of them does
        // not move every column of a large table (reserved, not touched).
        col.reserve(headroom(rows));
        if (hasNulls) {
            r.need(rows, "the null flags");
            col.null.reserve(headroom(rows));
            col.null.resize(rows);
            r.copyTo(col.null.data(), rows, "the null flags", [&](const char *p, size_t n) {
                if (std::any_of(p, p + n, [](char v) { return uint8_t(v) > 1; }))
                    damaged(QStringLiteral("null flag of field %1").arg(def.name));
            });
        }
    }

    // Values stored as they are held: one copy.
    template <typename T> void readFixed(Reader &r, PodVector<T> &values, uint32_t rows)
    {
        r.need(size_t(rows) * sizeof(T), "the values");
        values.resize(rows);
        r.copyTo(values.data(), size_t(rows) * sizeof(T), "the values");
    }

    void readBooleans(Reader &r, Column &col, uint32_t rows, const FieldDef &def)
    {
        r.need(rows, "the values");
        col.i32.resize(rows);
        int32_t *out = col.i32.data();
        r.scan(rows, "the values", [&](const char *p, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                if (uint8_t(p[i]) > 1)
                    damaged(QStringLiteral("Boolean value of field %1").arg(def.name));
                *out++ = p[i];
            }
        });
    }

    inline uint64_t load8(const char *p)
    {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }

    // Whether the `len` (> 0) bytes at `a` and `b` are the same, and copying
    // them: texts of up to 16 bytes (most of them) in one or two 8-byte moves
    // instead of a call. Eight bytes may be read from both, and written.
    inline bool sameText(const char *a, const char *b, size_t len)
    {
        if (len < 8)
            return ((load8(a) ^ load8(b)) << (64 - 8 * len)) == 0;
        if (len <= 16)
            return load8(a) == load8(b) && load8(a + len - 8) == load8(b + len - 8);
        return std::memcmp(a, b, len) == 0;
    }
    inline void copyText(char *to, const char *from, size_t len)
    {
        if (len <= 8) {
            const uint64_t v = load8(from);
            std::memcpy(to, &v, 8);
        } else if (len <= 16) {
            const uint64_t head = load8(from), tail = load8(from + len - 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + len - 8, &tail, 8);
        } else {
            std::memcpy(to, from, len);
        }
    }

    // The rows of one holding follow each other in a stored table, and so do
    // the rows of one quote run in a table as it grew: a text equal to the
    // row before's shares its bytes instead of taking a copy. The arena has
    // room for every text, but only the bytes written to it are entered.
    template <typename Len>
    void readTextBytes(Reader &r, Column &col, const Len *lens, size_t total)
    {
        // Room for every text and eight bytes more (the headroom): short
        // texts are compared and copied eight bytes at a time.
        col.arena.reserve(headroom(total));
        col.arena.resize(total);
        char *const arena = col.arena.data();
        TextCell *const cells = col.txt.data();
        const size_t rows = col.txt.size();
        size_t kept = 0; // arena bytes in use
        size_t row = 0; // the row whose text comes next
        size_t got = 0; // bytes of a text that runs on from the piece before, at arena + kept
        r.scan(total, "the text", [&](const char *p, size_t n) {
            const char *const end = p + n;
            if (got > 0) {
                const size_t len = lens[row];
                const size_t k = std::min(len - got, n);
                std::memcpy(arena + kept + got, p, k);
                got += k;
                p += k;
                if (got < len)
                    return;
                got = 0;
                if (row > 0 && lens[row - 1] == len
                    && std::memcmp(arena + cells[row - 1].off, arena + kept, len) == 0) {
                    cells[row] = TextCell { cells[row - 1].off, uint32_t(len), 1 };
                    cells[row - 1].shared = 1;
                } else {
                    cells[row] = TextCell { uint32_t(kept), uint32_t(len), 0 };
                    kept += len;
                }
                ++row;
            }
            // The row before's text, kept at hand: the loop writes through
            // char pointers, which could alias anything it reads from memory.
            size_t at = row, used = kept;
            size_t lastLen = at > 0 ? lens[at - 1] : 0;
            uint32_t lastOff = at > 0 ? cells[at - 1].off : 0;
            bool lastShared = at > 0 && cells[at - 1].shared;
            for (; at < rows; ++at) {
                const size_t len = lens[at];
                const size_t left = size_t(end - p);
                if (len > left)
                    break;
                const bool same = len == lastLen && len > 0
                    && (left >= 8 ? sameText(arena + lastOff, p, len)
                                  : std::memcmp(arena + lastOff, p, len) == 0);
                if (same) {
                    if (!lastShared)
                        cells[at - 1].shared = 1;
                } else {
                    if (left >= 8)
                        copyText(arena + used, p, len);
                    else
                        std::memcpy(arena + used, p, len);
                    lastOff = uint32_t(used);
                    used += len;
                }
                cells[at] = TextCell { lastOff, uint32_t(len), same };
                lastLen = len;
                lastShared = same;
                p += len;
            }
            row = at;
            kept = used;
            if (p < end) { // the start of a text that runs on into the next piece
                got = size_t(end - p);
                std::memcpy(arena + kept, p, got);
            }
        });
        for (; row < rows; ++row) // empty texts at the end
            cells[row] = TextCell { 0, 0, 0 };
        col.arena.resize(kept);
        if (col.arena.capacity() >= largeBlock)
            releaseUnwritten(arena + kept, col.arena.capacity() - kept);
    }

    template <typename Len>
    void readTextsOf(Reader &r, Column &col, uint32_t rows, const FieldDef &def)
    {
        r.need(size_t(rows) * sizeof(Len), "the text lengths");
        PodVector<Len> lens(rows);
        r.copyTo(lens.data(), size_t(rows) * sizeof(Len), "the text lengths");
        uint64_t total = 0;
        for (const Len len : lens)
            total += len;
        if (total > std::numeric_limits<uint32_t>::max()
            || (sizeof(Len) == 4 && std::any_of(lens.begin(), lens.end(), [](Len len) {
                   return len > uint32_t(std::numeric_limits<int32_t>::max());
               })))
            damaged(QStringLiteral("text of field %1 too long").arg(def.name));
        if (r.get<uint64_t>("the text length") != total || total > r.left())
            damaged(QStringLiteral("text lengths of field %1").arg(def.name));
        col.txt.resize(rows);
        readTextBytes(r, col, lens.data(), size_t(total));
    }

    void readTexts(Reader &r, Column &col, uint32_t rows, const FieldDef &def)
    {
        switch (lengthWidth(def.size)) {
        case 1:
            readTextsOf<uint8_t>(r, col, rows, def);
            break;
        case 2:
            readTextsOf<uint16_t>(r, col, rows, def);
            break;
        default:
            readTextsOf<uint32_t>(r, col, rows, def);
            break;
        }
    }

    void readColumn(Reader &r, Column &col, uint32_t rows, const FieldDef &def)
    {
        readNullFlags(r, col, rows, def);
        switch (col.type) {
        case FieldType::AutoInc:
        case FieldType::Integer:
            readFixed(r, col.i32, rows);
            break;
        case FieldType::Boolean:
            readBooleans(r, col, rows, def);
            break;
        case FieldType::Float:
            readFixed(r, col.f64, rows);
            break;
        case FieldType::DateTime:
            readFixed(r, col.i64, rows);
            break;
        case FieldType::Text:
            readTexts(r, col, rows, def);
            break;
        }
    }

    // The least a row takes in the file: a damaged row count is refused before
    // any column is made for it.
    uint64_t rowBytesAtLeast(const QList<FieldDef> &defs)
    {
        uint64_t bytes = 0;
        for (const FieldDef &f : defs) {
            switch (f.type) {
            case FieldType::AutoInc:
            case FieldType::Integer:
                bytes += 4;
                break;
            case FieldType::Boolean:
                bytes += 1;
                break;
            case FieldType::Float:
            case FieldType::DateTime:
                bytes += 8;
                break;
            case FieldType::Text:
                bytes += uint64_t(lengthWidth(f.size));
                break;
            }
        }
        return bytes;
    }

    // The counter must stay ahead of every stored ID, whatever the file says.
    void keepCounterAhead(Store &store)
    {
        if (store.autoIncField >= 0) {
            const Column &ids = store.cols[size_t(store.autoIncField)];
            for (size_t i = 0; i < store.rows; ++i)
                if (!ids.isNull(i) && ids.i32[i] >= store.nextId)
                    store.nextId = ids.i32[i] == std::numeric_limits<int32_t>::max()
                        ? ids.i32[i]
                        : ids.i32[i] + 1;
        }
        if (store.nextId < 1)
            store.nextId = 1;
    }

    Store readPayload(Reader &r)
    {
        const QList<FieldDef> defs = readFieldDefs(r);
        const uint32_t fieldCount = uint32_t(defs.size());

        Store store;
        store.setDefs(defs);
        store.nextId = r.get<int32_t>("the auto-increment counter");
        const uint32_t rows = r.get<uint32_t>("the row count");
        if ((fieldCount == 0 && rows != 0)
            || (fieldCount > 0 && rows > r.left() / rowBytesAtLeast(defs)))
            damaged(QStringLiteral("row count %1 does not fit the file").arg(rows));
        for (uint32_t c = 0; c < fieldCount; ++c)
            readColumn(r, store.cols[c], rows, defs[int(c)]);
        if (r.left() != 0)
            damaged(QStringLiteral("%1 stray bytes after the rows").arg(r.left()));
        store.rows = rows;
        keepCounterAhead(store);
        return store;
    }

} // namespace

Store decodeTable(const TableBytes &bytes)
{
    char head[headerSize];
    bytes.copy(0, head, std::min(bytes.size(), headerSize));
    const uint64_t payload = checkTableHeader(head, bytes.size());
    uint64_t stored;
    bytes.copy(headerSize + payload, &stored, 8);
    Reader r(bytes.first(headerSize + payload));
    r.take(headerSize, "the header");
    // The checksum is checked after the parse, which has read every byte by
    // then; a damaged file names it first, whatever the parse tripped over.
    std::optional<Store> store;
    try {
        store = readPayload(r);
    } catch (const DataSetError &) {
        if (r.digest() != stored)
            damaged(QStringLiteral("checksum mismatch"));
        throw;
    }
    if (r.digest() != stored)
        damaged(QStringLiteral("checksum mismatch"));
    return std::move(*store);
}

} // namespace DataSetInternal
