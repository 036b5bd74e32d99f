#include "platform/dataset/dataset_p.h"

#include <sys/mman.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

// Large blocks for the columns of big tables. Memory the system hands out
// for the first time is costly to touch (a fault per 4 KB page, and more in
// a virtual machine), so blocks are entered whole when mapped, and a block a
// closed table gave back is kept for the next table that opens, as the heap
// keeps what is freed: closing and opening a table again costs no new memory.

namespace DataSetInternal {

namespace {

constexpr size_t pageSize = 4096;
// Blocks kept for reuse, at most this much in all; the rest goes back.
constexpr size_t keptMost = size_t(512) << 20;

size_t pagesFor(size_t bytes)
{
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

struct Blocks
{
    std::mutex lock;
    std::unordered_map<void *, size_t> inUse; // block -> its mapped length
    std::multimap<size_t, void *> kept;       // length -> block
    size_t keptBytes = 0;
};

Blocks &blocks()
{
    static Blocks *all = new Blocks; // never destroyed: tables may close during exit
    return *all;
}

void *mapBlock(size_t length)
{
    // Mapped with room to start on a 2 MB boundary, the rest given back:
    // only whole aligned 2 MB stretches can be backed by huge pages. The
    // stretch after the last of them stays in small pages, so that no more
    // memory is entered than was asked for.
    void *raw = ::mmap(nullptr, length + hugeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
    ::madvise(block, length, MADV_POPULATE_WRITE);
    return block;
}

} // namespace

void *allocateLarge(size_t bytes)
{
    const size_t length = pagesFor(bytes);
    Blocks &b = blocks();
    std::lock_guard<std::mutex> guard(b.lock);
    // The smallest kept block that fits, unless it would waste more than
    // half of itself.
    if (const auto it = b.kept.lower_bound(length); it != b.kept.end() && it->first / 2 <= length) {
        void *block = it->second;
        b.inUse.emplace(block, it->first);
        b.keptBytes -= it->first;
        b.kept.erase(it);
        return block;
    }
    void *block = mapBlock(length);
    b.inUse.emplace(block, length);
    return block;
}

void freeLarge(void *p, size_t)
{
    Blocks &b = blocks();
    std::lock_guard<std::mutex> guard(b.lock);
    const auto it = b.inUse.find(p);
    if (it == b.inUse.end())
        return;
    const size_t length = it->second;
    b.inUse.erase(it);
    if (b.keptBytes + length <= keptMost) {
        b.kept.emplace(length, p);
        b.keptBytes += length;
    } else {
        ::munmap(p, length);
    }
}

} // namespace DataSetInternal
