// What a headless sink was asked to do, readable since a cursor like Log.
#pragma once

#include <cstddef>
#include <vector>

namespace th {

template <typename T>
class SinkRecord {
  public:
    void add(T item) { items_.push_back(std::move(item)); }

    // Items with absolute index >= cursor; `next` receives the cursor to pass next time.
    std::vector<T> since(size_t cursor, size_t* next = nullptr) const {
        const size_t start = cursor > first_ ? cursor - first_ : 0;
        std::vector<T> out;
        if (start < items_.size())
            out.assign(items_.begin() + static_cast<std::ptrdiff_t>(start), items_.end());
        if (next) *next = this->cursor();
        return out;
    }
    size_t cursor() const { return first_ + items_.size(); }
    // Forgets the items; cursors handed out stay valid.
    void clear() {
        first_ += items_.size();
        items_.clear();
    }

  private:
    std::vector<T> items_;
    size_t first_ = 0;
};

}  // namespace th
