/*
 * Keeps values under text keys in a std::map, so Keys() and values() run in sorted key order, not
 * in the order of adding. Add refuses a key that exists while set_Item overwrites it; get_Item
 * throws for a missing key where TryGetValue returns an empty optional.
 */
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace city {

// A text-keyed dictionary that scripts hold and change in place.
template <class V>
class ScriptDictionary {
public:
    int Count() const { return static_cast<int>(values_.size()); }
    // Throws when the key is already there, as native dictionaries do.
    void Add(const std::string& key, V value) {
        if (!values_.emplace(key, std::move(value)).second)
            throw std::invalid_argument("An item with the key '" + key +
                                        "' has already been added.");
    }
    bool Remove(const std::string& key) { return values_.erase(key) > 0; }
    bool ContainsKey(const std::string& key) const { return values_.count(key) > 0; }
    void Clear() { values_.clear(); }
    // Throws for a missing key.
    const V& get_Item(const std::string& key) const {
        // The returned reference points into the map: it ends with Remove or Clear of this key,
        // and set_Item changes what it shows.
        auto it = values_.find(key);
        if (it == values_.end())
            throw std::out_of_range("The given key '" + key +
                                    "' was not present in the dictionary.");
        return it->second;
    }
    // A new key is default-constructed before the assignment, so V needs a default constructor.
    void set_Item(const std::string& key, V value) { values_[key] = std::move(value); }
    std::optional<V> TryGetValue(const std::string& key) const {
        auto it = values_.find(key);
        return it == values_.end() ? std::nullopt : std::optional<V>(it->second);
    }
    // A copied snapshot, so a caller can remove entries while walking it.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& entry : values_)
            keys.push_back(entry.first);
        return keys;
    }
    const std::map<std::string, V>& values() const { return values_; }

private:
    std::map<std::string, V> values_;
};

}  // namespace city
