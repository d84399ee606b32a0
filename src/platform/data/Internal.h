#pragma once
// Internals shared by the dataset's source files: the row store and value helpers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace qz::data {

// Memory for the large arrays of a store (a year's register and entries take a few
// hundred megabytes of cells). Blocks of 4 MB and more are mapped directly and
// asked for huge pages, so that filling them costs a few hundred page faults
// instead of tens of thousands; smaller blocks come from the ordinary heap.
void* AllocateBig(std::size_t bytes);
void ReleaseBig(void* p, std::size_t bytes);
constexpr std::size_t kBigBlock = std::size_t(4) << 20;

template <class T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        if (n * sizeof(T) < kBigBlock) return std::allocator<T>().allocate(n);
        return static_cast<T*>(AllocateBig(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kBigBlock) std::allocator<T>().deallocate(p, n);
        else ReleaseBig(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const BigAllocator<U>&) const { return true; }
};

// Rows of a dataset, shared by its clone cursors. Cells are row-major, FieldCount
// values per row; a row id is the row's slot and never moves. Deleted rows keep
// their slot (alive = 0) so that the change log can still reach their values.
struct ClientDataSet::Store {
    std::vector<FieldDefinition> defs;
    std::size_t nf = 0;
    std::vector<Value, BigAllocator<Value>> cells;
    std::vector<std::uint8_t> alive;
    std::vector<std::uint8_t> status;     // UpdateStatus
    std::vector<std::int64_t> rowIds;     // row id in the provider table, 0 when none
    std::vector<std::vector<Value>> original;  // per row, filled when first modified
    std::vector<std::uint32_t> log;       // rows in order of their first change (may hold stale ids)
    int changeCount = 0;
    std::uint64_t version = 1;
    std::vector<Value> nullRow;

    std::uint32_t Rows() const { return static_cast<std::uint32_t>(alive.size()); }
    Value* Row(std::uint32_t r) { return cells.data() + std::size_t(r) * nf; }
    const Value* Row(std::uint32_t r) const { return cells.data() + std::size_t(r) * nf; }
    void Reset(std::vector<FieldDefinition> d) {
        defs = std::move(d);
        nf = defs.size();
        Clear();
        nullRow.assign(nf, Value());
    }
    void Clear() {
        cells.clear(); alive.clear(); status.clear(); rowIds.clear(); original.clear(); log.clear();
        changeCount = 0;
        ++version;
    }
    std::uint32_t AddRow(std::vector<Value>&& values, std::int64_t rowId = 0) {
        std::uint32_t r = Rows();
        for (auto& v : values) cells.push_back(std::move(v));
        alive.push_back(1);
        status.push_back(0);
        rowIds.push_back(rowId);
        if (original.size() < alive.size()) original.resize(alive.size());
        return r;
    }
    void Reserve(std::size_t rows) {
        cells.reserve(rows * nf); alive.reserve(rows); status.reserve(rows); rowIds.reserve(rows);
    }
};

// Comparison of two values as an index orders them: null first, numbers by value,
// texts by bytes or folded case.
int CompareValues(const Value& a, const Value& b, bool noCase);
// The value converted to a field type (String cut to size); throws DataSetError
// for a text that is no number.
Value ConvertTo(const Value& v, const FieldDefinition& def);
bool IsStored(const FieldDefinition& d);
// Splits "A;B" into names (trimmed, empty parts dropped).
std::vector<std::string> SplitNames(const std::string& list);
// A file looked up regardless of the letter case of its name; the path as given
// when nothing is found.
std::string FindFileNoCase(const std::string& path);

}  // namespace qz::data
