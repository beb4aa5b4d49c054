/*
 * Publishes the messages, the facade and the component bases to scripts. StartupBindings::bind
 * calls bindBases, which runs bindFacade first and then defines Base, Manager, View and
 * GameManager. Message bodies cross through MessageBodies in both directions, so scripts see nil
 * for a native body of a kind it does not convert. The manager properties look their manager up in
 * Services on each read and keep nothing, so a removed or replaced manager shows at the next read.
 */
#include "core/startup/StartupBindings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pools/ObjectPoolManager.h"
#include "core/startup/AppFacade.h"
#include "core/startup/Base.h"
#include "core/startup/GameManager.h"
#include "core/startup/Manager.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Message.h"
#include "core/startup/MessageBodies.h"
#include "core/startup/Services.h"
#include "core/startup/View.h"
#include "core/threads/ThreadManager.h"
#include "core/timers/TimerManager.h"
#include "engine/lua/Lua.h"

namespace city {
namespace {

using engine::Object;
using engine::Ref;
using engine::lua::ClassRegistry;

// Each doc call follows the class, constructor, property or method it describes, so a new member
// goes in together with its doc directly behind it.
void bindFacade(ClassRegistry& classes) {
    classes.define<Message>("Message")
        .doc("What commands and views receive: a name, a body and a type text.")
        .constructor([](std::string name, std::optional<engine::lua::Value> body,
                        std::optional<std::string> type) {
            // An omitted or nil body becomes an empty std::any, and a table is held as a copied
            // script value; an omitted type stays nullopt.
            return std::make_shared<Message>(std::move(name), MessageBodies::nativeValueOf(body),
                                             std::move(type));
        })
        .doc("A message of that name, with an optional body and type.", {"name", "body", "type"})
        .property("Name", &Message::name)
        .doc("The message's name.")
        .property(
            "Body", [](const Message& m) { return MessageBodies::scriptValueOf(m.body()); },
            [](Message& m, std::optional<engine::lua::Value> body) {
                // Assigning nil empties the body, and ToString then prints "null" for it.
                m.setBody(MessageBodies::nativeValueOf(body));
            })
        .doc("What it carries, or nil.")
        .property("Type", &Message::type, &Message::setType)
        .doc("Its type text, or nil.")
        .method("ToString", &Message::toString)
        .doc("\"Notification Name: \", the name, \"Body:\" and \"Type:\" on their lines.");
    // Defined without a constructor: scripts get the facade from Instance or from the facade
    // property of Base.
    classes.define<AppFacade>("AppFacade")
        .doc("The application's entry to commands, messages and managers.")
        .staticProperty("Instance", [] { return &AppFacade::instance(); })
        .doc("The one facade.")
        .method("HasCommand",
                [](AppFacade& f, const std::string& name) { return f.hasCommand(name); })
        .doc("True when a command is registered under the name.", {"commandName"})
        .method("RemoveCommand",
                [](AppFacade& f, const std::string& name) { f.removeCommand(name); })
        .doc("Forgets the command of that name.", {"commandName"})
        .method("SendMessageCommand",
                [](AppFacade& f, const std::string& name, std::optional<engine::lua::Value> body) {
                    f.sendMessageCommand(name, MessageBodies::nativeValueOf(body));
                })
        .doc("Runs the named command, or tells the listening views, before returning.",
             {"name", "body"})
        .method(
            "GetManager",
            [](AppFacade& f, const std::string& name) { return Ref<Object>(f.getManager(name)); })
        .doc("The manager registered under the name, or nil.", {"name"})
        .method("RemoveManager",
                [](AppFacade& f, const std::string& name) { f.removeManager(name); })
        .doc("Destroys the named manager and forgets the name.", {"name"});
}

// Managers of the layers above, as scripts know them: by their names.
Ref<Manager> managerNamed(const char* name) {
    // dynamic_cast turns an object that is not a Manager into null, the same result as an unknown
    // name, so both cases reach the script alike.
    return Ref<Manager>(dynamic_cast<Manager*>(Services::find(name)));
}

// Base is defined before Manager and View, and Manager before GameManager, so each of them names a
// base already defined here; keep that order when adding a class.
void bindBases(ClassRegistry& classes) {
    bindFacade(classes);
    // The script host, resource, network and sound managers are fetched by name as plain Manager,
    // without their own headers. The timer, thread and pool managers are fetched by exact type:
    // the TimerManager property finds its object although StartUpCommand registers it as
    // "TimeManager".
    classes.define<Base>("Base")
        .doc("A component that reaches the game's managers.")
        .base<engine::SwitchableComponent>()
        .property("facade", [](Base& b) { return &b.facade(); })
        .doc("The application facade.")
        .method("RegisterMessage",
                [](Base& b, View* view, std::vector<std::string> names) {
                    b.registerMessage(view, names);
                })
        .doc("Makes the view hear messages of these names; an empty list does nothing.",
             {"view", "names"})
        .method("RemoveMessage",
                [](Base& b, View* view, std::vector<std::string> names) {
                    b.removeMessage(view, names);
                })
        .doc("Stops the view hearing messages of these names.", {"view", "names"})
        .property("LuaManager", [](Base&) { return managerNamed(ManagerName::Lua); })
        .doc("The script host manager.")
        .property("ResManager", [](Base&) { return managerNamed(ManagerName::Resource); })
        .doc("The resource manager.")
        .property("NetManager", [](Base&) { return managerNamed(ManagerName::Network); })
        .doc("The network manager.")
        .property("SoundManager", [](Base&) { return managerNamed(ManagerName::Sound); })
        .doc("The sound manager.")
        .property("TimerManager",
                  [](Base&) { return Ref<TimerManager>(Services::get<TimerManager>()); })
        .doc("The timer manager.")
        .property("ThreadManager",
                  [](Base&) { return Ref<ThreadManager>(Services::get<ThreadManager>()); })
        .doc("The worker-thread manager.")
        .property("ObjectPoolManager",
                  [](Base&) { return Ref<ObjectPoolManager>(Services::get<ObjectPoolManager>()); })
        .doc("The object pool manager.");
    classes.define<Manager>("Manager")
        .doc("One of the game's managers, found by name through the facade.")
        .base<Base>();
    // OnMessage goes through the virtual call, so the override of a C++ subclass runs; View's own
    // version has an empty body.
    classes.define<View>("View")
        .doc("A component that listens to the facade's messages.")
        .base<Base>()
        .method("OnMessage", [](View& v, const Message& message) { v.onMessage(message); })
        .doc("Hears a message it listens to; does nothing unless the view is a listener.",
             {"message"});
    // Adds no members of its own here; scripts get what its bases define.
    classes.define<GameManager>("GameManager")
        .doc(
            "Starts the game: extracts and updates resources, starts the script host, keeps pools "
            "and masks.")
        .base<Manager>();
}

}  // namespace

void StartupBindings::bind(engine::lua::ClassRegistry& classes) {
    bindBases(classes);
}

}  // namespace city
