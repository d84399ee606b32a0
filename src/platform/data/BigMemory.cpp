// Large blocks of a dataset's store: mapped directly and asked for huge pages.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/data/BigArray.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qz::data {

#if defined(__linux__)

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
std::size_t RoundUp(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// Released blocks kept for the next store (closing and reopening a year's
// datasets, reloading a packet): memory fresh from the system has to be cleared
// page by page first, which costs about as much as filling it. At most kKeep
// bytes are kept; the rest goes back to the system.
constexpr std::size_t kKeep = std::size_t(512) << 20;
std::mutex cacheLock;
std::vector<std::pair<void*, std::size_t>> cache;
std::size_t cachedBytes = 0;

void* FromCache(std::size_t len) {
    std::lock_guard<std::mutex> g(cacheLock);
    std::size_t best = cache.size();
    for (std::size_t i = 0; i < cache.size(); ++i) {
        const std::size_t l = cache[i].second;
        if (l >= len && l / 2 <= len && (best == cache.size() || l < cache[best].second)) best = i;
    }
    if (best == cache.size()) return nullptr;
    auto [p, l] = cache[best];
    cache.erase(cache.begin() + std::ptrdiff_t(best));
    cachedBytes -= l;
    // The block keeps exactly len bytes, so that releasing it later unmaps all of it.
    if (l > len) ::munmap(static_cast<char*>(p) + len, l - len);
    return p;
}

// A fresh block of len bytes (a multiple of the huge page) starting on a huge-page
// boundary. One huge page more than needed is mapped; the unused head and tail are
// given back at once.
void* MapAligned(std::size_t len) {
    void* raw = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::size_t tail = start + len + kHugePage - (aligned + len);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + len), tail);
    ::madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);  // a hint: failure is harmless
    return reinterpret_cast<void*>(aligned);
}
}  // namespace

void* AllocateBig(std::size_t bytes) {
    const std::size_t len = RoundUp(bytes);
    if (void* p = FromCache(len)) return p;
    return MapAligned(len);
}

void* ReallocateBig(void* p, std::size_t oldBytes, std::size_t newBytes) {
    const std::size_t oldLen = RoundUp(oldBytes), len = RoundUp(newBytes);
    if (len <= oldLen) return p;
    // In place when the addresses after the block are free.
    if (::mremap(p, oldLen, len, 0) != MAP_FAILED) {
        ::madvise(p, len, MADV_HUGEPAGE);
        return p;
    }
    // Otherwise the filled pages move to the head of a fresh aligned block: nothing
    // is copied, and the old and new copies are never resident together.
    void* to = MapAligned(len);
    if (::mremap(p, oldLen, oldLen, MREMAP_MAYMOVE | MREMAP_FIXED, to) == MAP_FAILED) {
        std::memcpy(to, p, oldLen);
        ::munmap(p, oldLen);
    }
    return to;
}

bool MoveBigPages(void* from, std::size_t blockBytes, std::size_t bytes, void* to) {
    const std::size_t len = RoundUp(blockBytes);
    if (bytes == 0 || bytes > len || bytes % kHugePage != 0) return false;
    if (::mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) == MAP_FAILED) return false;
    if (len > bytes) ::munmap(static_cast<char*>(from) + bytes, len - bytes);
    return true;
}

void ReleaseBig(void* p, std::size_t bytes) {
    if (!p) return;
    const std::size_t len = RoundUp(bytes);
    {
        std::lock_guard<std::mutex> g(cacheLock);
        if (cachedBytes + len <= kKeep) {
            cache.emplace_back(p, len);
            cachedBytes += len;
            return;
        }
    }
    ::munmap(p, len);
}

#else

void* AllocateBig(std::size_t bytes) { return ::operator new(bytes); }
void ReleaseBig(void* p, std::size_t) { ::operator delete(p); }
bool MoveBigPages(void*, std::size_t, std::size_t, void*) { return false; }
void* ReallocateBig(void* p, std::size_t oldBytes, std::size_t newBytes) {
    void* q = ::operator new(newBytes);
    std::memcpy(q, p, oldBytes);
    ::operator delete(p);
    return q;
}

#endif

}  // namespace qz::data
