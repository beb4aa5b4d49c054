#pragma once

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "core/startup/ICommand.h"
#include "core/startup/IController.h"
#include "core/startup/Services.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace city {

// The application's entry to commands and managers. Managers live as
// components of the scene object named "GameManager" and are kept by
// Services; the facade adds and names them as scripts and start-up see them.
class Facade {
public:
    static constexpr const char* kManagerHostName = "GameManager";

    virtual ~Facade() = default;
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

    virtual void initFramework();
    virtual void registerCommand(const std::string& commandName, CommandType type);
    virtual void removeCommand(const std::string& commandName);
    virtual bool hasCommand(const std::string& commandName);
    void registerMultiCommand(const CommandType& type, const std::vector<std::string>& names);
    void removeMultiCommand(const std::vector<std::string>& names);

    // Runs the message's command (or its views) before returning.
    void sendMessageCommand(const std::string& name, std::any body = {});

    // Adds a component of type T under `name` to the manager host. Returns the
    // manager already registered under that name, or null when one was added.
    template <class T>
    T* addManager(const std::string& name) {
        if (engine::Object* existing = getManager(name)) return dynamic_cast<T*>(existing);
        engine::SceneObject* host = managerHost();
        if (!host) return nullptr;
        Services::add(name, host->addComponent<T>());
        return nullptr;
    }
    // The same with the component type named in the type registry.
    engine::Object* addManager(const std::string& name, std::string_view typeName);
    // Records any engine object under a name not yet taken.
    void addManager(const std::string& name, engine::Object& object);

    // The live manager under `name`, or null (C++ callers use Services::get<T>()).
    engine::Object* getManager(const std::string& name) const;
    // Destroys a component manager and forgets the name; unknown names are ignored.
    void removeManager(const std::string& name);
    // Registered names in alphabetical order.
    std::vector<std::string> managerNames() const;

    // The scene object "GameManager", looked up once and then kept; null when
    // the scene has none.
    engine::SceneObject* managerHost();

protected:
    Facade() = default;
    IController* controller() const { return controller_; }
    // Forgets every manager and the host (a new runtime, tests).
    static void clearRegistry();

private:
    IController* controller_ = nullptr;
};

}  // namespace city
