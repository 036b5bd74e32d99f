// The table's index order: kept for every live row, sorted by keys packed
// next to the rows.

#include "platform/dataset/datasetimpl.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using namespace DataSetInternal;

// Compares field by field in index order; the row number decides last, so two different rows never
// compare equal and the order is strict and total.
bool DataSet::Impl::less(uint32_t a, uint32_t b) const
{
    for (int f : indexFields) {
        const int c = compareCells(store.cols[size_t(f)], a, b);
        if (c != 0)
            return c < 0;
    }
    return a < b;
}

// With a valid order only the rows posted since are merged in; otherwise the order is rebuilt from
// every live row.
void DataSet::Impl::ensureOrdered()
{
    if (orderedValid) {
        mergeOrderedPosted();
        return;
    }
    // The posted rows are dropped, as the rebuild below takes them with all others.
    orderedPosted.clear();
    ordered.clear();
    // Room for the rows posted after a load, which would otherwise
    // move the whole order at the first one.
    ordered.reserve(store.liveRows() + store.liveRows() / 64 + 16);
    // Rows are gathered in ascending row order, which the radix sorts need to break ties by row.
    for (size_t r = 0; r < store.rows; ++r)
        if (!store.isDead(r))
            ordered.push_back(uint32_t(r));
    sortRows(ordered);
    orderedValid = true;
}

// Collects the leading index fields that are Text and pinned by an Equal term with a non-null key,
// stopping at the first field that is not; with several such terms on one field the last one wins.
// The pointers point into terms and hold only while terms is unchanged.
std::vector<std::pair<int, const Key *>> DataSet::Impl::pinnedPrefix() const
{
    std::vector<std::pair<int, const Key *>> out;
    for (int f : indexFields) {
        if (store.cols[size_t(f)].type != FieldType::Text)
            break;
        const Key *key = nullptr;
        for (const Term &t : terms)
            if (t.field == f && t.op == FilterOp::Equal && !t.key.null)
                key = &t.key;
        if (!key)
            break;
        out.emplace_back(f, key);
    }
    return out;
}

auto DataSet::Impl::equalRange(const RowList &rows,
    const std::vector<std::pair<int, const Key *>> &keys) const -> std::pair<RowIt, RowIt>
{
    // No pinned fields: every row matches.
    if (keys.empty())
        return { rows.begin(), rows.end() };
    auto cmp = [&](uint32_t row) {
        bool comparable;
        for (const auto &[f, key] : keys)
            if (const int c = compareKey(store.cols[size_t(f)], row, *key, comparable))
                return c;
        return 0;
    };
    // The rows must be sorted by the index, so the rows below the keys come first; the first
    // search finds the first row not below them, the second the first row past those equal to
    // them.
    const auto from
        = std::partition_point(rows.begin(), rows.end(), [&](uint32_t r) { return cmp(r) < 0; });
    const auto to = std::partition_point(from, rows.end(), [&](uint32_t r) { return cmp(r) == 0; });
    return { from, to };
}

inline bool DataSet::Impl::sameShortText(const Column &c, uint32_t a, uint32_t b)
{
    const uint32_t la = textLength(c, a), lb = textLength(c, b);
    // Returns true only for equal texts shorter than eight bytes; false means only "not shown
    // equal", and the caller then compares the cells.
    if (la != lb || la >= 8)
        return false;
    if (la == 0)
        return true;
    const TextCell &x = c.txt[a], &y = c.txt[b];
    // Eight bytes are read from each offset, so both need eight bytes of arena after them.
    if (size_t(x.off) + 8 > c.arena.size() || size_t(y.off) + 8 > c.arena.size())
        return false;
    uint64_t wa, wb;
    std::memcpy(&wa, c.arena.data() + x.off, 8);
    std::memcpy(&wb, c.arena.data() + y.off, 8);
    // The mask keeps 8 * la bits, 24 for la 3, so bytes after the texts do not count.
    return ((wa ^ wb) & (~uint64_t(0) >> (64 - 8 * la))) == 0;
}

// less(), for the check that runs over every row of a stored table at each
// open: neighbours there mostly hold the same account and symbol, which
// shows without a call or a byte-wise compare.
inline bool DataSet::Impl::inOrder(uint32_t a, uint32_t b) const
{
    for (int f : indexFields) {
        const Column &c = store.cols[size_t(f)];
        // Equal short texts skip the compare; in every other case this gives the same answer as
        // less().
        if (c.type == FieldType::Text && sameShortText(c, a, b))
            continue;
        if (const int order = compareCells(c, a, b))
            return order < 0;
    }
    return a < b;
}

void DataSet::Impl::sortRows(RowList &rows) const
{
    // head counts the rows at the front already in order.
    size_t head = rows.empty() ? 0 : 1;
    while (head < rows.size() && inOrder(rows[head - 1], rows[head]))
        ++head;
    if (head == rows.size())
        return;
    // For 1000 rows with 900 already in order only the last 100 are sorted and merged; with 300 in
    // order all 1000 are sorted.
    if (head < rows.size() / 2) {
        sortByKeys(rows.begin(), rows.end());
        return;
    }
    sortByKeys(rows.begin() + std::ptrdiff_t(head), rows.end());
    std::inplace_merge(rows.begin(), rows.begin() + std::ptrdiff_t(head), rows.end(),
        [this](uint32_t a, uint32_t b) { return less(a, b); });
}

void DataSet::Impl::orderedRemove(uint32_t row)
{
    // An invalid order is rebuilt whole later, so nothing is kept up.
    if (!orderedValid)
        return;
    // A row posted but not yet merged is only in orderedPosted, so that list is searched first.
    if (const auto posted = std::find(orderedPosted.begin(), orderedPosted.end(), row);
        posted != orderedPosted.end()) {
        orderedPosted.erase(posted);
        return;
    }
    const auto it = std::find(ordered.begin(), ordered.end(), row);
    if (it != ordered.end())
        ordered.erase(it);
}

void DataSet::Impl::orderedInsert(uint32_t row)
{
    // Posted rows stay unsorted until the next ensureOrdered merges them.
    if (orderedValid)
        orderedPosted.push_back(row);
}

void DataSet::Impl::mergeOrderedPosted()
{
    if (orderedPosted.empty())
        return;
    const auto byIndex = [this](uint32_t a, uint32_t b) { return less(a, b); };
    // The posted rows are sorted, then merged from the back so that each old row moves at most
    // once.
    std::sort(orderedPosted.begin(), orderedPosted.end(), byIndex);
    size_t from = ordered.size();
    size_t to = from + orderedPosted.size();
    ordered.resize(to);
    // For ordered A C E and posted B D: D finds E at slot 2, E moves to slot 4, D goes to 3; B
    // finds C at slot 1, C moves to 2, B goes to 1, giving A B C D E.
    for (size_t i = orderedPosted.size(); i-- > 0;) {
        const uint32_t row = orderedPosted[i];
        const size_t at = size_t(
            std::upper_bound(ordered.begin(), ordered.begin() + std::ptrdiff_t(from), row, byIndex)
            - ordered.begin());
        std::memmove(ordered.data() + (to - (from - at)), ordered.data() + at,
            (from - at) * sizeof(uint32_t));
        to -= from - at;
        from = at;
        ordered[--to] = row;
    }
    orderedPosted.clear();
}

// Inline, as shortTextKey: they run twice for every row a sort keys, and a
// call each time costs as much as the key.
inline uint64_t DataSet::Impl::textKey(const Column &c, size_t row, uint32_t len)
{
    // The first eight bytes read big-endian, so unsigned comparison of keys follows byte order;
    // bytes past the text are masked off, so "abc" gives 0x6162630000000000.
    if (len == 0)
        return 0;
    const uint32_t off = c.txt[row].off;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(c.arena.data()) + off;
    if (size_t(off) + 8 <= c.arena.size()) {
        const uint64_t k = qFromBigEndian<quint64>(p);
        return len >= 8 ? k : k & ~uint64_t(0) << (64 - 8 * len);
    }
    // Near the arena's end fewer than eight bytes remain, so the key is built a byte at a time.
    uint64_t k = 0;
    for (uint32_t i = 0; i < std::min<uint32_t>(len, 8); ++i)
        k |= uint64_t(p[i]) << (56 - 8 * i);
    return k;
}

// Returns a key whose unsigned order follows the cell's, with aux holding the text length, or 0
// for a null and 1 for a set value of other types.
uint64_t DataSet::Impl::sortKey(const Column &c, size_t row, uint32_t &aux)
{
    if (c.type == FieldType::Text) {
        aux = textLength(c, row);
        return textKey(c, row, aux);
    }
    if (c.isNull(row)) {
        aux = 0;
        return 0;
    }
    aux = 1;
    switch (c.type) {
    case FieldType::Float: {
        double d = c.f64[row];
        // All NaNs become one NaN and -0 becomes 0, so equal values give equal keys.
        if (std::isnan(d))
            d = std::numeric_limits<double>::quiet_NaN();
        else if (d == 0)
            d = 0.0; // -0 equals 0
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        // Negative values have every bit inverted and positive ones gain the sign bit, so -1.0
        // gives 0x400F... and 1.0 gives 0xBFF0..., and unsigned order is numeric order.
        return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
    }
    case FieldType::DateTime:
        // Flipping the sign bit turns signed order into unsigned order; the default case does the
        // same in 32 bits.
        return uint64_t(c.i64[row]) ^ (uint64_t(1) << 63);
    default:
        return uint64_t(uint32_t(c.i32[row]) ^ 0x80000000u);
    }
}

bool DataSet::Impl::textIndexOfTwo() const
{
    // True when there are at most two index fields and every one is Text.
    return indexFields.size() <= 2
        && std::all_of(indexFields.begin(), indexFields.end(),
            [this](int f) { return store.cols[size_t(f)].type == FieldType::Text; });
}

inline bool DataSet::Impl::shortTextKey(uint32_t row, unsigned __int128 &key) const
{
    uint64_t k[2] = { 0, 0 };
    for (size_t f = 0; f < indexFields.size(); ++f) {
        const Column &c = store.cols[size_t(indexFields[f])];
        const uint32_t len = textLength(c, row);
        // Eight bytes or more do not fit the key whole, and the caller falls back to the general
        // sort.
        if (len >= 8)
            return false;
        // A text under eight bytes leaves the key's low byte zero, so the length fits there: it
        // keeps byte order and tells "a" from "a" followed by a zero byte.
        k[f] = textKey(c, row, len) | len;
    }
    // The first field takes the high 64 bits; with one field the low half stays zero.
    key = static_cast<unsigned __int128>(k[0]) << 64 | k[1];
    return true;
}

bool DataSet::Impl::sortByShortTexts(RowList::iterator begin, size_t count) const
{
    using Wide = unsigned __int128;
    Wide key = 0, any = 0, all = ~Wide(0);
    for (size_t i = 0; i < count; ++i) {
        if (!shortTextKey(begin[std::ptrdiff_t(i)], key))
            return false;
        any |= key;
        all &= key;
    }
    // Runs of up to eight differing bytes, most significant first.
    struct Run
    {
        int shift;
        int bits;
        uint64_t mask;
    };
    std::vector<Run> runs;
    int bytes = 0;
    // Bits set in some keys but not in all; a byte with none of them is the same in every key and
    // is left out of the sort.
    const Wide differ = any ^ all;
    for (int b = 15; b >= 0; --b) {
        if (!((differ >> (8 * b)) & 0xff))
            continue;
        // The byte directly below the last run's lowest byte joins it until the run has 64 bits.
        if (!runs.empty() && runs.back().shift == 8 * (b + 1) && runs.back().bits < 64) {
            runs.back().shift -= 8;
            runs.back().bits += 8;
            runs.back().mask = runs.back().mask << 8 | 0xff;
        } else {
            runs.push_back({ 8 * b, 8, 0xff });
        }
        ++bytes;
    }
    // A row's key with only the differing bytes, side by side.
    const auto packedKey = [&](uint32_t row) {
        shortTextKey(row, key);
        Wide out = 0;
        for (const Run &run : runs)
            out = out << run.bits | (uint64_t(key >> run.shift) & run.mask);
        return out;
    };
    // Packed into the smallest word that holds them: every byte less per
    // key is memory the sort need not enter for the first time.
    const auto sortPacked = [&](auto zero) {
        using Packed = decltype(zero);
        ScratchPodVector<Packed> packed(count);
        for (size_t i = 0; i < count; ++i)
            packed[i] = Packed(packedKey(begin[std::ptrdiff_t(i)]));
        // The packed runs fill the low `bytes` bytes, which is what the radix sort reads.
        return radixSortRows(&*begin, count, packed, bytes);
    };
    // Keys short enough to share a word with their row are sorted in that
    // word: half the memory of keys and rows sorted side by side.
    const int rowBits = std::bit_width(uint32_t(store.rows));
    if (8 * bytes + rowBits <= 64) {
        ScratchPodVector<uint64_t> words(count);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t row = begin[std::ptrdiff_t(i)];
            words[i] = uint64_t(packedKey(row)) << rowBits | row;
        }
        return sortRowsInWords(&*begin, count, words, rowBits);
    }
    // Up to eight bytes fit a 64-bit key; more need 128 bits.
    return bytes <= 8 ? sortPacked(uint64_t()) : sortPacked(Wide());
}

void DataSet::Impl::sortByKeys(RowList::iterator begin, RowList::iterator end) const
{
    const size_t count = size_t(end - begin);
    if (textIndexOfTwo() && sortByShortTexts(begin, count))
        return;
    // Only the first two index fields are keyed ahead; any further field is compared cell by cell.
    const size_t keyed = std::min<size_t>(indexFields.size(), 2);
    const Column *kc[2] = { &store.cols[size_t(indexFields[0])],
        keyed > 1 ? &store.cols[size_t(indexFields[1])] : nullptr };
    ScratchPodVector<SortEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        SortEntry &e = entries[i];
        e.row = begin[std::ptrdiff_t(i)];
        // Zero second key and length, so a one-field index compares equal there.
        e.k[1] = 0;
        e.aux[1] = 0;
        for (size_t f = 0; f < keyed; ++f)
            e.k[f] = sortKey(*kc[f], e.row, e.aux[f]);
    }
    std::sort(entries.begin(), entries.end(), [&](const SortEntry &a, const SortEntry &b) {
        for (size_t f = 0; f < keyed; ++f) {
            if (a.k[f] != b.k[f])
                return kc[f]->type == FieldType::Text || a.aux[f] == b.aux[f] ? a.k[f] < b.k[f]
                                                                              : a.aux[f] < b.aux[f];
            if (kc[f]->type == FieldType::Text) {
                // Texts of at most eight bytes are whole in their keys, so with equal keys the
                // shorter goes first; longer texts need the full compare.
                if (a.aux[f] <= 8 && b.aux[f] <= 8) {
                    if (a.aux[f] != b.aux[f])
                        return a.aux[f] < b.aux[f];
                } else if (const int c = compareCells(*kc[f], a.row, b.row)) {
                    return c < 0;
                }
            } else if (a.aux[f] != b.aux[f]) {
                return a.aux[f] < b.aux[f];
            }
        }
        for (size_t f = keyed; f < indexFields.size(); ++f)
            if (const int c = compareCells(store.cols[size_t(indexFields[f])], a.row, b.row))
                return c < 0;
        // The row number breaks ties, as less() does.
        return a.row < b.row;
    });
    for (size_t i = 0; i < count; ++i)
        begin[std::ptrdiff_t(i)] = entries[i].row;
}
