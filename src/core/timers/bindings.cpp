/*
 * Exposes timer entries and their manager to Lua. A script builds an entry from a table, which
 * ScriptTimerTarget adapts to the tick interface, and passes it to AddTimerEvent; each tick then
 * calls the table's own TimerUpdate. Script and manager work on the same TimerInfo, so writing the
 * stop or delete field has the same effect as the matching manager call on a listed entry.
 */
#include "core/timers/TimerBindings.h"

#include <memory>
#include <string>

#include "core/timers/TimerInfo.h"
#include "core/timers/TimerManager.h"
#include "engine/lua/Lua.h"

namespace city {
namespace {

using engine::Object;
using engine::lua::ClassRegistry;
using engine::lua::LuaTable;

// A script table whose TimerUpdate method a timer entry calls.
class ScriptTimerTarget : public ITimerBehaviour {
public:
    explicit ScriptTimerTarget(LuaTable table) : table_(std::move(table)) {}
    void TimerUpdate() override { table_.callMethod("TimerUpdate"); }

    const LuaTable& table() const { return table_; }

private:
    LuaTable table_;
};

// The getter of the target property captures `state` by reference, so the state must outlive every
// use of the registered classes.
void bindTimers(ClassRegistry& classes, engine::lua::State& state) {
    classes.define<TimerInfo>("TimerInfo")
        .doc("One entry of the timer manager: a script table whose TimerUpdate runs on every tick.")
        .constructor([](std::string className, LuaTable target) {
            // Passing a shared_ptr picks the owning constructor. The one taking a reference would
            // not keep this adapter alive, and nothing else holds it.
            return std::make_shared<TimerInfo>(
                std::move(className), std::make_shared<ScriptTimerTarget>(std::move(target)));
        })
        .doc("An entry for the table, named by its class.", {"className", "target"})
        .property("className", &TimerInfo::className)
        .doc("The name it was created with.")
        .property("target",
                  [&state](const TimerInfo& info) -> engine::lua::Value {
                      // Null once an engine-object target is destroyed; both casts below then
                      // yield null too, and the script sees nil.
                      ITimerBehaviour* target = info.target();
                      if (auto* script = dynamic_cast<ScriptTimerTarget*>(target))
                          return engine::lua::Value(script->table().copy());
                      // A cast across the hierarchy: it succeeds when the target's class derives
                      // from both ITimerBehaviour and Object.
                      auto* object = dynamic_cast<Object*>(target);
                      if (!object) return {};
                      return engine::lua::Value::of(state.raw(), object);
                  })
        .doc("What it ticks: the script table, or the object; nil once that object is gone.")
        .field("tick", &TimerInfo::tick)
        .doc("How many ticks it has run.")
        .field("stop", &TimerInfo::stop)
        .doc("True while paused.")
        .field("delete", &TimerInfo::deleted)
        .doc("True once removed; dropped after the next run.");
    // The manager stores and compares shared_ptrs, but the methods below receive a plain
    // reference. shared_from_this joins the ownership that make_shared set up in the constructor
    // above; a second, independent shared_ptr would delete the entry twice.
    auto shared = [](TimerInfo& info) { return info.shared_from_this(); };
    classes.define<TimerManager>("TimerManager")
        .doc("Runs its entries every few seconds.")
        .base<Manager>()
        .method("StartTimer", &TimerManager::StartTimer)
        .doc("Runs the entries now and then every so many seconds.")
        .method("StopTimer", &TimerManager::StopTimer)
        .doc("Stops running the entries.")
        .property("Interval", &TimerManager::Interval, &TimerManager::setInterval)
        .doc("Seconds between runs.")
        .method("AddTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.AddTimerEvent(shared(info)); })
        .doc("Adds an entry (once).")
        .method("RemoveTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.RemoveTimerEvent(shared(info)); })
        .doc("Marks an entry removed; it is dropped after the next run.")
        .method("StopTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.StopTimerEvent(shared(info)); })
        .doc("Pauses an entry.")
        .method("ResumeTimerEvent",
                [shared](TimerManager& m, TimerInfo& info) { m.ResumeTimerEvent(shared(info)); })
        .doc("Resumes a paused entry.");
}

}  // namespace

void TimerBindings::bind(engine::lua::State& state) {
    bindTimers(state.classes(), state);
}

}  // namespace city
