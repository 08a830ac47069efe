// A list of pointers that it does not own, in insertion order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
class PointerList {
public:
    void Add(T* item) { items_.push_back(item); }
    // Removes the first entry equal to item; false when it is not in the list.
    bool Remove(const T* item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) {
            return false;
        }
        items_.erase(it);
        return true;
    }
    bool Contains(const T* item) const {
        return std::find(items_.begin(), items_.end(), item) != items_.end();
    }
    size_t Count() const { return items_.size(); }
    T* At(size_t i) const { return items_[i]; }
    void Clear() { items_.clear(); }

private:
    std::vector<T*> items_;
};
