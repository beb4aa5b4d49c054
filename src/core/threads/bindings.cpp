/*
 * Registers the job, report and worker-manager types with the script class registry, so Lua can
 * fill in a job, queue it and hear how it went. A queued job goes straight to
 * ThreadManager::AddEvent, while each report comes back through a wrapper that calls the script
 * function. Report details pass through MessageBodies in both directions, which converts between
 * script and native values.
 */
#include "core/threads/ThreadBindings.h"

#include <memory>
#include <optional>
#include <string>

#include "core/startup/MessageBodies.h"
#include "core/threads/NotiData.h"
#include "core/threads/ThreadEvent.h"
#include "core/threads/ThreadManager.h"
#include "engine/lua/Lua.h"

namespace city {
namespace {

using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;

void bindThreads(ClassRegistry& classes) {
    classes.define<ThreadEvent>("ThreadEvent")
        .doc("A job for the worker thread: its kind and parameters.")
        .constructor<>()
        .doc("An empty job.")
        .field("Key", &ThreadEvent::Key)
        .doc("The job's kind (UpdateExtract, UpdateDownload).")
        .field("evParams", &ThreadEvent::evParams)
        .doc("The job's parameters.");
    classes.define<NotiData>("NotiData")
        .doc("A worker thread's progress report.")
        .constructor([](std::string evName, std::optional<engine::lua::Value> evParam) {
            return std::make_shared<NotiData>(std::move(evName),
                                              MessageBodies::nativeValueOf(evParam));
        })
        .doc("A report of that name and detail.", {"evName", "evParam"})
        .property("evName", [](const NotiData& d) { return d.evName; })
        .doc("What happened.")
        .property("evParam",
                  [](const NotiData& d) { return MessageBodies::scriptValueOf(d.evParam); })
        .doc("Its detail, or nil.");
    classes.define<ThreadManager>("ThreadManager")
        .doc("Runs file downloads on a worker thread and reports their progress.")
        .base<Manager>()
        .method("AddEvent",
                [](ThreadManager& m, const ThreadEvent& ev, std::optional<LuaFunction> func) {
                    auto script = engine::lua::callback<std::shared_ptr<NotiData>>(
                        std::move(func), engine::lua::Calls::Every);
                    // Stays empty when the script gives no function. A lambda wrapped around an
                    // empty script callback would still make this std::function test as set,
                    // hiding that there is nothing to call.
                    ThreadManager::Callback call;
                    if (script) {
                        // Scripts may keep the notification; they get their own copy.
                        call = [script](const NotiData& data) {
                            script(std::make_shared<NotiData>(data));
                        };
                    }
                    // The manager holds one callback, not one per job, so a script that queues
                    // several jobs should pass a function that can tell the reports apart by
                    // evName.
                    m.AddEvent(ev, std::move(call));
                })
        .doc("Queues a job; the function is called with each progress report.");
}

}  // namespace

void ThreadBindings::bind(engine::lua::ClassRegistry& classes) {
    bindThreads(classes);
}

}  // namespace city
