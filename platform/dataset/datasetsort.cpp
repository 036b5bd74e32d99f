#include "platform/dataset/dataset_p.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace DataSetInternal {

namespace {

    // Byte `b` of an entry's 128-bit key: 0 is the lowest byte of k[1], 15 the
    // highest of k[0].
    unsigned keyByte(const KeyedRow &e, int b)
    {
        return unsigned(e.k[b < 8 ? 1 : 0] >> (8 * (b & 7))) & 0xffu;
    }

} // namespace

void sortKeyedRows(PodVector<KeyedRow> &entries)
{
    const size_t count = entries.size();
    if (count < 2)
        return;
    // One pass counts every key byte; it also checks that the rows come in
    // ascending order, which a stable sort needs to give ties by row.
    std::vector<std::array<uint32_t, 256>> counts(16);
    bool ascending = true;
    uint32_t previous = entries[0].row;
    for (size_t i = 0; i < count; ++i) {
        const KeyedRow &e = entries[i];
        ascending &= i == 0 || previous < e.row;
        previous = e.row;
        for (int b = 0; b < 8; ++b) {
            ++counts[size_t(b)][(e.k[1] >> (8 * b)) & 0xff];
            ++counts[size_t(b + 8)][(e.k[0] >> (8 * b)) & 0xff];
        }
    }
    if (!ascending) {
        std::sort(entries.begin(), entries.end(), [](const KeyedRow &a, const KeyedRow &b) {
            if (a.k[0] != b.k[0])
                return a.k[0] < b.k[0];
            if (a.k[1] != b.k[1])
                return a.k[1] < b.k[1];
            return a.row < b.row;
        });
        return;
    }
    // Least significant byte first, one stable scatter per byte that is not
    // the same in every entry (account numbers and symbols differ in few).
    PodVector<KeyedRow> scratch;
    KeyedRow *from = entries.data();
    KeyedRow *to = nullptr;
    for (int b = 0; b < 16; ++b) {
        std::array<uint32_t, 256> &place = counts[size_t(b)];
        if (place[keyByte(from[0], b)] == count)
            continue;
        if (!to) {
            scratch.resize(count);
            to = scratch.data();
        }
        uint32_t sum = 0;
        for (uint32_t &slot : place) {
            const uint32_t n = slot;
            slot = sum;
            sum += n;
        }
        for (size_t i = 0; i < count; ++i)
            to[place[keyByte(from[i], b)]++] = from[i];
        std::swap(from, to);
    }
    if (from != entries.data())
        entries.swap(scratch);
}

} // namespace DataSetInternal
