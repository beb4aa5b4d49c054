// Installing the application a second time (a new runtime in the same
// process, tests) leaves the type registry and the script API as one install
// made them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "assembly/GameApp.h"
#include "engine/lua/Lua.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/TypeRegistry.h"
#include "script/LuaLog.h"
#include "support/SystemBindings.h"

namespace {

// Per registered type: how many fields and methods it holds.
std::map<std::string, std::pair<size_t, size_t>> registeredMembers() {
    std::map<std::string, std::pair<size_t, size_t>> counts;
    for (const engine::TypeInfo* type : engine::TypeRegistry::instance().types())
        counts[type->name] = {type->fields.size(), type->methods.size()};
    return counts;
}

std::string apiDump() {
    engine::Runtime runtime;
    engine::lua::State state;
    city::test::bindSystem(state);
    city::LuaLog::OpenLibs(state);
    return state.classes().dump();
}

TEST(InstallAgain, EveryTypeKeepsItsFieldsAndTheApiItsMembers) {
    // Binding may register types of its own, so each count follows a dump.
    city::GameApp::install();
    const std::string dumpOnce = apiDump();
    const auto once = registeredMembers();
    city::GameApp::install();
    const std::string dumpTwice = apiDump();
    const auto twice = registeredMembers();
    for (const auto& [name, members] : once) {
        ASSERT_TRUE(twice.count(name)) << name;
        EXPECT_EQ(twice.at(name).first, members.first) << name << " fields";
        EXPECT_EQ(twice.at(name).second, members.second) << name << " methods";
    }
    EXPECT_EQ(twice.size(), once.size());
    EXPECT_EQ(dumpTwice, dumpOnce);
}

}  // namespace
