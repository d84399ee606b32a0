#pragma once
// A growable array of plain values for the large arrays of a row store. Unlike a
// std::vector it grows a mapped block by moving its pages (mremap) rather than
// copying them into a new block, so a store of a few hundred megabytes filled row
// by row never holds its old and new copies at once.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace qz::data {

void* AllocateBig(std::size_t bytes);
void ReleaseBig(void* p, std::size_t bytes);
// Grows a block from AllocateBig to newBytes keeping its first oldBytes; the
// block may move.
void* ReallocateBig(void* p, std::size_t oldBytes, std::size_t newBytes);
// Moves the first `bytes` (a multiple of kBigPage) of a block from AllocateBig of
// blockBytes to `to`, a kBigPage boundary inside another such block, where they
// take the place of what was there, and gives the rest of the block back. False
// when the pages cannot be moved: the block then stays as it was.
bool MoveBigPages(void* from, std::size_t blockBytes, std::size_t bytes, void* to);
constexpr std::size_t kBigBlock = std::size_t(4) << 20;
constexpr std::size_t kBigPage = std::size_t(2) << 20;  // the blocks' alignment

template <class T>
class BigArray {
    static_assert(std::is_trivially_copyable_v<T>, "the array moves its values as bytes");

public:
    BigArray() = default;
    BigArray(const BigArray&) = delete;
    BigArray& operator=(const BigArray&) = delete;
    ~BigArray() { Free(p_, cap_); }

    std::size_t size() const { return n_; }
    std::size_t capacity() const { return cap_; }
    bool empty() const { return n_ == 0; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }

    // Keeps the room, as a vector does.
    void clear() { n_ = 0; }
    void reserve(std::size_t n) {
        if (n > cap_) Grow(n);
    }
    void resize(std::size_t n, const T& fill = T()) {
        if (n > cap_) Grow(n > 2 * cap_ ? n : 2 * cap_);
        for (std::size_t i = n_; i < n; ++i) p_[i] = fill;
        n_ = n;
    }
    // Adds k values at the end; they may lie in this array itself.
    void append(const T* from, std::size_t k) {
        if (k == 0) return;
        if (n_ + k > cap_) {
            const bool inside = from >= p_ && from < p_ + n_;
            const std::size_t at = inside ? std::size_t(from - p_) : 0;
            Grow(n_ + k > 2 * cap_ ? n_ + k : 2 * cap_);
            if (inside) from = p_ + at;
        }
        std::memmove(p_ + n_, from, k * sizeof(T));
        n_ += k;
    }

    // Adds the values of o at the end and leaves o empty; returns the place of
    // o's first value. Where both are mapped blocks nothing is copied: this
    // array's end is rounded up to a kBigPage boundary (the values between are
    // left unused as they are) and o's pages are moved there.
    std::size_t append_taking(BigArray& o) {
        if (o.n_ == 0) return n_;
        const std::size_t at = (n_ * sizeof(T) + kBigPage - 1) / kBigPage * kBigPage;
        const std::size_t bytes = (o.n_ * sizeof(T) + kBigPage - 1) / kBigPage * kBigPage;
        if (kBigPage % sizeof(T) == 0 && IsBig(cap_) && IsBig(o.cap_)) {
            const std::size_t need = (at + bytes) / sizeof(T);
            if (need > cap_) Grow(need);
            if (MoveBigPages(o.p_, o.cap_ * sizeof(T), bytes, reinterpret_cast<char*>(p_) + at)) {
                const std::size_t first = at / sizeof(T);
                n_ = first + o.n_;
                o.p_ = nullptr;
                o.n_ = o.cap_ = 0;
                return first;
            }
        }
        const std::size_t first = n_;
        append(o.p_, o.n_);
        o.clear();
        return first;
    }

private:
    static bool IsBig(std::size_t n) { return n * sizeof(T) >= kBigBlock; }
    static void Free(T* p, std::size_t cap) {
        if (!p) return;
        if (IsBig(cap)) ReleaseBig(p, cap * sizeof(T));
        else ::operator delete(p);
    }
    void Grow(std::size_t cap) {
        if (cap > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        T* q;
        if (IsBig(cap_) && IsBig(cap)) {
            q = static_cast<T*>(ReallocateBig(p_, cap_ * sizeof(T), cap * sizeof(T)));
        } else {
            q = static_cast<T*>(IsBig(cap) ? AllocateBig(cap * sizeof(T)) : ::operator new(cap * sizeof(T)));
            if (n_) std::memcpy(q, p_, n_ * sizeof(T));
            Free(p_, cap_);
        }
        p_ = q;
        cap_ = cap;
    }

    T* p_ = nullptr;
    std::size_t n_ = 0;
    std::size_t cap_ = 0;
};

}  // namespace qz::data
