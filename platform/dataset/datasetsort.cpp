#include "platform/dataset/dataset_p.h"

#include <array>
#include <cstring>
#include <utility>

namespace DataSetInternal {

namespace {

// Byte `b` of a key of `Words` 64-bit words, the less significant first.
template <int Words> unsigned keyByte(const uint64_t *key, int b)
{
    return unsigned(key[b / 8] >> (8 * (b % 8))) & 0xffu;
}

// Least significant byte first, one stable scatter of keys and rows per byte.
template <int Words> void radixSort(uint32_t *rows, size_t count, uint64_t *keys, int bytes)
{
    // One pass counts every byte.
    std::array<std::array<uint32_t, 256>, 8 * Words> counts{};
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < bytes; ++b)
            ++counts[size_t(b)][keyByte<Words>(keys + i * Words, b)];
    PodVector<uint64_t> keyScratch(count * Words);
    RowList rowScratch(count);
    uint64_t *fromKeys = keys, *toKeys = keyScratch.data();
    uint32_t *fromRows = rows, *toRows = rowScratch.data();
    for (int b = 0; b < bytes; ++b) {
        std::array<uint32_t, 256> &place = counts[size_t(b)];
        uint32_t sum = 0;
        for (uint32_t &slot : place) {
            const uint32_t n = slot;
            slot = sum;
            sum += n;
        }
        const bool keysNeeded = b + 1 < bytes; // the last pass moves the rows alone
        for (size_t i = 0; i < count; ++i) {
            const uint64_t *key = fromKeys + i * Words;
            const uint32_t at = place[keyByte<Words>(key, b)]++;
            if (keysNeeded)
                for (int w = 0; w < Words; ++w)
                    toKeys[size_t(at) * Words + w] = key[w];
            toRows[at] = fromRows[i];
        }
        std::swap(fromKeys, toKeys);
        std::swap(fromRows, toRows);
    }
    if (fromRows != rows)
        std::memcpy(rows, fromRows, count * sizeof(uint32_t));
}

} // namespace

bool radixSortRows(uint32_t *rows, size_t count, PodVector<uint64_t> &keys, int bytes)
{
    for (size_t i = 1; i < count; ++i)
        if (rows[i - 1] >= rows[i])
            return false;
    if (bytes > 8)
        radixSort<2>(rows, count, keys.data(), bytes);
    else if (bytes > 0)
        radixSort<1>(rows, count, keys.data(), bytes);
    return true;
}

} // namespace DataSetInternal
