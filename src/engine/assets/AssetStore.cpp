/*
 * Holds adopted objects by address until they are destroyed. Destroying an Asset runs its
 * teardown, which calls back into release() to free it.
 */
#include "engine/assets/AssetStore.h"

#include <vector>

namespace engine {

AssetStore& AssetStore::instance() {
    static AssetStore store;
    return store;
}

void AssetStore::release(const Object& object) {
    auto it = objects_.find(&object);
    if (it == objects_.end()) return;
    // Keeps the object alive until its map entry is gone.
    std::unique_ptr<Object> owned = std::move(it->second);
    objects_.erase(it);
}

void AssetStore::destroy(Object& object) {
    const Object* address = &object;
    const bool owned = owns(object);
    destroyNow(object);  // an Asset frees itself here
    if (owned) {
        // Looks the address up again, because teardown may have removed the entry already.
        auto it = objects_.find(address);
        if (it != objects_.end()) objects_.erase(it);
    }
}

void AssetStore::clear() {
    // A separate list, since destroy() erases from the map.
    std::vector<Object*> all;
    for (auto& [address, object] : objects_)
        all.push_back(object.get());
    for (Object* object : all) {
        if (owns(*object)) destroy(*object);
    }
    objects_.clear();
}

void Asset::teardown() {
    Object::teardown();
    AssetStore::instance().release(*this);  // may free this object: nothing may follow
}

}  // namespace engine
