/*
 * Keeps the application's managers by name and passes commands on to the controller. The managers
 * and the scene object that hosts them live in one registry for the whole process, not in a Facade
 * object, so clearing it affects every Facade. Command calls go through the controller pointer
 * that initFramework sets, so that call comes first.
 */
#include "core/Facade.h"

#include <map>

#include "core/Controller.h"
#include "engine/scene/Log.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace city {
namespace {

struct Registry {
    std::map<std::string, engine::Ref<engine::Object>> managers;
    engine::Ref<engine::SceneObject> host;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

// Destroys no component itself, unlike removeManager. The remembered host goes too, so the next
// addManager by type name looks it up afresh.
void Facade::clearRegistry() {
    registry() = Registry{};
}

void Facade::initFramework() {
    controller_ = &Controller::instance();
}

void Facade::registerCommand(const std::string& commandName, CommandType type) {
    controller_->registerCommand(commandName, std::move(type));
}

void Facade::removeCommand(const std::string& commandName) {
    controller_->removeCommand(commandName);
}

bool Facade::hasCommand(const std::string& commandName) {
    return controller_->hasCommand(commandName);
}

void Facade::registerMultiCommand(const CommandType& type, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        registerCommand(name, type);
}

void Facade::removeMultiCommand(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        removeCommand(name);
}

void Facade::sendMessageCommand(const std::string& name, std::any body) {
    controller_->executeCommand(Message(name, std::move(body)));
}

// Looks the host up by name once and remembers it. A failed search is not remembered, so a host
// that appears later is still found; without a runtime or a host the result is null.
engine::SceneObject* Facade::managerHost() {
    Registry& r = registry();
    if (!r.host) {
        engine::Runtime* runtime = engine::Runtime::currentOrNull();
        if (runtime)
            r.host =
                engine::Ref<engine::SceneObject>(runtime->scene().findByName(kManagerHostName));
    }
    return r.host.get();
}

void Facade::record(const std::string& name, engine::Object& object) {
    registry().managers[name] = engine::Ref<engine::Object>(object);
}

engine::Object* Facade::addManager(const std::string& name, std::string_view typeName) {
    // A name already in use gives back its manager and ignores typeName, so no second component is
    // created.
    if (engine::Object* existing = getManager(name)) return existing;
    engine::SceneObject* host = managerHost();
    if (!host) {
        engine::log::error("No manager host object named '{}': cannot add {}", kManagerHostName,
                           name);
        return nullptr;
    }
    engine::Component* component = host->addComponent(typeName);
    if (!component) {
        engine::log::error("No component type named '{}' for the manager {}", typeName, name);
        return nullptr;
    }
    record(name, *component);
    return nullptr;
}

// The first object under a name stays; a later one is ignored.
void Facade::addManager(const std::string& name, engine::Object& object) {
    if (!getManager(name)) record(name, object);
}

engine::Object* Facade::getManager(const std::string& name) const {
    const Registry& r = registry();
    // Uses find, as operator[] would add an empty entry for each unknown name.
    auto it = r.managers.find(name);
    return it == r.managers.end() ? nullptr : it->second.get();
}

void Facade::removeManager(const std::string& name) {
    Registry& r = registry();
    auto it = r.managers.find(name);
    if (it == r.managers.end()) return;
    // Only components are destroyed; any other object, or one that is already null, is merely
    // forgotten.
    if (auto* component = dynamic_cast<engine::Component*>(it->second.get()))
        engine::destroy(*component);
    r.managers.erase(it);
}

std::vector<std::string> Facade::managerNames() const {
    std::vector<std::string> names;
    for (const auto& [name, manager] : registry().managers)
        names.push_back(name);
    return names;
}

}  // namespace city
