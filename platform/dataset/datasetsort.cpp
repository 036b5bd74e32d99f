#include "platform/dataset/dataset_p.h"

#include <cstring>
#include <utility>
#include <vector>

namespace DataSetInternal {

namespace {

    // Least significant byte first, one stable scatter of keys and rows per byte.
    template <typename Key>
    bool radixSort(uint32_t *rows, size_t count, PodVector<Key> &keys, int bytes)
    {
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
        PodVector<Key> keyScratch(count);
        RowList rowScratch(count);
        Key *fromKeys = keys.data(), *toKeys = keyScratch.data();
        uint32_t *fromRows = rows, *toRows = rowScratch.data();
        for (int b = 0; b < bytes; ++b) {
            uint32_t *place = counts.data() + size_t(b) * 256;
            uint32_t sum = 0;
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
            std::swap(fromKeys, toKeys);
            std::swap(fromRows, toRows);
        }
        if (fromRows != rows)
            std::memcpy(rows, fromRows, count * sizeof(uint32_t));
        return true;
    }

} // namespace

bool radixSortRows(uint32_t *rows, size_t count, PodVector<uint32_t> &keys, int bytes)
{
    return radixSort(rows, count, keys, bytes);
}

bool radixSortRows(uint32_t *rows, size_t count, PodVector<uint64_t> &keys, int bytes)
{
    return radixSort(rows, count, keys, bytes);
}

bool radixSortRows(uint32_t *rows, size_t count, PodVector<unsigned __int128> &keys, int bytes)
{
    return radixSort(rows, count, keys, bytes);
}

} // namespace DataSetInternal
