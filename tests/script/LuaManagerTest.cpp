/*
 * Checks script loading, native calls into Lua and log rendering. The loader tests need no
 * interpreter. The manager tests build script bundles, start the interpreter through the fixture,
 * register a bundle and run scripts by file name, so the value a script returns tells where its
 * source was read from. render turns results into one text, with "none" kept apart from an empty
 * result. The log tests use a bare State, capture what a chunk prints and compare text and level.
 * Bundles must be built before they are added, and startInterpreter must run before lua_->loader()
 * is used.
 */
#include <regex>

#include "ScriptFixture.h"
#include "engine/assets/TextFile.h"
#include "engine/lua/Value.h"
#include "script/LuaLoader.h"
#include "script/LuaLog.h"
#include "script/ScriptCall.h"

namespace city::test {
namespace {

using engine::lua::Value;

// Results as one text: "0|a|true" (nil as "nil").
std::string render(const std::optional<LuaManager::Values>& values) {
    // A missing result and a call that returned nothing stay apart: nullopt gives "none", an empty
    // list gives "".
    if (!values) return "none";
    std::string out;
    for (const Value& v : *values) {
        if (!out.empty()) out += "|";
        switch (v.kind()) {
            case Value::Kind::Nil:
                out += "nil";
                break;
            case Value::Kind::Boolean:
                out += v.asBool() ? "true" : "false";
                break;
            case Value::Kind::Number:
                // The default format writes the shortest form of the number, so 7 shows as "7" and
                // 2.5 as "2.5".
                out += fmt::format("{}", v.asNumber());
                break;
            case Value::Kind::String:
                out += v.asString();
                break;
            default:
                out += v.typeName();
        }
    }
    return out;
}

// Trailing nils are dropped, while a nil in front of a given value is kept as a hole. values(1,
// nil, "z") holds three entries, and values(1) holds one.
LuaManager::Values values(Value a, Value b = {}, Value c = {}) {
    LuaManager::Values out;
    out.push_back(std::move(a));
    if (!b.isNil() || !c.isNil()) out.push_back(std::move(b));
    if (!c.isNil()) out.push_back(std::move(c));
    return out;
}

TEST(LuaLoaderTest, ScriptsLiveInTheBundleOfTheirDirectory) {
    // The directory becomes the bundle key in lower case, with underscores for slashes after the
    // prefix "lua_": "UI/Main/Panel.lua" is in "lua_ui_main". A file without a directory is in
    // plain "lua". The asset name keeps its case and gets ".lua" first when the name lacks it, so
    // "A/B/c" and "A/B/c.lua" name the same asset.
    const std::tuple<const char*, const char*, const char*> locations[] = {
        {"Update/Patcher.lua", "lua_update", "Patcher.lua.bytes"},
        {"Main.lua", "lua", "Main.lua.bytes"},
        {"A/B/c.lua", "lua_a_b", "c.lua.bytes"},
        {"A/B/c", "lua_a_b", "c.lua.bytes"},
        {"UI/Main/Panel.lua", "lua_ui_main", "Panel.lua.bytes"},
    };
    for (const auto& [file, key, asset] : locations)
        EXPECT_EQ(LuaLoader::scriptLocation(file),
                  std::make_pair(std::string(key), std::string(asset)))
            << file;

    // The key is the part after the slash in lower case, which makes it comparable with the key
    // scriptLocation gives.
    const std::pair<const char*, const char*> keys[] = {
        {"lua/lua_update", "lua_update"}, {"lua/Lua_Main", "lua_main"}, {"lua/lua", "lua"}};
    for (const auto& [name, key] : keys)
        EXPECT_EQ(LuaLoader::bundleKey(name), key) << name;

    // The mark "#A" counts right before ".lua" or at the very end, and is cut out of the name. An
    // unmarked name or another letter after "#" gives nullopt, meaning the script is not a loose
    // one.
    const std::pair<const char*, std::optional<std::string>> loose[] = {
        {"Update/Check#A.lua", "Update/Check.lua"},
        {"Main.lua#A", "Main.lua"},
        {"Main.lua", std::nullopt},
        {"Update/A#B.lua", std::nullopt},
    };
    for (const auto& [name, expected] : loose)
        EXPECT_EQ(LuaLoader::looseName(name), expected) << name;
}

class LuaManagerTest : public ScriptFixture {
protected:
    // Builds the bundle lua_update, whose Version script returns the given version. The version is
    // pasted into the Lua source as a literal, so "2" comes back as a number. Fresh.lua is written
    // for any version but packed only when the version is not "1"; a script that can load it must
    // therefore be reading the later build.
    void buildUpdateBundle(const std::string& version, fs::path out = {}) {
        writeScript("Update/Version.lua", "return " + version);
        writeScript("Update/Which.lua", "return 'bundle'");
        writeScript("Update/Fresh.lua", "return 'fresh " + version + "'");
        std::string files =
            scriptEntry("Update/Version.lua") + "," + scriptEntry("Update/Which.lua");
        if (version != "1") files += "," + scriptEntry("Update/Fresh.lua");
        build(R"({"lua/lua_update": [)" + files + "]}", out);
    }
    std::string text(const std::string& file) { return render(lua_->DoFile(file)); }
};

// The same script exists in the bundle and in the loose folder with different results, so the text
// shows which one ran. The mark must work through DoFile and through require, where the module
// name has dots for slashes.
TEST_F(LuaManagerTest, MarkedNamesReadTheLooseFileEvenInBundleMode) {
    buildUpdateBundle("1");
    writeFile(data() / "lua" / "Update" / "Which.lua", "return 'loose'");
    startInterpreter();
    // The search path is the "lua" folder itself, so the name left after removing the mark,
    // "Update/Which.lua", is resolved below it.
    lua_->loader()->addSearchPath((data() / "lua").string());
    lua_->loader()->AddBundle("lua/lua_update", false);

    EXPECT_EQ(text("Update/Which"), "bundle");
    EXPECT_EQ(text("Update/Which#A"), "loose");
    EXPECT_EQ(render(values(state().require("Update.Which#A"))), "loose");
    // With the bundle gone the unmarked name must fail although a loose file of that name is on
    // the search path. Falling back to it silently would hide a missing bundle.
    lua_->UnloadAllAssetBundles();
    EXPECT_TRUE(lua_->loader()->bundles().empty());
    EXPECT_THROW(lua_->DoFile("Update/Which"), engine::lua::Error)
        << "without its bundle a script is not read from the loose folder";
    EXPECT_TRUE(lua_->DoExists("Update/Which#A.lua"));
}

// No bundle is added here, so the loose file is the only source. DoExists and ReadFile have to
// resolve the mark in the same way as DoFile, or a caller that checks first would skip a script
// that can run.
TEST_F(LuaManagerTest, ExistsAndReadFileFindTheLooseScriptOfAMarkedName) {
    writeFile(data() / "lua" / "Update" / "Loose.lua", "return 'loose'");
    startInterpreter();
    lua_->loader()->addSearchPath((data() / "lua").string());
    ASSERT_EQ(text("Update/Loose#A"), "loose") << "DoFile finds it";
    EXPECT_TRUE(lua_->DoExists("Update/Loose#A"));
    EXPECT_EQ(lua_->loader()->ReadFile("Update/Loose#A"), "return 'loose'");
    EXPECT_FALSE(lua_->DoExists("Update/Missing#A"));
}

TEST_F(LuaManagerTest, ReloadingABundlePicksUpTheNewerDownloadedFile) {
    buildUpdateBundle("1");
    startInterpreter();
    lua_->loader()->AddBundle("lua/lua_update", false);
    EXPECT_EQ(text("Update/Version"), "1");

    // The second build goes to the StreamingAssets folder under the data directory, while the
    // bundle opened from the first build is still registered. Only ReLoadBundle makes the loader
    // look for the file again.
    buildUpdateBundle("2", data() / "StreamingAssets");
    EXPECT_EQ(text("Update/Version"), "1") << "the registered bundle serves until reloaded";
    lua_->ReLoadBundle("lua/lua_update", false);
    EXPECT_EQ(text("Update/Version"), "2");
    // This script is packed only in the second build, so requiring it proves that the contents
    // were replaced and not merely the version text.
    EXPECT_EQ(render(values(state().require("Update.Fresh"))), "fresh 2");
}

TEST_F(LuaManagerTest, UnloadingEveryBundleKeepsTheAssetsAlreadyLoaded) {
    buildUpdateBundle("1");
    startInterpreter();
    lua_->loader()->AddBundle("lua/lua_update", false);
    // This reference turns false once the bundle is destroyed, which makes the unloading visible
    // from outside the loader. The asset below is loaded first, because it must outlive its
    // bundle.
    engine::Ref<engine::AssetBundle> bundle = lua_->loader()->bundles().at("lua_update");
    auto script =
        bundle->loadAsset<engine::TextFile>("Version.lua.bytes", engine::AssetType::TextFile);
    lua_->UnloadAllAssetBundles();
    EXPECT_FALSE(bundle);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->text(), "return 1");
    lua_->loader()->AddBundle("lua/lua_update", false);
    EXPECT_EQ(text("Update/Version"), "1") << "the bundle opens again";
}

TEST_F(LuaManagerTest, CallFunctionPassesArgumentsInOrderAndMissesAnswerNone) {
    startInterpreter();
    // count returns the number of its arguments followed by the arguments, so a lost or reordered
    // one shows in the text. The global calls tells afterwards how often it really ran.
    lua_->DoString(R"(
        calls = 0
        function count(...) calls = calls + 1; return select('#', ...), ... end
        M = {}
        function M.swap(a, b) return b, a end
        M.value = 3
    )");
    engine::log::ScopedCapture log;
    // The cases cover zero to five arguments, a dotted name, and a nil between two values. The
    // last four are misses: an unknown global, an unknown member, a member of an unknown table,
    // and a member that is a number. They answer nullopt instead of throwing.
    const std::pair<std::function<std::optional<LuaManager::Values>()>, std::string> cases[] = {
        {[&] { return lua_->CallFunction("count"); }, "0"},
        {[&] { return lua_->CallFunction("count", 7); }, "1|7"},
        {[&] { return lua_->CallFunction("count", std::string("a"), true, 2.5, 4, 5); },
         "5|a|true|2.5|4|5"},
        {[&] { return lua_->CallFunction("M.swap", 1, std::string("x")); }, "x|1"},
        {[&] { return lua_->CallFunctionWith("count", values(Value(1), Value(), Value("z"))); },
         "3|1|nil|z"},
        {[&] { return lua_->CallFunction("nope", 1); }, "none"},
        {[&] { return lua_->CallFunction("M.nope"); }, "none"},
        {[&] { return lua_->CallFunction("nope.count"); }, "none"},
        {[&] { return lua_->CallFunction("M.value"); }, "none"},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(render(call()), expected) << expected;
    // Four of the cases name count itself; M.swap and the misses leave the counter alone.
    EXPECT_EQ(render(lua_->DoString("return calls")), "4") << "misses call nothing";
    // Values(6) holds six nils. Five arguments pass in the cases above, and six are refused with
    // an exception.
    EXPECT_THROW(lua_->CallFunctionWith("count", LuaManager::Values(6)), std::invalid_argument);
}

TEST_F(LuaManagerTest, CallMethodReachesAModuleFunctionThroughTheRegisteredHost) {
    startInterpreter();
    lua_->DoString("Greeter = {}; function Greeter.Hello(name) return 'hello ' .. name end");
    EXPECT_EQ(render(ScriptCall::CallMethod("Greeter", "Hello", std::string("city"))),
              "hello city");
    // From Lua the results arrive packed in a table, hence the [1].
    EXPECT_EQ(render(lua_->DoString("return Util.CallMethod('Greeter', 'Hello', 'lua')[1]")),
              "hello lua");
    // ScriptCall finds the host through the facade, so removing the manager there is enough to
    // make the call answer nullopt, although lua_ itself is still running.
    AppFacade::instance().removeManager(ManagerName::Lua);
    EXPECT_EQ(ScriptCall::CallMethod("Greeter", "Hello", std::string("city")), std::nullopt);
}

// select('#') counts nils too, so it shows whether the binding passes the real argument count.
// Measuring up to the last non-nil value would turn (1, nil, 3, nil, nil) into 3 instead of 5. Six
// arguments after the two names raise a Lua error.
TEST_F(LuaManagerTest, CallMethodPassesOnATrailingNil) {
    startInterpreter();
    lua_->DoString("M = {}; function M.F(...) return select('#', ...) end");
    const std::pair<const char*, const char*> cases[] = {
        {"Util.CallMethod('M', 'F')[1]", "0"},
        {"Util.CallMethod('M', 'F', 1, nil)[1]", "2"},
        {"Util.CallMethod('M', 'F', nil)[1]", "1"},
        {"Util.CallMethod('M', 'F', 1, nil, 3, nil, nil)[1]", "5"},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(render(lua_->DoString("return " + std::string(call))), expected) << call;
    EXPECT_THROW(lua_->DoString("Util.CallMethod('M', 'F', 1, 2, 3, 4, 5, 6)"), engine::lua::Error);
}

// After Close the interpreter and the loader are both null, and calls on the host still have to be
// harmless: CallFunction answers nullopt and DoExists answers false.
TEST_F(LuaManagerTest, CloseDropsTheInterpreterAndTheFrameDriver) {
    startInterpreter();
    lua_->DoString("x = 1");
    lua_->Close();
    EXPECT_EQ(lua_->lua(), nullptr);
    EXPECT_EQ(lua_->loader(), nullptr);
    EXPECT_EQ(lua_->CallFunction("print"), std::nullopt);
    EXPECT_FALSE(lua_->DoExists("Main.lua"));
}

TEST(LuaLogTest, ValuesRenderOnOneLineWithTablesFourLevelsDeep) {
    engine::log::setConsole(false);
    engine::lua::State state;
    LuaLog::OpenLibs(state);
    using Level = engine::log::Level;
    // Arguments are joined by four spaces, and a call without arguments still logs one empty line.
    // Four nested tables are written out and a fifth becomes {...}, while an empty table stays {}.
    // List items show their index as key, so {10, 20} reads {1 = 10, 2 = 20}.
    const std::tuple<const char*, Level, const char*> cases[] = {
        {"print_log('hp', 12, {a = true})", Level::Info, "hp    12    {a = true}"},
        {"print_log()", Level::Info, ""},
        {"print_warning(nil, false)", Level::Warning, "nil    false"},
        {"print_error({a = {b = {c = {d = {e = 1}}}}})", Level::Error,
         "{a = {b = {c = {d = {...}}}}}"},
        {"print_log({a = {b = {c = {}}}})", Level::Info, "{a = {b = {c = {}}}}"},
        {"print_log({10, 20})", Level::Info, "{1 = 10, 2 = 20}"},
        {"print_log({[{}] = 'k'})", Level::Info, "{{} = k}"},
        {"print_log(1.5, -3, 'a b')", Level::Info, "1.5    -3    a b"},
    };
    for (const auto& [chunk, level, expected] : cases) {
        // A new capture for each chunk lets the entry count below stand for this one call.
        engine::log::ScopedCapture log;
        state.doString(chunk);
        const auto entries = log->entries();
        ASSERT_EQ(entries.size(), 1u) << chunk;
        EXPECT_EQ(entries[0].text, expected) << chunk;
        EXPECT_EQ(entries[0].level, level) << chunk;
    }
    engine::log::ScopedCapture log;
    // Functions and threads are shown by address, which differs between runs, so only the form is
    // matched.
    state.doString("print_log(print_log, coroutine.create(print))");
    EXPECT_TRUE(std::regex_match(log->texts().at(0),
                                 std::regex("function:0x[0-9A-F]+    thread:0x[0-9A-F]+")))
        << log->texts().at(0);
}

TEST(LuaLogTest, RenderingLeavesTheStackAsItWas) {
    engine::lua::State state;
    lua_State* L = state.raw();
    const int base = lua_gettop(L);
    state.doString("nested = {x = {1, 2, {y = 'z'}}, [3] = false}");
    lua_getglobal(L, "nested");
    // The number on top puts the table at -2. A renderer that pushes keys and values while it
    // walks must not lose track of such a relative index.
    lua_pushnumber(L, 7);
    const std::string first = LuaLog::PrintVariable(L, -2, 0);
    EXPECT_EQ(lua_gettop(L), base + 2);
    // lua_tolstring changes a number on the stack into a string in place. Done to a key during
    // lua_next, that would also upset the traversal, which the numeric keys of nested would bring
    // out.
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER) << "the number was not turned into a string";
    EXPECT_EQ(LuaLog::PrintVariable(L, -2, 0), first) << "iteration undisturbed";
    EXPECT_EQ(LuaLog::PrintVariable(L, -2, 4), "{...}");
    lua_pop(L, 2);
    state.doString("deep = {x = {1}}");
    lua_getglobal(L, "deep");
    // The last argument is the depth already reached. At 3 one more table level is written and the
    // one inside it is cut, and at 4 the table itself is.
    EXPECT_EQ(LuaLog::PrintVariable(L, -1, 3), "{x = {...}}");
    lua_pushboolean(L, 1);
    const std::string line = LuaLog::FormatPrint(L);
    // FormatPrint renders the values on the stack. The expected ending starts with the separator,
    // and what comes before it is left open.
    EXPECT_TRUE(line.ends_with("    {x = {1 = 1}}    true")) << line;
    lua_pop(L, 1);
    lua_pop(L, 1);
}

}  // namespace
}  // namespace city::test
