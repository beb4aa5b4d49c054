/*
 * Keeps two process-wide maps of managers, one by name and one by exact run-time type. add fills
 * both, remove erases the name and passes the type on to another live manager if there is one, and
 * lookups read through Refs that may have gone empty. An empty Ref in the type map is repaired
 * when find meets it, not at the moment the manager dies.
 */
#include "core/startup/Services.h"

#include <map>
#include <unordered_map>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace city {
namespace {

struct Registry {
    std::map<std::string, engine::Ref<engine::Object>> byName;
    std::unordered_map<std::type_index, engine::Ref<engine::Object>> byType;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Another live manager of the same type under some name takes over the type.
void reassignType(Registry& r, std::type_index type) {
    for (const auto& [name, manager] : r.byName) {
        // typeid of the dereferenced object gives its run-time class, so a derived manager does
        // not answer for its base type.
        if (manager && std::type_index(typeid(*manager.get())) == type) {
            r.byType[type] = manager;
            return;
        }
    }
    r.byType.erase(type);
}

}  // namespace

engine::Object* Services::find(std::type_index type) {
    Registry& r = registry();
    auto it = r.byType.find(type);
    if (it == r.byType.end()) return nullptr;
    if (!it->second) reassignType(r, type);
    // Looked up again because reassignType may have erased the entry.
    it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second.get();
}

engine::Object* Services::find(const std::string& name) {
    const Registry& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.get();
}

void Services::add(const std::string& name, engine::Object& object) {
    if (find(name)) return;
    Registry& r = registry();
    r.byName[name] = engine::Ref<engine::Object>(object);
    engine::Ref<engine::Object>& typed = r.byType[std::type_index(typeid(object))];
    if (!typed) typed = engine::Ref<engine::Object>(object);
}

void Services::remove(const std::string& name) {
    Registry& r = registry();
    auto it = r.byName.find(name);
    if (it == r.byName.end()) return;
    engine::Ref<engine::Object> manager = it->second;
    // Erased before reassignType runs, otherwise its scan by name could choose the leaving manager
    // again.
    r.byName.erase(it);
    if (engine::Object* live = manager.get()) {
        const std::type_index type(typeid(*live));
        auto typed = r.byType.find(type);
        if (typed != r.byType.end() && typed->second == manager) reassignType(r, type);
        if (auto* component = dynamic_cast<engine::Component*>(live)) engine::destroy(*component);
    }
}

std::vector<std::string> Services::names() {
    std::vector<std::string> names;
    for (const auto& [name, manager] : registry().byName)
        names.push_back(name);
    return names;
}

void Services::clear() {
    // Calls no destroy, unlike remove.
    registry() = Registry{};
}

}  // namespace city
