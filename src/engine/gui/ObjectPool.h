#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scene/Ref.h"

namespace engine::gui {

class Element;

// Elements kept for reuse by the "ui://package/item" address they were made
// from: get() hands out a kept one before making a new one, put() takes one
// back off the stage. Kept elements are disposed with the pool.
class ObjectPool {
public:
    ObjectPool() = default;
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Throws PackageError when a new one is needed and the address names nothing.
    Element& get(const std::string& url);
    // Takes the element out of its parent and keeps it; false when the pool
    // did not hand it out.
    bool put(Element& element);
    std::size_t count(const std::string& url) const;
    std::size_t count() const;
    // Disposes every kept element.
    void clear();

private:
    std::unordered_map<std::string, std::vector<Ref<Element>>> kept_;
    std::vector<std::pair<Ref<Element>, std::string>> out_;
};

}  // namespace engine::gui
