/*
 * Turns the row table into an index by field at compile time, so finding a row takes an array read
 * instead of a search.
 */
#include "image/ImageLayout.h"

namespace nimbo {

namespace {

// For each field, its position in kImageLayout, or kNone.
constexpr std::size_t kNone = kLayoutRowCount;

consteval std::array<std::size_t, kFieldCount> BuildRowIndex() {
    std::array<std::size_t, kFieldCount> index{};
    index.fill(kNone);
    for (std::size_t r = 0; r < kImageLayout.size(); ++r) {
        std::size_t& slot = index[Index(kImageLayout[r].id)];
        // A throw reached in a consteval function stops the build, so a duplicate row cannot
        // compile.
        if (slot != kNone) throw "a field has two rows";
        slot = r;
    }
    return index;
}

constexpr std::array<std::size_t, kFieldCount> kRowIndex = BuildRowIndex();

}  // namespace

const LayoutRow* FindLayout(FieldId id) {
    const std::size_t r = kRowIndex[Index(id)];
    return r == kNone ? nullptr : &kImageLayout[r];
}

}  // namespace nimbo
