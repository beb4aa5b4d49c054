#pragma once

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

#include <memory>
#include <unordered_map>

namespace engine {

// Owns asset objects that live on their own (textures, materials, loaded
// bundle contents): an asset is freed when it is destroyed, or when clear()
// runs as the asset system shuts down. Main thread only.
class AssetStore {
public:
    static AssetStore& instance();

    template <class T>
    Ref<T> adopt(std::unique_ptr<T> object) {
        Ref<T> handle(object.get());
        objects_[object.get()] = std::move(object);
        return handle;
    }
    // Frees the object if the store owns it; the caller must not touch it afterwards.
    void release(const Object& object);
    // Destroys the object (its handles read null) and frees it if owned.
    void destroy(Object& object);
    // Destroys and frees every owned object.
    void clear();
    bool owns(const Object& object) const { return objects_.count(&object) > 0; }
    size_t size() const { return objects_.size(); }

private:
    AssetStore() = default;
    std::unordered_map<const Object*, std::unique_ptr<Object>> objects_;
};

// Base of the asset classes: destroying an asset frees it when the store owns it.
class Asset : public Object {
public:
    using Object::Object;

protected:
    void teardown() override;
};

}  // namespace engine
