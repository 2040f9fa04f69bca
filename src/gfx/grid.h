#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace quenby {

// A row-major two-dimensional array; the row stride is the width. A grid
// either owns its storage or points at storage it does not own.
template <typename T>
class Grid {
public:
    Grid() = default;
    Grid(int width, int height) { allocate(width, height); }

    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    Grid(Grid&&) noexcept = default;
    Grid& operator=(Grid&&) noexcept = default;

    // Owned storage of width × height zeroed elements; negative sizes count as 0.
    void allocate(int width, int height) {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        owned_ = std::make_unique<T[]>(count());
        data_ = owned_.get();
    }

    // Points the grid at storage it does not own.
    void borrow(T* data, int width, int height) {
        owned_.reset();
        data_ = data;
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int count() const { return width_ * height_; }
    bool ownsData() const { return owned_ != nullptr; }

    T get(int x, int y) const { return data_[x + y * width_]; }
    void set(T value, int x, int y) { data_[x + y * width_] = value; }
    T* row(int y) { return data_ + y * width_; }
    const T* row(int y) const { return data_ + y * width_; }
    bool inBounds(int x, int y) const {
        return data_ != nullptr && x >= 0 && x < width_ && y >= 0 && y < height_;
    }
    void fill(T value) { std::fill(data_, data_ + count(), value); }

private:
    std::unique_ptr<T[]> owned_;
    T* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

using Grid8 = Grid<std::uint8_t>;
using Grid32 = Grid<std::uint32_t>;

}  // namespace quenby
