#pragma once

// Internals of the table engine shared by its sources: the column store, the
// file codec and the filter parser. Not for use outside platform/dataset.

#include "platform/dataset/dataset.h"
#include "platform/file/atomicfile.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace DataSetInternal {

// Memory for large columns (datasetmemory.cpp): mapped with all its pages
// entered at once (unless `enter` is false: then as they are first written),
// each whole 2 MB of it where huge pages may back it, and kept for reuse when
// given back. Smaller arrays come from the heap.
constexpr size_t largeBlock = size_t(256) << 10;
constexpr size_t hugeBlock = size_t(2) << 20;
void *allocateLarge(size_t bytes, bool enter = true);
// `keep` false gives the block back to the system at once.
void freeLarge(void *p, size_t bytes, bool keep = true);
// Gives back the whole pages of [from, from + bytes) in a block entered as
// it is written: what a huge page entered beyond the bytes in use.
void releaseUnwritten(void *from, size_t bytes);
// Bytes of large blocks held by tables now, and kept for reuse.
size_t largeBytesInUse();
size_t largeBytesKept();

// An allocator whose resize() leaves new elements uninitialised, so that bulk
// loads write each byte once instead of zeroing it first; large arrays take
// their memory from allocateLarge().
template <typename T, bool Enter = true, bool Keep = true>
struct DefaultInitAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = DefaultInitAllocator<U, Enter, Keep>;
    };
    DefaultInitAllocator() noexcept = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U, Enter, Keep> &) noexcept
    {
    }
    T *allocate(size_t n)
    {
        if (n * sizeof(T) >= largeBlock)
            return static_cast<T *>(allocateLarge(n * sizeof(T), Enter));
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T *p, size_t n)
    {
        if (n * sizeof(T) >= largeBlock)
            freeLarge(p, n * sizeof(T), Keep);
        else
            std::allocator<T>::deallocate(p, n);
    }
    template <typename U> void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T> using PodVector = std::vector<T, DefaultInitAllocator<T>>;
// The same with memory entered only as it is written: for an array reserved
// at a size it may never reach.
template <typename T> using SparsePodVector = std::vector<T, DefaultInitAllocator<T, false>>;
// Working memory of a sort: given back when done, not kept for the columns.
template <typename T> using ScratchPodVector = std::vector<T, DefaultInitAllocator<T, true, false>>;
// Physical row positions: a view, an order, the rows to write.
using RowList = PodVector<uint32_t>;

// Makes room for `need` elements in an array that grows as rows are
// appended: doubled, and once it takes large blocks, in whole 2 MB stretches
// that huge pages back. Fresh memory in small pages costs a fault per 4 KB on
// first touch, which a virtual machine makes dear; a huge page costs one for
// 2 MB.
template <typename Vector> void growFor(Vector &v, size_t need)
{
    if (need <= v.capacity())
        return;
    constexpr size_t size = sizeof(typename Vector::value_type);
    size_t bytes = std::max(need, 2 * v.capacity()) * size;
    if (bytes >= largeBlock)
        bytes = (bytes + hugeBlock - 1) / hugeBlock * hugeBlock;
    v.reserve(bytes / size);
}

// A text's UTF-16 units or'ed together: below 0x80 when it is ASCII, below
// 0xD800 when it holds no surrogate. One pass without branches, which
// vectorises.
inline char16_t unitsOr(QStringView text)
{
    const char16_t *units = text.utf16();
    char16_t bits = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        bits |= units[i];
    return bits;
}

// A text cell points into its column's byte arena (UTF-8). A loaded text
// equal to the row before's points at the same bytes rather than a copy of
// them: `shared` marks a cell whose bytes other cells may point at too, so
// they are never written over.
struct TextCell
{
    uint32_t off;
    uint32_t len : 31;
    uint32_t shared : 1;
};

// One field's values for every physical row. Only the vector that fits the
// type is used. `null` stays empty while the column holds no null at all.
struct Column
{
    FieldType type = FieldType::Text;
    PodVector<uint8_t> null;
    PodVector<int32_t> i32; // AutoInc, Integer, Boolean (0/1)
    PodVector<double> f64; // Float
    PodVector<int64_t> i64; // DateTime as naive local milliseconds
    PodVector<TextCell> txt; // Text
    SparsePodVector<char> arena; // bytes of the text cells
    // Arena bytes no cell points at any more, as far as known: bytes of a
    // shared cell are counted by no one, and compaction finds them.
    size_t garbage = 0;

    bool isNull(size_t row) const { return !null.empty() && null[row]; }
    void setNull(size_t row, bool value);
    void resize(size_t rows);
    void reserve(size_t rows);
    // Calls f with the vector that holds this column's values.
    template <typename F> void withValues(F &&f)
    {
        switch (type) {
        case FieldType::AutoInc:
        case FieldType::Integer:
        case FieldType::Boolean:
            f(i32);
            break;
        case FieldType::Float:
            f(f64);
            break;
        case FieldType::DateTime:
            f(i64);
            break;
        case FieldType::Text:
            f(txt);
            break;
        }
    }
    const char *textData(size_t row) const { return arena.data() + txt[row].off; }
    // Room for `len` bytes of the row's text, in place when the old text is
    // as long and no other cell shares it; throws when the arena is full.
    char *placeText(size_t row, size_t len);
    // A text equal to the row before's shares its bytes. Throws when the
    // arena is full.
    void setText(size_t row, const QByteArray &utf8);
    void setText(size_t row, QStringView text); // the same, from UTF-16
    // The same when the caller has or'ed the text's units already (unitsOr).
    void setText(size_t row, QStringView text, char16_t allUnits);
    // Drops the arena bytes no live cell points at; cells that shared bytes
    // still share them, so the arena never grows by it.
    void compactArena(const PodVector<uint8_t> &dead);
};

// All rows of a table: physical rows in insertion order; deleted rows are
// marked dead until the next compaction so that positions stay put.
struct Store
{
    QList<FieldDef> defs;
    std::vector<Column> cols;
    PodVector<uint8_t> dead; // empty while nothing is dead
    size_t rows = 0; // physical rows, dead ones included
    size_t deadCount = 0;
    int32_t nextId = 1; // next auto-increment value; never reused in a file
    int autoIncField = -1;

    void setDefs(const QList<FieldDef> &fieldDefs);
    bool isDead(size_t row) const { return !dead.empty() && dead[row]; }
    size_t liveRows() const { return rows - deadCount; }
    size_t addRow(); // a new physical row; the caller writes every field
    // A row being appended is staged past the last row (at `rows`, not yet
    // counted) so that its values can be written into the columns as they
    // are set; committing makes it the last row, dropping takes it away.
    bool rowStaged = false;
    // Every column holds cells for `room` rows: those past the last row are
    // blank (an empty text, no null flag), so that staging a row touches no
    // column until the room is used up.
    size_t room = 0;
    size_t stageRow()
    {
        if (!rowStaged) {
            if (rows >= room)
                makeRoom();
            rowStaged = true;
        }
        return rows;
    }
    size_t commitStagedRow();
    void dropStagedRow();
    void killRow(size_t row);
    // Drops dead rows; returns old → new positions (UINT32_MAX for dropped).
    RowList compact();
    // Blank cells for the next rows in every column (see `room`).
    void makeRoom();
};

// Puts `rows` in the order of their keys (keys[i] belongs to rows[i]), ties
// in the order given: a radix sort over the keys' low `bytes` bytes, in the
// smallest word that holds them. `keys` is used as scratch. The rows must
// come in ascending order, so that ties end up by row: false, and nothing
// moved, when they do not.
// The same without a second copy of keys and rows: words[i] holds rows[i]'s
// key shifted up by `rowBits` and the row in the bits below, and is sorted in
// place.
bool sortRowsInWords(uint32_t *rows, size_t count, ScratchPodVector<uint64_t> &words, int rowBits);
bool radixSortRows(uint32_t *rows, size_t count, ScratchPodVector<uint32_t> &keys, int bytes);
bool radixSortRows(uint32_t *rows, size_t count, ScratchPodVector<uint64_t> &keys, int bytes);
bool radixSortRows(
    uint32_t *rows, size_t count, ScratchPodVector<unsigned __int128> &keys, int bytes);

// Naive local date-time <-> milliseconds since the Julian day epoch.
// fitsNaive() is false for dates Qt holds whose count would not fit.
bool fitsNaive(const QDateTime &moment);
int64_t toNaive(const QDateTime &moment);
QDateTime fromNaive(int64_t value);

// Bytes one stored row takes in the fixed record layout (see recordSize()).
int recordSizeOf(const QList<FieldDef> &defs);

// Validates a field list; throws DataSetError naming the fault.
void checkFieldDefs(const QList<FieldDef> &defs);

// --- File codec ----------------------------------------------------------------
// Takes the next bytes of a file; false when they could not be written.
using ByteSink = std::function<bool(const char *data, size_t size)>;
// Writes the table file to `out` in one pass; false when a write failed.
// `rows`, when given, are the live rows to write and their order; otherwise
// every live row in physical order.
bool writeTable(const Store &store, const ByteSink &out, const RowList *rows = nullptr);
// Where a table's bytes are read from: memory, or a file open for reading
// (from its first byte), read piece by piece into the columns.
class TableBytes
{
public:
    TableBytes(const char *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    TableBytes(int fd, size_t size)
        : m_fd(fd)
        , m_size(size)
    {
    }
    size_t size() const { return m_size; }
    // The same source cut to its first `size` bytes.
    TableBytes first(size_t size) const;
    // In memory: its bytes, else null.
    const char *data() const { return m_data; }
    // Copies `n` bytes from `at` on; throws DataSetError when the file cannot
    // be read.
    void copy(size_t at, void *to, size_t n) const;

private:
    const char *m_data = nullptr;
    int m_fd = -1;
    size_t m_size = 0;
};

// Throws DataSetError with the reason only (the caller adds the file name).
Store decodeTable(const TableBytes &bytes);
// The length of the table at the start of `bytes` as its header gives it, or
// its size when the header is missing or promises more (decodeTable says
// why). Only the header is read.
size_t tableLength(const TableBytes &bytes);
// What the system says about an error number.
QString systemError(int code);

// A table file may be followed by append blocks, each adding or replacing
// rows (by their auto-increment value) and deleting rows:
//   8 bytes magic "LWBLOCK\x1a", u64 content length, content, u64 checksum
//   of everything before it in the block; the content is a table in the file
//   format above holding the rows, then u32 count and i32 values of the rows
//   deleted.
struct AppendBlock
{
    const char *table = nullptr; // the rows, a table of the file format
    size_t tableSize = 0;
    std::vector<int32_t> deleted;
};
QByteArray encodeBlock(
    const Store &store, const RowList &rows, const std::vector<int32_t> &deleted);
// How a block reads: whole; cut short, the data ending inside it (what an
// append cut off by a crash or a full disk leaves: a first part of the block,
// or zero bytes where the system had not written it yet); or damaged, all
// there but not a valid block.
enum class BlockRead { Whole, CutShort, Damaged };
// Reads the block at the start of `data`; anything but Whole takes nothing.
// `length` gets the block's size, `why` (when given) what is wrong with it.
BlockRead readBlock(
    const char *data, size_t size, AppendBlock &block, size_t &length, QString *why = nullptr);
// True when a whole block starts anywhere in `data` after its first byte:
// what follows a bad block shows whether it was the last one written.
bool wholeBlockFollows(const char *data, size_t size);

// xxHash64-style checksum, one-shot or streamed (both give the same value).
class Checksum64
{
public:
    void update(const char *data, size_t size);
    uint64_t digest() const;

private:
    void stripe(const char *p);
    uint64_t m_v[4] = { 0x9E3779B185EBCA87ULL + 0xC2B2AE3D27D4EB4FULL, 0xC2B2AE3D27D4EB4FULL, 0,
        0 - 0x9E3779B185EBCA87ULL };
    uint64_t m_total = 0;
    char m_buf[32];
    size_t m_bufLen = 0;
};
uint64_t checksum64(const char *data, size_t size);

// --- Filter parsing -------------------------------------------------------------
enum class FilterOp { Equal, GreaterEqual, LessEqual };
struct FilterTerm
{
    QString field;
    FilterOp op = FilterOp::Equal;
    QString value;
};
// Throws DataSetError when the text does not parse.
QList<FilterTerm> parseFilter(const QString &text);

} // namespace DataSetInternal
