/*
 * Sorts row numbers by packed unsigned keys in two ways: a least-significant-byte radix sort over
 * a separate key array of 32, 64 or 128 bits, moving keys and rows together one byte per pass, and
 * an in-place most-significant-byte radix sort over 64-bit words that hold the key above the row.
 * Both take rows that must already come in strictly ascending order and return false otherwise, so
 * that equal keys end in row order; the caller then sorts another way. Scratch room comes from
 * ScratchPodVector.
 */
#include "platform/dataset/dataset_p.h"

#include <cstring>
#include <utility>
#include <vector>

namespace DataSetInternal {

namespace {

    // Least significant byte first, one stable scatter of keys and rows per byte.
    template <typename Key>
    bool radixSort(uint32_t *rows, size_t count, ScratchPodVector<Key> &keys, int bytes)
    {
        // Each pass is stable, so equal keys keep their input order; only when that order is
        // ascending by row does it match the row tie-break of the index order.
        for (size_t i = 1; i < count; ++i)
            if (rows[i - 1] >= rows[i])
                return false;
        if (bytes == 0)
            return true;
        const auto byteOf = [](Key key, int b) { return unsigned(key >> (8 * b)) & 0xffu; };
        // One pass counts every byte.
        std::vector<uint32_t> counts(size_t(bytes) * 256);
        for (size_t i = 0; i < count; ++i)
            for (int b = 0; b < bytes; ++b)
                ++counts[size_t(b) * 256 + byteOf(keys[i], b)];
        ScratchPodVector<Key> keyScratch(count);
        ScratchPodVector<uint32_t> rowScratch(count);
        Key *fromKeys = keys.data(), *toKeys = keyScratch.data();
        uint32_t *fromRows = rows, *toRows = rowScratch.data();
        for (int b = 0; b < bytes; ++b) {
            uint32_t *place = counts.data() + size_t(b) * 256;
            uint32_t sum = 0;
            // Counts turn into start slots: counts 2, 0, 3 for the values 0, 1, 2 give starts 0,
            // 2, 2.
            for (int v = 0; v < 256; ++v) {
                const uint32_t n = place[v];
                place[v] = sum;
                sum += n;
            }
            const bool keysNeeded = b + 1 < bytes; // the last pass moves the rows alone
            for (size_t i = 0; i < count; ++i) {
                const uint32_t at = place[byteOf(fromKeys[i], b)]++;
                if (keysNeeded)
                    toKeys[at] = fromKeys[i];
                toRows[at] = fromRows[i];
            }
            // The buffers alternate each pass; after an odd number of passes the rows sit in the
            // scratch buffer and are copied back below.
            std::swap(fromKeys, toKeys);
            std::swap(fromRows, toRows);
        }
        if (fromRows != rows)
            std::memcpy(rows, fromRows, count * sizeof(uint32_t));
        return true;
    }

    // Most significant digit first, in place: each level puts the words in
    // 256 buckets by the 8 bits from `shift` on, then sorts each bucket by
    // the bits below.
    void sortWordsInPlace(uint64_t *words, size_t count, int shift)
    {
        // Insertion sort on the whole word for small buckets: it orders the lower bytes too, so no
        // deeper level is needed.
        if (count <= 32) {
            for (size_t i = 1; i < count; ++i)
                for (size_t j = i; j > 0 && words[j - 1] > words[j]; --j)
                    std::swap(words[j - 1], words[j]);
            return;
        }
        const auto digit = [shift](uint64_t w) { return unsigned(w >> shift) & 0xffu; };
        size_t counts[256] = {};
        for (size_t i = 0; i < count; ++i)
            ++counts[digit(words[i])];
        // When one bucket would hold every word, the scatter is skipped and the next lower byte is
        // tried.
        if (counts[digit(words[0])] == count) { // every word has this digit
            if (shift > 0)
                sortWordsInPlace(words, count, shift - 8);
            return;
        }
        size_t next[256], end[256];
        for (size_t b = 0, at = 0; b < 256; ++b) {
            next[b] = at;
            at += counts[b];
            end[b] = at;
        }
        // Each word taken from bucket b's next free slot is swapped to its own bucket's next slot
        // until a word belonging to b comes back; next[] advances as slots fill, so every word
        // moves at most a few times.
        for (unsigned b = 0; b < 256; ++b)
            while (next[b] < end[b]) {
                uint64_t w = words[next[b]];
                for (unsigned d = digit(w); d != b; d = digit(w))
                    std::swap(w, words[next[d]++]);
                words[next[b]++] = w;
            }
        if (shift == 0)
            return;
        // Only buckets of two or more words go on to the byte below.
        for (size_t b = 0, at = 0; b < 256; at += counts[b++])
            if (counts[b] > 1)
                sortWordsInPlace(words + at, counts[b], shift - 8);
    }

} // namespace

bool sortRowsInWords(uint32_t *rows, size_t count, ScratchPodVector<uint64_t> &words, int rowBits)
{
    for (size_t i = 1; i < count; ++i)
        if (rows[i - 1] >= rows[i])
            return false;
    // Words are unique (each holds its row), so sorting them whole puts ties
    // in the order of their rows.
    sortWordsInPlace(words.data(), count, 56);
    // For rowBits 10 the mask is 0x3FF: the low ten bits hold the row, the bits above hold the
    // key.
    const uint64_t rowMask = rowBits >= 64 ? ~uint64_t(0) : (uint64_t(1) << rowBits) - 1;
    for (size_t i = 0; i < count; ++i)
        rows[i] = uint32_t(words[i] & rowMask);
    return true;
}

// Thin overloads that instantiate the template for the three key widths.
bool radixSortRows(uint32_t *rows, size_t count, ScratchPodVector<uint32_t> &keys, int bytes)
{
    return radixSort(rows, count, keys, bytes);
}

bool radixSortRows(uint32_t *rows, size_t count, ScratchPodVector<uint64_t> &keys, int bytes)
{
    return radixSort(rows, count, keys, bytes);
}

bool radixSortRows(
    uint32_t *rows, size_t count, ScratchPodVector<unsigned __int128> &keys, int bytes)
{
    return radixSort(rows, count, keys, bytes);
}

} // namespace DataSetInternal
