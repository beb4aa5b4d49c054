/*
 * Drives the game manager's pool shortcuts, sprite model loading and static registries, from C++
 * and from Lua. The fixture builds a one-template bundle and registers a pool manager; tests that
 * need scripts start the interpreter themselves. Loads finish on later frames, so a test requests,
 * settles and then looks at the callbacks and the log. The registries are static and outlive a
 * single test, so tests that count their entries clear them first.
 */
#include "ScriptFixture.h"
#include "core/pools/ObjectPoolManager.h"
#include "core/startup/GameManager.h"
#include "engine/scene/Placement.h"

namespace city::test {
namespace {

// A game manager (without a script host) beside the resource and pool
// managers, and the bundle "model" holding the template "car".
class GameManagerTest : public ScriptFixture {
protected:
    GameManagerTest() {
        writeTemplate("car.json", "Car");
        build(R"({"model": [{"file": "car.json", "name": "Car", "type": "template"}]})");
        initialize();
        pools_ = &host_->addComponent<ObjectPoolManager>();
        AppFacade::instance().addManager(ManagerName::ObjectPool, *pools_);
        // Without services while it wakes: these tests drive the interpreter
        // themselves instead of the update script.
        GameManager::setServices(nullptr);
        game_ = &engine::SceneObject::create("Game").addComponent<GameManager>();
        GameApp::install();
    }

    ObjectPoolManager* pools_ = nullptr;
    GameManager* game_ = nullptr;
};

TEST_F(GameManagerTest, PoolsAreMadeFromTemplatesAndCallbacksRunEitherWay) {
    engine::log::ScopedCapture log;
    std::vector<std::string> calls;
    // Each returned callback keeps the tag by value but refers to the shared list, so the list has
    // to live until the loads have settled.
    auto note = [&calls](const char* tag) {
        return [&calls, tag](const std::string& pool) { calls.push_back(tag + pool); };
    };
    game_->CreateObjPool("cars", "Model@Model/Car", 2, 4, note("func:"), note("active:"));
    // The bundle has no Ghost. Both callbacks run even so, function first, so a callback alone
    // does not prove that the pool exists; HasPool does.
    game_->CreateObjPool("ghosts", "Model@Model/Ghost", 1, 1, note("func:"), note("active:"));
    EXPECT_TRUE(calls.empty()) << "the template arrives on a later frame";
    settle(6);
    EXPECT_EQ(calls, (std::vector<std::string>{"func:cars", "active:cars", "func:ghosts",
                                               "active:ghosts"}));
    EXPECT_TRUE(log->contains("Model@Model/Ghost is not found."));

    EXPECT_TRUE(game_->HasPool("cars"));
    EXPECT_FALSE(game_->HasPool("ghosts"));
    EXPECT_EQ(game_->GetPoolObject("ghosts"), nullptr);
    engine::SceneObject* car = game_->GetPoolObject("cars");
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->isActive());
    game_->ReturnObjectToPool("cars", car);
    // Returning an object to a pool that does not exist is tolerated and leaves the object
    // inactive.
    game_->ReturnObjectToPool("ghosts", car);
    EXPECT_FALSE(car->isActive());
}

TEST_F(GameManagerTest, ThePoolShortcutGrowsThePoolToItsMaximum) {
    engine::log::ScopedCapture log;
    // Two objects are made up front and three is the limit. Of four requests, the first two take
    // the ready ones, the third makes the pool grow and the fourth gets null, without the
    // cannot-grow message in the log.
    game_->CreateObjPool("cars", "Model@Model/Car", 2, 3);
    settle(6);
    std::vector<engine::SceneObject*> handed;
    for (int i = 0; i < 4; ++i)
        handed.push_back(game_->GetPoolObject("cars"));
    EXPECT_NE(handed[0], nullptr);
    EXPECT_NE(handed[1], nullptr);
    EXPECT_NE(handed[2], nullptr) << "a third object is made, up to maxSize";
    EXPECT_EQ(handed[3], nullptr);
    EXPECT_EQ(pools_->GetPool("cars")->poolSize(), 3);
    EXPECT_EQ(log->count("No object available & cannot grow pool: cars"), 0u);
}

TEST_F(GameManagerTest, ATemplateThatArrivesIsNotReportedMissingWithoutAPoolManager) {
    // The template still loads, but there is nowhere to pool it. The callback runs regardless, and
    // the log has to name the absent manager instead of blaming the template.
    AppFacade::instance().removeManager(ManagerName::ObjectPool);
    engine::log::ScopedCapture log;
    std::vector<std::string> calls;
    game_->CreateObjPool("cars", "Model@Model/Car", 1, 1,
                         [&calls](const std::string& pool) { calls.push_back(pool); });
    settle(6);
    EXPECT_EQ(calls, std::vector<std::string>{"cars"});
    EXPECT_FALSE(log->contains("Model@Model/Car is not found."));
    EXPECT_TRUE(log->contains("No ObjectPoolManager to make the pool cars in"));
}

TEST_F(GameManagerTest, SpriteModelsArePlacedAndScriptCallbacksGetTheBundleAndObjects) {
    startInterpreter();
    // A sprite model that is not found calls back with nil, recorded as "none". LoadPrefab instead
    // leaves the missing name out: of "car" and "ghost" one object arrives, under the name it was
    // asked for.
    lua_->DoString(R"(
        placed = {}
        LuaHelper.LoadSpriteModel("Model@Model/Car", 3, 4, function(go, uri)
            placed[#placed + 1] = go and (go.name .. "@" .. go.placement.position.x) or "none"
            placed[#placed + 1] = uri
        end)
        LuaHelper.LoadSpriteModel("Model@Model/Ghost", 0, 0, function(go, uri)
            placed[#placed + 1] = go and go.name or "none"
        end)
        LuaHelper.GetResManager():LoadPrefab("model", {"car", "ghost"}, function(bundle, objects)
            placed[#placed + 1] = bundle.name .. ":" .. #objects .. ":" .. objects[1].name
        end)
    )");
    settle(8);
    EXPECT_EQ(lua_->DoString("return table.concat(placed, ',')").at(0).asString(),
              "Car@3,Model@Model/Car,none,model:1:car");
}

}  // namespace
}  // namespace city::test

namespace city::test {
namespace {

TEST_F(GameManagerTest, ScriptsReadAndReplaceTheRegistries) {
    AppFacade::instance().addManager(ManagerName::Game, *game_);
    GameManager::resDic.clear();
    startInterpreter();
    // The second AddRes with id 5 raises an error, so pcall gives false. Assigning a table to
    // resDic replaces the whole registry rather than merging: entry 5 is gone and only 9 remains.
    lua_->DoString(R"(
        local game = LuaHelper.GetGameManager()
        game:AddRes(5, "house", "Model@Model/House")
        local dic = game:GetResDic()
        seen = dic[5].Name .. " " .. dic[5].Path
        duplicate = pcall(function() game:AddRes(5, "again", "x") end)
        local shop = ObjRes.New()
        shop.Name = "shop"
        GameManager.resDic = {[9] = shop}
    )");
    EXPECT_EQ(lua_->DoString("return seen").at(0).asString(), "house Model@Model/House");
    EXPECT_FALSE(lua_->DoString("return duplicate").at(0).asBool());
    ASSERT_EQ(GameManager::resDic.size(), 1u);
    EXPECT_EQ(GameManager::resDic.at(9).Name, "shop");
    // A string is not a registry entry, so the assignment throws, and the entries from before must
    // survive it.
    EXPECT_THROW(lua_->DoString("GameManager.resDic = {[1] = 'text'}"), engine::lua::Error);
    EXPECT_EQ(GameManager::resDic.size(), 1u) << "a refused table changes nothing";
}

TEST_F(GameManagerTest, ScriptsReadThePoolManagerCachedByTheMainPhase) {
    startInterpreter();
    EXPECT_TRUE(lua_->DoString("return GameManager.objectPoolManager == nil").at(0).asBool());
    // The field is set after the interpreter started, so this also shows that scripts read the
    // current value and not one taken at startup.
    GameManager::objectPoolManager = engine::Ref<ObjectPoolManager>(pools_);
    EXPECT_EQ(
        lua_->DoString("return GameManager.objectPoolManager").at(0).object<ObjectPoolManager>(),
        pools_);
}

TEST_F(GameManagerTest, MaskIdsOutsideSixteenBitsAreRefusedInsteadOfWrapped) {
    AppFacade::instance().addManager(ManagerName::Game, *game_);
    GameManager::MaskConfigs.clear();
    startInterpreter();
    // 65535 is the largest id that fits in sixteen bits. Cut down to that width, 65543 would
    // become 7 (65543 - 65536), and -1 would become 65535 and collide with "top". Hence the checks
    // that 7 is absent, that one entry exists and that it still has its name.
    lua_->DoString(R"(
        local game = LuaHelper.GetGameManager()
        game:AddMask(65535, "cn", "top", "Mask@Top")
        wrapped, message = pcall(function() game:AddMask(65543, "cn", "far", "Mask@Far") end)
        negative = pcall(function() game:AddMask(-1, "cn", "low", "Mask@Low") end)
    )");
    EXPECT_FALSE(lua_->DoString("return wrapped").at(0).asBool());
    EXPECT_NE(lua_->DoString("return message").at(0).asString().find("65543"), std::string::npos);
    EXPECT_FALSE(lua_->DoString("return negative").at(0).asBool());
    ASSERT_EQ(GameManager::MaskConfigs.size(), 1u);
    EXPECT_EQ(GameManager::MaskConfigs.count(7), 0u);
    EXPECT_EQ(GameManager::MaskConfigs.at(65535).name, "top");
}

}  // namespace
}  // namespace city::test
