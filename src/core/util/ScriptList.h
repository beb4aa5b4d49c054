/*
 * Wraps a std::vector behind int indexes that are range-checked before each access by position.
 * Searches compare with ==, so T needs that operator for Remove, IndexOf and Contains. References
 * from get_Item and items() point into the vector and may dangle once the list grows or shrinks.
 */
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace city {

// A growable list that scripts hold and change in place (Add, Remove, Count,
// zero-based get_Item), the way they use native lists.
template <class T>
class ScriptList {
public:
    ScriptList() = default;
    explicit ScriptList(std::vector<T> items) : items_(std::move(items)) {}

    int Count() const { return static_cast<int>(items_.size()); }
    void Add(T item) { items_.push_back(std::move(item)); }
    void Insert(int index, T item) {
        // One more than the size, because inserting at the end is allowed: with 3 items, index 3
        // appends and 4 throws.
        check(index, items_.size() + 1);
        items_.insert(items_.begin() + index, std::move(item));
    }
    // Removes the first equal item; false when there is none.
    bool Remove(const T& item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    void RemoveAt(int index) {
        check(index, items_.size());
        items_.erase(items_.begin() + index);
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    int IndexOf(const T& item) const {
        auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }
    void Clear() { items_.clear(); }
    const T& get_Item(int index) const {
        check(index, items_.size());
        return items_[index];
    }
    void set_Item(int index, T item) {
        check(index, items_.size());
        items_[index] = std::move(item);
    }
    const std::vector<T>& items() const { return items_; }

private:
    // size is the exclusive upper bound; an empty list therefore rejects every index in get_Item,
    // set_Item and RemoveAt.
    static void check(int index, size_t size) {
        if (index < 0 || static_cast<size_t>(index) >= size)
            throw std::out_of_range("index " + std::to_string(index) + " is out of range");
    }

    std::vector<T> items_;
};

}  // namespace city
