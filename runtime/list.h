// In-memory lists ("queues"): entries kept in the order they were put, or in
// sorted place by an order the caller gives. Positions are 1-based, as the
// procedures that use them count. The owner empties a list before and after use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vel::rt {

template <class T> class List {
public:
    // Appends; returns the new entry's position.
    size_t add(T value) {
        items_.push_back(std::move(value));
        return items_.size();
    }
    // Inserts after every entry that does not sort after it (equal entries keep
    // the order they were added in); returns the new entry's position.
    template <class Less> size_t addSorted(T value, Less less) {
        auto at = std::upper_bound(items_.begin(), items_.end(), value, less);
        at = items_.insert(at, std::move(value));
        return static_cast<size_t>(at - items_.begin()) + 1;
    }
    // The entry at `pos`, or null when there is none.
    T* get(size_t pos) { return pos >= 1 && pos <= items_.size() ? &items_[pos - 1] : nullptr; }
    const T* get(size_t pos) const {
        return pos >= 1 && pos <= items_.size() ? &items_[pos - 1] : nullptr;
    }
    // Replaces the entry at `pos`; false when there is none.
    bool put(size_t pos, T value) {
        if (T* p = get(pos)) {
            *p = std::move(value);
            return true;
        }
        return false;
    }
    // Removes the entry at `pos`; false when there is none.
    bool remove(size_t pos) {
        if (pos < 1 || pos > items_.size()) return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos - 1));
        return true;
    }
    // Position of the first entry for which `match` holds, 0 when none.
    template <class Pred> size_t find(Pred match) const {
        auto it = std::find_if(items_.begin(), items_.end(), match);
        return it == items_.end() ? 0 : static_cast<size_t>(it - items_.begin()) + 1;
    }
    template <class Less> void sort(Less less) {
        std::stable_sort(items_.begin(), items_.end(), less);
    }
    void clear() { items_.clear(); }
    size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

} // namespace vel::rt
