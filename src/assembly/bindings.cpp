// The game manager's script surface and the whole system's.
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "assembly/GameBindings.h"
#include "assembly/Tour.h"
#include "core/CoreBindings.h"
#include "core/pools/ObjectPoolManager.h"
#include "core/startup/GameManager.h"
#include "core/startup/Manager.h"
#include "engine/anim/AnimBindings.h"
#include "engine/assets/AssetBindings.h"
#include "engine/audio/AudioBindings.h"
#include "engine/gesture/GestureBindings.h"
#include "engine/gui/GuiBindings.h"
#include "engine/lua/Lua.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/render/RenderBindings.h"
#include "map/MapBindings.h"
#include "media/MediaBindings.h"
#include "net/NetBindings.h"
#include "platform/PlatformBindings.h"
#include "racing/RacingBindings.h"
#include "resources/ResourceBindings.h"
#include "script/ScriptBindings.h"
#include "sea/SeaBindings.h"
#include "traffic/TrafficBindings.h"
#include "translation/TranslationBindings.h"
#include "ui/UiBindings.h"

namespace city {

using engine::lua::LuaFunction;
using engine::lua::LuaTable;

namespace {

// A script table id -> copy of each record.
template <class K, class V>
LuaTable tableOf(engine::lua::State& state, const std::map<K, V>& records) {
    // Builds a fresh table on the Lua stack, sized up front for its hash part so that filling it
    // needs no regrowth. An empty map gives an empty table, not nil. Entries a script later adds
    // to this table do not reach the map it was built from.
    lua_State* L = state.raw();
    lua_createtable(L, 0, static_cast<int>(records.size()));
    for (const auto& [id, record] : records) {
        lua_pushnumber(L, static_cast<lua_Number>(id));
        engine::lua::detail::pushArg(L, record);
        // With key and value pushed, the table lies third from the top, hence -3. lua_settable
        // pops both, so the table is on top again for the next round.
        lua_settable(L, -3);
    }
    // The handle is made while the table is still on the stack; the pop after it then leaves the
    // stack as high as it was on entry.
    LuaTable table(L, -1);
    lua_pop(L, 1);
    return table;
}

// The records of a script table id -> record; other entries are refused.
template <class K, class V>
std::map<K, V> recordsOf(const LuaTable& table) {
    // Collects into a local map. When an entry is refused, the exception leaves before the
    // caller's assignment, so the map that was to be replaced keeps its old content.
    std::map<K, V> records;
    table.forEach([&records](const engine::lua::Value& key, const engine::lua::Value& value) {
        const V* record = value.object<V>();
        if (!record) throw std::invalid_argument("a record table holds only records");
        // Copies the record, so the map does not depend on how long the script keeps its object.
        records[static_cast<K>(key.asInteger())] = *record;
    });
    return records;
}

// Gives scripts the two record types that MaskConfigs and resDic hold. Each doc() describes the
// definition directly before it, so the pairs must stay together when entries are added or moved.
void bindRecords(engine::lua::ClassRegistry& classes) {
    classes.define<MaskInfo>("MaskInfo")
        .doc("One mask setting.")
        .constructor<>()
        .doc("An empty setting.")
        .field("cn_name", &MaskInfo::cn_name)
        .doc("Its name in Chinese.")
        .field("name", &MaskInfo::name)
        .doc("Its name.")
        .field("path", &MaskInfo::path)
        .doc("Its asset's path.");
    // The strings are the spellings scripts use, here capitalised like the members; changing one
    // breaks the scripts that read it.
    classes.define<ObjRes>("ObjRes")
        .doc("One resource entry.")
        .constructor<>()
        .doc("An empty entry.")
        .field("Name", &ObjRes::Name)
        .doc("Its name.")
        .field("Path", &ObjRes::Path)
        .doc("Its asset's path.");
}

}  // namespace

// Binds the side of the tour that scripts need. Starting and ending it, takeShot and takeHold stay
// out, as those belong to the player. The lambdas ask for Tour::instance() on each call, so
// scripts see the current state and not that of binding time.
static void bindTour(engine::lua::ClassRegistry& classes) {
    // An empty type that only gives the registry something to define the class on: everything in
    // the script's Tour is static, and no constructor is bound.
    struct TourFacts {};
    classes.define<TourFacts>("Tour")
        .doc(
            "The scripted walk through the game that `run --tour DIR` plays: one picture per stop.")
        .staticProperty("active", [] { return Tour::instance().active(); })
        .doc("True while a tour runs.")
        .staticProperty("folder", [] { return Tour::instance().folder().string(); })
        .doc("The folder its pictures go to; empty without a tour.")
        .staticFunction("Shot", [](const std::string& name) { return Tour::instance().shot(name); })
        .doc("Asks for a picture of this frame, named after the stop; returns its file.", {"name"})
        .staticFunction("Hold", [] { Tour::instance().hold(); })
        .doc("Keeps game time still for the next frame while a stop waits on a server.")
        .staticFunction("Finish", [] { Tour::instance().finish(); })
        .doc("Ends the tour, and the run, after this frame.");
}

void GameBindings::bind(engine::lua::State& state) {
    bindRecords(state.classes());
    bindTour(state.classes());
    // The lambdas below run long after this function has returned, so they capture this pointer by
    // value. The State must outlive the bindings made here.
    engine::lua::State* lua = &state;
    // The static properties run their lambda at every read. For MaskConfigs and resDic that means
    // a new table each time, while assigning replaces the whole map. A script that reads
    // MaskConfigs and puts an entry 7 into the result has changed only its own table; it must
    // assign the table back, or call AddMask, to store the entry.
    state.classes()
        .extend<GameManager>()
        .staticProperty("initialize", [] { return GameManager::initialize; })
        .doc("True once start-up finished.")
        .staticProperty("objectPoolManager",
                        [] { return engine::Ref<Manager>(GameManager::objectPoolManager); })
        .doc("The object pool manager, cached once the main script runs; nil before.")
        .staticProperty(
            "MaskConfigs", [lua] { return tableOf(*lua, GameManager::MaskConfigs); },
            [](LuaTable table) { GameManager::MaskConfigs = recordsOf<uint16_t, MaskInfo>(table); })
        .doc("The mask settings by id, a script table.")
        .staticProperty(
            "resDic", [lua] { return tableOf(*lua, GameManager::resDic); },
            [](LuaTable table) { GameManager::resDic = recordsOf<int32_t, ObjRes>(table); })
        .doc("The resource list by id, a script table.")
        .method("GetResDic",
                [lua](GameManager&) { return tableOf(*lua, GameManager::GetResDic()); })
        .doc("The resource list by id.")
        .method("OnResourceInited", &GameManager::OnResourceInited)
        .doc(
            "Called by the update script when resources are complete and current; starts the main "
            "script.")
        .method("CheckExtractResource", &GameManager::CheckExtractResource)
        .doc(
            "Extracts the package's resources into the data directory when needed, then updates "
            "them.")
        .method("AddMask",
                [](GameManager&, int64_t id, std::string cn, std::string name, std::string path) {
                    // Ids are 16-bit: a wider one would wrap onto another id.
                    if (id < 0 || id > std::numeric_limits<uint16_t>::max())
                        throw std::out_of_range("mask id " + std::to_string(id) +
                                                " is outside 0..65535");
                    // The id arrives as 64 bits so that the check above sees its full value. Cast
                    // unchecked, 65536 would become 0, 70000 would become 4464 and -1 would become
                    // 65535, each replacing or posing as another mask.
                    GameManager::AddMask(static_cast<uint16_t>(id), std::move(cn), std::move(name),
                                         std::move(path));
                })
        .doc("Adds a mask setting: id (0 to 65535), name in Chinese, name and path.",
             {"id", "cnName", "name", "path"})
        .method("AddRes",
                [](GameManager&, int32_t id, std::string name, std::string path) {
                    // The resource map is keyed by int32_t, the type of this parameter, so no
                    // narrowing happens here and no range check like that of AddMask is needed.
                    GameManager::AddRes(id, std::move(name), std::move(path));
                })
        .doc("Adds a resource entry: id, name and path.", {"id", "name", "path"})
        .method("CreateObjPool",
                [](GameManager& game, const std::string& poolName, const std::string& resPath,
                   int initSize, int maxSize, std::optional<LuaFunction> func) {
                    // The function is optional, so a script may leave out onReady. The adapter
                    // turns the Lua function into a C++ callback that receives a const
                    // std::string&.
                    game.CreateObjPool(poolName, resPath, initSize, maxSize,
                                       engine::lua::callback<const std::string&>(std::move(func)));
                })
        .doc(
            "Creates a pool of copies of a bundle's object template with its first and largest "
            "size; calls back when ready.",
            {"poolName", "bundle", "size", "maxSize", "onReady"})
        .method("GetPoolObject", &GameManager::GetPoolObject)
        .doc("Takes an object from the named pool, or nil.", {"poolName"})
        .method("HasPool", &GameManager::HasPool)
        .doc("True when the named pool exists.", {"poolName"})
        .method("ReturnObjectToPool", &GameManager::ReturnObjectToPool)
        .doc("Puts an object back into the named pool.", {"poolName", "object"})
        .method("CaptureScreen", &GameManager::CaptureScreen)
        .doc("Writes a screenshot into the data directory.");
}

// Binds every module's script surface into one state. The order matters when a module builds on
// classes of another: the core comes first, and a new module belongs after those it uses.
void GameBindings::bindSystem(engine::lua::State& state) {
    CoreBindings::bind(state);
    engine::AssetBindings::bind(state);
    ResourceBindings::bind(state);
    ScriptBindings::bind(state);
    NetBindings::bind(state);
    TranslationBindings::bind(state);
    PlatformBindings::bind(state);
    engine::RenderBindings::bind(state);
    engine::AudioBindings::bind(state);
    MediaBindings::bind(state);
    engine::PhysicsBindings::bind(state);
    engine::AnimBindings::bind(state);
    engine::gui::GuiBindings::bind(state);
    // The resource module is bound in two steps: its main part early, its loader sources only
    // here, after the audio, media, physics, animation and GUI bindings.
    ResourceBindings::bindLoaderSources(state);
    engine::gesture::GestureBindings::bind(state);
    UiBindings::bind(state);
    SeaBindings::bind(state);
    MapBindings::bind(state);
    TrafficBindings::bind(state);
    RacingBindings::bind(state);
    // This class's own bind, called last because it extends GameManager, a class it does not
    // define itself.
    bind(state);
}

}  // namespace city
