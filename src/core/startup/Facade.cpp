/*
 * Passes command calls on to the Controller and manager calls on to Services. initFramework must
 * run before any command method, since controller_ is null until then. Managers added by type
 * become components of the host object, which managerHost finds in the running scene and keeps in
 * a static Ref shared by every facade.
 */
#include "core/startup/Facade.h"

#include "core/startup/Controller.h"
#include "core/startup/Services.h"
#include "engine/scene/Log.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace city {
namespace {

engine::Ref<engine::SceneObject>& hostSlot() {
    static engine::Ref<engine::SceneObject> host;
    return host;
}

}  // namespace

void Facade::clearRegistry() {
    Services::clear();
    hostSlot().reset();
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
    // Goes through the virtual registerCommand, so an override sees each name.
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

engine::SceneObject* Facade::managerHost() {
    engine::Ref<engine::SceneObject>& host = hostSlot();
    // A failed search is not remembered: with no runtime or no host in the scene yet, the next
    // call looks again.
    if (!host) {
        engine::Runtime* runtime = engine::Runtime::currentOrNull();
        if (runtime)
            host = engine::Ref<engine::SceneObject>(runtime->scene().findByName(kManagerHostName));
    }
    return host.get();
}

engine::Object* Facade::addManager(const std::string& name, std::string_view typeName) {
    // A taken name wins: typeName is not looked at and no second component is added.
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
    Services::add(name, *component);
    // Null comes back after a successful add as well as after the failures above; getManager tells
    // them apart.
    return nullptr;
}

void Facade::addManager(const std::string& name, engine::Object& object) {
    Services::add(name, object);
}

engine::Object* Facade::getManager(const std::string& name) const {
    return Services::find(name);
}

void Facade::removeManager(const std::string& name) {
    Services::remove(name);
}

std::vector<std::string> Facade::managerNames() const {
    return Services::names();
}

}  // namespace city
