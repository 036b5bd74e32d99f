#include "platform/dataset/dataset_p.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unordered_map>

// Large blocks for the columns of big tables. Memory the system hands out
// for the first time is costly to touch (a fault per 4 KB page, and more in
// a virtual machine), so blocks are entered whole when mapped, and a block a
// closed table gave back is kept for the next table that opens, as the heap
// keeps what is freed: closing and opening a table again costs no new memory.
// A table that grew since (History gains rows at every save) asks for
// longer blocks than it gave back: a kept block a little too short is grown
// rather than left beside a new one, and what is kept never exceeds the most
// the tables held at once, however often they are opened again.

namespace DataSetInternal {

namespace {

    constexpr size_t pageSize = 4096;
    // Blocks kept for reuse, at most this much in all and never more than the
    // tables held at once at their largest; the rest goes back.
    constexpr size_t keptMost = size_t(512) << 20;

    size_t pagesFor(size_t bytes)
    {
        return (bytes + pageSize - 1) / pageSize * pageSize;
    }

    struct Blocks
    {
        std::mutex lock;
        std::unordered_map<void *, size_t> inUse; // block -> its mapped length
        std::multimap<size_t, void *> kept; // length -> block
        size_t keptBytes = 0;
        size_t inUseBytes = 0;
        size_t inUseMost = 0; // the most ever in use at once

        void take(void *block, size_t length)
        {
            inUse.emplace(block, length);
            inUseBytes += length;
            inUseMost = std::max(inUseMost, inUseBytes);
        }
        size_t keptLimit() const { return std::min(keptMost, inUseMost); }
    };

    Blocks &blocks()
    {
        static Blocks *all = new Blocks; // never destroyed: tables may close during exit
        return *all;
    }

    // Enters the pages of a fresh stretch of a block at once (see mapBlock).
    void populate(void *start, size_t length)
    {
        ::madvise(start, length, MADV_POPULATE_WRITE);
    }

    void *mapBlock(size_t length, bool enter)
    {
        // Mapped with room to start on a 2 MB boundary, the rest given back:
        // only whole aligned 2 MB stretches can be backed by huge pages. The
        // stretch after the last of them stays in small pages, so that no more
        // memory is entered than was asked for.
        void *raw = ::mmap(nullptr, length + hugeBlock, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + hugeBlock - 1) / hugeBlock * hugeBlock;
        if (aligned > start)
            ::munmap(raw, aligned - start);
        if (const size_t tail = start + length + hugeBlock - (aligned + length))
            ::munmap(reinterpret_cast<void *>(aligned + length), tail);
        void *block = reinterpret_cast<void *>(aligned);
        if (const size_t huge = length / hugeBlock * hugeBlock)
            ::madvise(block, huge, MADV_HUGEPAGE);
        // Every page entered in one call: far cheaper than a fault per page.
        // Not known to kernels before 5.14, which then fault as before.
        if (enter)
            populate(block, length);
        return block;
    }

} // namespace

void *allocateLarge(size_t bytes, bool enter)
{
    const size_t length = pagesFor(bytes);
    Blocks &b = blocks();
    std::lock_guard<std::mutex> guard(b.lock);
    // The smallest kept block that fits, unless it would waste more than
    // half of itself.
    const auto fits = b.kept.lower_bound(length);
    if (fits != b.kept.end() && fits->first / 2 <= length) {
        void *block = fits->second;
        b.take(block, fits->first);
        b.keptBytes -= fits->first;
        b.kept.erase(fits);
        return block;
    }
    // The longest kept block shorter than asked, when it is at least half
    // of it, grows to the length: its pages are entered already.
    if (fits != b.kept.begin()) {
        const auto shorter = std::prev(fits);
        if (shorter->first >= length / 2) {
            void *grown = ::mremap(shorter->second, shorter->first, length, MREMAP_MAYMOVE);
            if (grown != MAP_FAILED) {
                if (enter)
                    populate(static_cast<char *>(grown) + shorter->first, length - shorter->first);
                b.keptBytes -= shorter->first;
                b.kept.erase(shorter);
                b.take(grown, length);
                return grown;
            }
        }
    }
    void *block = mapBlock(length, enter);
    b.take(block, length);
    return block;
}

void freeLarge(void *p, size_t, bool keep)
{
    Blocks &b = blocks();
    std::lock_guard<std::mutex> guard(b.lock);
    const auto it = b.inUse.find(p);
    if (it == b.inUse.end())
        return;
    const size_t length = it->second;
    b.inUse.erase(it);
    b.inUseBytes -= length;
    // Room is made by giving back the shortest kept blocks: the tables that
    // grow need the long ones.
    while (keep && b.keptBytes + length > b.keptLimit() && !b.kept.empty()
        && b.kept.begin()->first < length) {
        const auto shortest = b.kept.begin();
        ::munmap(shortest->second, shortest->first);
        b.keptBytes -= shortest->first;
        b.kept.erase(shortest);
    }
    if (!keep || b.keptBytes + length > b.keptLimit()) {
        ::munmap(p, length);
        return;
    }
    b.kept.emplace(length, p);
    b.keptBytes += length;
}

void releaseUnwritten(void *from, size_t bytes)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(from);
    const uintptr_t start = (at + pageSize - 1) / pageSize * pageSize;
    const uintptr_t end = (at + bytes) / pageSize * pageSize;
    if (end > start)
        ::madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
}

size_t largeBytesInUse()
{
    Blocks &b = blocks();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.inUseBytes;
}

size_t largeBytesKept()
{
    Blocks &b = blocks();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.keptBytes;
}

} // namespace DataSetInternal
