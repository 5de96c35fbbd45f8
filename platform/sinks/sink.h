// A sink receives what the game asks a device to do (haptic presets, sound effects). While
// disabled (the player's setting) it drops every request; the headless sinks keep or ignore them.
#pragma once

#include <cstddef>
#include <vector>

namespace th {

template <typename T>
class Sink {
  public:
    virtual ~Sink() = default;
    void play(T item) {
        if (enabled_) emit(item);
    }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

  protected:
    virtual void emit(T item) = 0;

  private:
    bool enabled_ = true;
};

template <typename T>
class NullSink final : public Sink<T> {
  protected:
    void emit(T) override {}
};

// Keeps every request, readable since a cursor like Log.
template <typename T>
class RecordingSink final : public Sink<T> {
  public:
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

  protected:
    void emit(T item) override { items_.push_back(item); }

  private:
    std::vector<T> items_;
    size_t first_ = 0;
};

}  // namespace th
