#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace engine::gui {

class Group;

// Component classes of the game's own, by the "ui://package/item" address of
// the package component they stand for: the factory makes the group (of a
// derived class) the package then fills; the constructed hook runs once its
// children are built (scripts bind their own classes there). Main thread only.
class Extensions {
public:
    // Makes a group kept by the stage (Stage::create<T>()).
    using Factory = std::function<Group&()>;
    using Constructed = std::function<void(Group&)>;

    static Extensions& instance();

    // Either part may be empty: a plain group is made, or nothing runs after.
    void set(const std::string& url, Factory make, Constructed constructed = {});
    bool remove(const std::string& url);
    bool has(const std::string& url) const;
    void clear();

    // The group for a component of that address: the extension's, or a plain one.
    Group& make(const std::string& url) const;
    void constructed(const std::string& url, Group& group) const;

private:
    struct Entry {
        Factory make;
        Constructed constructed;
    };
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace engine::gui
