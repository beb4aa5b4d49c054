// The whole script API, as `--dump-api` shows it, has a one-line
// description for every class, member, enumeration value, base-script table
// and global function.
#include <gtest/gtest.h>

#include "assembly/GameApp.h"
#include "engine/lua/ApiModel.h"
#include "engine/lua/Lua.h"
#include "engine/scene/Runtime.h"
#include "script/LuaLog.h"
#include "support/SystemBindings.h"

namespace {

TEST(ApiDescriptions, EveryClassMemberAndValueIsDescribed) {
    city::GameApp::install();
    engine::Runtime runtime;
    engine::lua::State state;
    city::test::bindSystem(state);
    city::LuaLog::OpenLibs(state);
    const engine::lua::ApiModel model = engine::lua::ApiModel::of(state.classes());
    ASSERT_GT(model.classes.size(), 50u);
    std::string missing;
    for (const std::string& name : model.undescribed())
        missing += "  " + name + "\n";
    EXPECT_EQ(missing, "") << "without a description:\n" << missing;
}

}  // namespace
