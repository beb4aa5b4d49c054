/*
 * Exposes native helpers to Lua: the growable list and keyed tables scripts share with C++, the
 * table `Util`, and two small game-wide classes. UtilBindings::bind hands the registry to
 * bindUtil, which defines the containers, then opens one builder for `Util` and passes it by
 * reference through four topic functions that chain entries onto it. The entries hold no state; a
 * lambda stands in where a script argument may be left out, where a native name serves several
 * parameter types, or where a result needs wrapping. A doc call describes the entry registered
 * just before it, so the two must move together.
 */
#include "core/util/UtilBindings.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/util/DeviceInfo.h"
#include "core/util/Files.h"
#include "core/util/GlobalData.h"
#include "core/util/GlobalFunc.h"
#include "core/util/LooseAssets.h"
#include "core/util/MemoryCollector.h"
#include "core/util/ScenePaths.h"
#include "core/util/ScriptLogging.h"
#include "core/util/ScriptValues.h"
#include "core/util/TextDigests.h"
#include "core/util/TweenShortcuts.h"
#include "core/util/Util.h"
#include "engine/lua/Lua.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"

namespace city {
namespace {

using engine::Object;
using engine::Placement;
using engine::Ref;
using engine::SceneObject;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;
using engine::lua::LuaTable;

// Tween callbacks may run many times (every update), so the function stays
// held until the tween goes.
TweenShortcuts::Callback callback(std::optional<LuaFunction> function) {
    // An omitted script argument arrives as an empty optional and is handed on as it is, so what
    // an absent function means is settled in engine::lua::callback. The optional is moved from, so
    // the caller must not use its own copy afterwards.
    return engine::lua::callback<>(std::move(function), engine::lua::Calls::Every);
}

// Adds the number, list, table and random helpers. A name registered more than once is a set of
// overloads told apart by parameter types, and the doc text is given once, after the first of
// them. A new overload therefore needs parameter types that differ from those already under its
// name.
void bindUtilValues(engine::lua::ClassBuilder<Util>& util) {
    // The lambda's parameter type picks the native version, which a bare function address could
    // not do for a name that serves both numbers and texts. Numbers come in as double, which is
    // exact for whole numbers up to 9007199254740992; a longer id should reach Long as text,
    // because as a number 9007199254740993 has already become 9007199254740992.
    util.staticFunction("Int", [](double v) { return ScriptValues::Int(v); })
        .doc("The value as an integer (fractions dropped); a text that is not a number gives 0.",
             {"value"})
        .staticFunction("Int", [](const std::string& v) { return ScriptValues::Int(v); })
        .staticFunction("Long", [](double v) { return ScriptValues::Long(v); })
        .doc(
            "The value as a 64-bit integer (fractions dropped); a text that is not a number gives "
            "0.",
            {"value"})
        .staticFunction("Long", [](const std::string& v) { return ScriptValues::Long(v); })
        .staticFunction("Float", [](double v) { return ScriptValues::Float(v); })
        .doc("The value as a number; a text that is not a number gives 0.", {"value"})
        .staticFunction("Float", [](const std::string& v) { return ScriptValues::Float(v); })
        .staticFunction("ListString", &ScriptValues::ListString)
        .doc("A new empty string list.")
        .staticFunction("ListStringToList", &ScriptValues::ListStringToList)
        .doc("A string list holding the given strings.")
        .staticFunction("ListStringToList",
                        [](std::vector<std::string> items) {
                            // The vector is the lambda's own copy of the script's strings, so it
                            // can be moved into the list without copying them again. The new list
                            // is separate from the Lua table it came from: a later Add on one does
                            // not show in the other.
                            return std::make_shared<ScriptValues::StringList>(std::move(items));
                        })
        .staticFunction("NewStringDict", &ScriptValues::NewStringDict)
        .doc("A new empty table of strings by key.")
        .staticFunction("NewIntDict", &ScriptValues::NewIntDict)
        .doc("A new empty table of integers by key.")
        .staticFunction("GetObjectFromDict",
                        [](const ScriptValues::StringDict& dict, const std::string& key) {
                            // One lambda per native table type, since the binder needs a fixed
                            // parameter type for each overload. The table comes in by const
                            // reference, so looking up a key cannot add it.
                            return ScriptValues::GetObjectFromDict(dict, key);
                        })
        .doc("The value of a key in a table, or nil.", {"dict", "key"})
        .staticFunction("GetObjectFromDict",
                        [](const ScriptValues::IntDict& dict, const std::string& key) {
                            return ScriptValues::GetObjectFromDict(dict, key);
                        })
        .staticFunction("GetObjectFromDict",
                        [](const LuaTable& dict, const std::string& key) {
                            // Plain Lua tables take this overload. Lua does not tell a key that
                            // was never set from one set to nil, so both count as missing here.
                            engine::lua::Value value = dict.get(key);
                            // A missing key raises an error that names the key. GetListFromDict
                            // below does the same lookup but returns the nil, so it suits a script
                            // that expects the key may be absent.
                            if (value.isNil())
                                throw std::out_of_range("The given key '" + key +
                                                        "' was not present in the dictionary.");
                            return value;
                        })
        .staticFunction("GetListFromDict",
                        [](const LuaTable& dict, const std::string& key) { return dict.get(key); })
        .doc("The list stored under a key in a table, or nil.", {"dict", "key"})
        .staticFunction("Uid", &ScriptValues::Uid)
        .doc("The text with the user id appended, a per-user key.", {"key"})
        .staticFunction("Random", [](int min, int max) { return ScriptValues::Random(min, max); })
        .doc("A random number from min to max (integers: max excluded).", {"min", "max"})
        .staticFunction("Random",
                        [](float min, float max) { return ScriptValues::Random(min, max); })
        .staticFunction("GetTime", &ScriptValues::GetTime)
        .doc("Milliseconds since the epoch.")
        .staticFunction("GetFieldChecker",
                        [](const Object* instance, const std::string& name) {
                            // The name is looked up at run time, so renaming a native field also
                            // changes the answer for scripts that ask for it by its old name.
                            return ScriptValues::GetFieldChecker(instance, name);
                        })
        .doc("True when the object has the named field with a value.", {"object", "field"});
}

// Adds the scene lookups. Child and Peer each accept a SceneObject or a Placement, so a script can
// pass whichever it holds, but the result is a SceneObject either way: Child(placement,
// "panel/title") gives the object called title, not its placement. ClearChild has the SceneObject
// form alone.
void bindUtilScene(engine::lua::ClassBuilder<Util>& util) {
    util.staticFunction("Child",
                        [](SceneObject* go, const std::string& path) {
                            // The result is wrapped in a Ref, the engine's handle for scene
                            // objects, instead of being given to the script as a bare pointer.
                            return Ref<SceneObject>(ScenePaths::Child(go, path));
                        })
        .doc("The descendant at a path (a/b/c) below the object, or nil.", {"object", "path"})
        .staticFunction("Child",
                        [](Placement* go, const std::string& path) {
                            return Ref<SceneObject>(ScenePaths::Child(go, path));
                        })
        .staticFunction("Peer",
                        [](SceneObject* go, const std::string& path) {
                            // Unlike Child, the text is matched beside the object and not below
                            // it, so both overloads of Peer document their second argument as a
                            // name.
                            return Ref<SceneObject>(ScenePaths::Peer(go, path));
                        })
        .doc("The sibling of the object with the given name, or nil.", {"object", "name"})
        .staticFunction("Peer",
                        [](Placement* go, const std::string& path) {
                            return Ref<SceneObject>(ScenePaths::Peer(go, path));
                        })
        .staticFunction("ClearChild", [](SceneObject* go) { ScenePaths::ClearChild(go); })
        .doc("Destroys every child of the object.");
}

// Adds digests, file access, loose resources, device facts and logging. Entries made with
// staticProperty are read without parentheses, as in Util.DataPath, while those made with
// staticFunction are called, as in Util.PlatformID(). Turning one kind into the other breaks the
// scripts that use it.
void bindUtilFiles(engine::lua::ClassBuilder<Util>& util) {
    // Most entries here bind the native function's address directly, so the script signature is
    // the C++ signature. Giving such a function a second C++ overload makes the address ambiguous,
    // and the entry then needs a lambda like those in bindUtilValues.
    util.staticFunction("md5", &TextDigests::md5)
        .doc("The MD5 digest of a text, 32 lowercase hex digits.", {"text"})
        .staticFunction("md5file", &TextDigests::md5file)
        .doc("The MD5 digest of a file's bytes, or an empty text when it cannot be read.", {"path"})
        .staticFunction("ConvertToUtf8Str", &TextDigests::ConvertToUtf8Str)
        .doc("The text as UTF-8.")
        .staticFunction("SystemFontName", &DeviceInfo::SystemFontName)
        .doc("The name of the system font the UI falls back to.")
        .staticFunction("FileExists", &Files::FileExists)
        .doc("True when a regular file is at the path.", {"path"})
        .staticFunction("DirExists", &Files::DirExists)
        .doc("True when a folder is at the path.", {"path"})
        .staticFunction("FileDelete", &Files::FileDelete)
        .doc("Deletes a file when it exists.", {"path"})
        .staticFunction("DelDir", &Files::DelDir)
        .doc("Deletes a folder, with its contents when the flag is true.", {"path", "recursive"})
        .staticFunction("MakePathExist", &Files::MakePathExist)
        .doc("Creates the folder and its parents when missing.", {"path"})
        .staticFunction("CopyDir", &Files::CopyDir)
        .doc("Copies a folder's contents into another folder.", {"from", "to"})
        .staticFunction("GetFileText", &Files::GetFileText)
        .doc("A text file's content, or an empty text.", {"path"})
        .staticFunction("GetFileLength", &Files::GetFileLength)
        .doc("A file's size in bytes, as text.", {"path"})
        .staticFunction("GetFileContent", &Files::GetFileContent)
        .doc("A file's content as bytes, or an empty text.", {"path"})
        .staticFunction("PrintLogToFile", &Files::PrintLogToFile)
        .doc("Appends a line to a log file in the data directory.", {"file", "line"})
        .staticProperty("DataPath", &Files::DataPath)
        .doc("The writable data directory, ending in a slash.")
        .staticFunction("GetRelativePath", &Files::GetRelativePath)
        .doc("The file:/// address bundles are read from on this platform.")
        .staticFunction("LoadAsset",
                        [](const std::string& uri, std::optional<bool> withExt,
                           std::optional<std::string> resRoot) {
                            // Trailing arguments a script leaves out arrive as empty optionals and
                            // get their defaults here: LoadAsset("a") runs as LoadAsset("a",
                            // false, ""). C++ default arguments would be lost when binding a
                            // function address, hence the lambda.
                            return Ref<Object>(LooseAssets::LoadAsset(uri, withExt.value_or(false),
                                                                      resRoot.value_or("")));
                        })
        .doc("A loose development resource; nil, as this build reads resources from bundles.",
             {"uri", "withExt", "resRoot"})
        .staticFunction("LoadAllAsset",
                        [](const std::string& uri, std::optional<bool> withExt,
                           std::optional<std::string> resRoot) {
                            // Same defaults as LoadAsset, and they should stay the same, since
                            // scripts pass both functions the same three arguments. The result is
                            // returned as it comes, without a Ref wrapper around it.
                            return LooseAssets::LoadAllAsset(uri, withExt.value_or(false),
                                                             resRoot.value_or(""));
                        })
        .doc("Every loose resource at the address; none in this build.",
             {"uri", "withExt", "resRoot"})
        .staticFunction("LoadSubAsset",
                        [](const std::string& uri, const std::string& subAssets,
                           std::optional<bool> withExt, std::optional<std::string> resRoot) {
                            // The resource name is required and takes second place, which moves
                            // the optional flag to third and the root to fourth. A call written
                            // for LoadAsset cannot be switched to this one without shifting its
                            // arguments.
                            return Ref<Object>(LooseAssets::LoadSubAsset(
                                uri, subAssets, withExt.value_or(false), resRoot.value_or("")));
                        })
        .doc("The first of LoadAllAsset's resources with that name, or nil.",
             {"uri", "subAssets", "withExt", "resRoot"})
        .staticFunction("LoadExAssetsConfig", &LooseAssets::LoadExAssetsConfig)
        .doc("Reads the list of extra bundles from a configuration text.", {"config"})
        .staticFunction("isExAssetResource", &LooseAssets::isExAssetResource)
        .doc("True when the bundle is one of the extra bundles.", {"bundle"})
        .staticProperty("NetAvailable", &DeviceInfo::NetAvailable)
        .doc("True when a network is reachable.")
        .staticProperty("IsWifi", &DeviceInfo::IsWifi)
        .doc("True when the network is a local (Wi-Fi) one.")
        .staticFunction("PlatformID", &DeviceInfo::PlatformID)
        .doc("The platform's number (0 desktop, 1 Android, 2 iOS).")
        .staticFunction("Log", &ScriptLogging::Log)
        .doc("Logs a line at info level.", {"line"})
        .staticFunction("LogWarning", &ScriptLogging::LogWarning)
        .doc("Logs a line at warning level.", {"line"})
        .staticFunction("LogError", &ScriptLogging::LogError)
        .doc("Logs a line at error level.", {"line"})
        .staticFunction("ClearMemory", &MemoryCollector::ClearMemory)
        .doc("Collects the script's garbage and unloads unused assets.")
        .staticFunction("CheckEnvironment", &DeviceInfo::CheckEnvironment)
        .doc("Always true: the runtime needs no environment check.");
}

// Adds the tween shortcuts. The starters return the tween as a shared pointer, and each lambda
// spells out that return type so the binder sees the same type for every one, whatever the
// shortcut itself returns. Durations are in seconds and angles in degrees.
void bindUtilTweens(engine::lua::ClassBuilder<Util>& util) {
    using engine::tween::Tween;
    util.staticFunction("DOMove",
                        [](Placement& t, glm::vec3 end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            // The optional function goes through callback(), which marks it as one
                            // that may be called repeatedly. The lambda owns its argument, so
                            // moving it on takes nothing from the script.
                            return TweenShortcuts::DOMove(t, end, duration, callback(std::move(f)));
                        })
        .doc(
            "Moves the placement to a world position over the seconds, calling back on every step.",
            {"placement", "target", "seconds", "onUpdate"})
        .staticFunction(
            "DOShakePosition",
            [](Placement& t, float duration, glm::vec3 strength, int vibrato, float randomness,
               bool snapping, bool fadeOut) -> std::shared_ptr<Tween> {
                // All seven arguments are required here, with no defaults filled in. The two flags
                // sit side by side, snapping before fadeOut, and swapping them would still
                // compile.
                return TweenShortcuts::DOShakePosition(t, duration, strength, vibrato, randomness,
                                                       snapping, fadeOut);
            })
        .doc(
            "Shakes the position over the seconds: strength per axis, vibrato shakes, randomness "
            "in degrees, snapping to whole units, fading out.",
            {"placement", "seconds", "strength", "vibrato", "randomness", "snapping", "fadeOut"})
        .staticFunction("DORotate",
                        [](Placement& t, glm::vec3 end, float duration) -> std::shared_ptr<Tween> {
                            // The vector is a final orientation. For a placement turned 30 degrees
                            // about one axis, a value of 90 means ending at 90;
                            // DOBlendableRotateBy given the same 90 means turning on to 120.
                            return TweenShortcuts::DORotate(t, end, duration);
                        })
        .doc("Turns the placement to the angles (degrees) over the seconds.",
             {"placement", "angles", "seconds"})
        .staticFunction("DOBlendableMoveBy",
                        [](Placement& t, glm::vec3 by, float duration,
                           std::optional<bool> snapping) -> std::shared_ptr<Tween> {
                            // Leaving out the flag means no snapping. The vector is an offset, not
                            // a destination, so overlapping moves add up: by (1, 0, 0) and by (0,
                            // 2, 0) together shift the placement by (1, 2, 0).
                            return TweenShortcuts::DOBlendableMoveBy(t, by, duration,
                                                                     snapping.value_or(false));
                        })
        .doc(
            "Moves the placement by an offset over the seconds, adding to other moves; snapping to "
            "whole units when asked.",
            {"placement", "offset", "seconds", "snapping"})
        .staticFunction("DOBlendableRotateBy",
                        [](Placement& t, glm::vec3 by, float duration) -> std::shared_ptr<Tween> {
                            // The angles are an amount to add to other turns, so calling this
                            // twice with 45 about the same axis asks for 90 in total, where
                            // calling DORotate twice with 45 still ends at 45.
                            return TweenShortcuts::DOBlendableRotateBy(t, by, duration);
                        })
        .doc("Turns the placement by angles (degrees) over the seconds, adding to other turns.",
             {"placement", "angles", "seconds"})
        .staticFunction("DOScale",
                        [](Placement& t, glm::vec3 end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            // The target is the local scale itself, not a factor on the present
                            // one: asking for 2 on an axis that is already at 2 leaves it there.
                            return TweenShortcuts::DOScale(t, end, duration,
                                                           callback(std::move(f)));
                        })
        .doc("Scales the placement to a local scale over the seconds, calling back on every step.",
             {"placement", "scale", "seconds", "onUpdate"})
        .staticFunction("DOOrthoSize",
                        [](engine::Camera& camera, int end, float duration,
                           std::optional<LuaFunction> f) -> std::shared_ptr<Tween> {
                            // The target size is an int, so a script can ask for whole sizes only,
                            // while the duration may be fractional.
                            return TweenShortcuts::DOOrthoSize(camera, end, duration,
                                                               callback(std::move(f)));
                        })
        .doc("Changes the camera's orthographic size over the seconds, calling back on every step.",
             {"camera", "size", "seconds", "onUpdate"})
        .staticFunction("DOComplete", [](Object& target) { TweenShortcuts::DOComplete(target); })
        .doc("Completes every tween of the object at once.")
        .staticFunction("DOKill",
                        [](Object& target, std::optional<bool> complete) {
                            // Without the second argument the tweens are killed where they stand,
                            // since the flag defaults to false. Pass true when the object must end
                            // up at its target values.
                            return TweenShortcuts::DOKill(target, complete.value_or(false));
                        })
        .doc(
            "Kills every tween of the object, completing them first when asked; returns how many "
            "were playing.");
}

// Binds one native list type under a script name; any type with the members named below will do. T
// is the item type, taken from what get_Item returns with const and reference stripped. The
// expression sits inside decltype, so no list is made and no item is read. For a get_Item that
// returns const std::string&, T is std::string.
template <class List>
void bindList(ClassRegistry& classes, const char* name, const char* doc) {
    using T = std::remove_cvref_t<decltype(std::declval<List>().get_Item(0))>;
    // The builder's type depends on List, so the keyword template is needed before constructor;
    // without it the < would be read as less-than. The get_Item lambda returns T by value, so a
    // script gets a copy and not a reference into storage that Add or RemoveAt may move. ToTable
    // copies too: changing the Lua array leaves the list alone. Indices here start at 0, while Lua
    // arrays by convention start at 1.
    classes.define<List>(name)
        .doc(doc)
        .template constructor<>()
        .doc("An empty list.")
        .property("Count", &List::Count)
        .doc("How many items it holds.")
        .method("Add", &List::Add)
        .doc("Appends an item.", {"item"})
        .method("Insert", &List::Insert)
        .doc("Inserts an item before the 0-based index.", {"index", "item"})
        .method("Remove", &List::Remove)
        .doc("Removes the first equal item; true when one was found.", {"item"})
        .method("RemoveAt", &List::RemoveAt)
        .doc("Removes the item at the 0-based index.", {"index"})
        .method("Contains", &List::Contains)
        .doc("True when an equal item is in the list.", {"item"})
        .method("IndexOf", &List::IndexOf)
        .doc("The 0-based index of the first equal item, or -1.", {"item"})
        .method("Clear", &List::Clear)
        .doc("Removes every item.")
        .method("get_Item", [](const List& l, int i) -> T { return l.get_Item(i); })
        .doc("The item at the 0-based index.", {"index"})
        .method("set_Item", &List::set_Item)
        .doc("Replaces the item at the 0-based index.", {"index", "item"})
        .method("ToTable", [](const List& l) { return l.items(); })
        .doc("The items as a Lua array.");
}

// Binds one native table type with string keys, in the same way as bindList. V is the value type,
// worked out from get_Item without looking up a key. Two pairs of entries differ in how they treat
// a key: Add refuses an existing one where set_Item replaces its value, and get_Item fails on a
// missing one where TryGetValue gives nil.
template <class Dict>
void bindDictionary(ClassRegistry& classes, const char* name, const char* doc) {
    using V = std::remove_cvref_t<decltype(std::declval<Dict>().get_Item(""))>;
    // ToTable returns a copy, so edits to the Lua table do not reach the native one. A Lua table
    // also has no fixed order under pairs, so a script that depends on insertion order should walk
    // Keys and read each value.
    classes.define<Dict>(name)
        .doc(doc)
        .template constructor<>()
        .doc("An empty table.")
        .property("Count", &Dict::Count)
        .doc("How many keys it holds.")
        .method("Add", &Dict::Add)
        .doc("Adds a key and its value; an existing key is an error.", {"key", "value"})
        .method("Remove", &Dict::Remove)
        .doc("Removes a key; true when it was there.", {"key"})
        .method("ContainsKey", &Dict::ContainsKey)
        .doc("True when the key is there.", {"key"})
        .method("Clear", &Dict::Clear)
        .doc("Removes every key.")
        .method("get_Item",
                [](const Dict& d, const std::string& key) -> V { return d.get_Item(key); })
        .doc("The value of a key; a missing key is an error.", {"key"})
        .method("set_Item", &Dict::set_Item)
        .doc("Sets the value of a key, adding the key when missing.", {"key", "value"})
        .method("TryGetValue", &Dict::TryGetValue)
        .doc("The value of a key, or nil.", {"key"})
        .method("Keys", &Dict::Keys)
        .doc("Every key, in insertion order.")
        .method("ToTable", [](const Dict& d) { return d.values(); })
        .doc("The keys and values as a Lua table.");
}

// Defines every class of this group in one pass. The list and table types come ahead of `Util`,
// whose functions create them, return them and take them as arguments.
void bindUtil(ClassRegistry& classes) {
    bindList<ScriptValues::StringList>(classes, "StringList",
                                       "A growable list of strings shared with native code.");
    // Both table types go through the same template, so they offer the same methods and differ in
    // the value type alone; a method added to bindDictionary must exist in both.
    bindDictionary<ScriptValues::StringDict>(
        classes, "StringDict", "A table of strings by string key, shared with native code.");
    bindDictionary<ScriptValues::IntDict>(
        classes, "IntDict", "A table of integers by string key, shared with native code.");
    // The builder needs a name because the four functions below take it by non-const reference,
    // which a temporary cannot bind to.
    auto util = classes.define<Util>("Util").doc(
        "Helpers scripts call by name: numbers, lists, files, paths, logging, tweens, bundle "
        "addresses, languages.");
    // These four calls fill the same table, so a name used in one group must not be reused in
    // another unless it is meant as a further overload.
    bindUtilValues(util);
    bindUtilScene(util);
    bindUtilFiles(util);
    bindUtilTweens(util);
    // The parameter is optional so that a script may pass nil, which gives 0 without asking
    // GlobalData.
    classes.define<GlobalData>("GlobalData")
        .doc("Game-wide values scripts read.")
        .staticFunction("GetRoleState",
                        [](std::optional<std::string> stateName) {
                            // No name is the default state, as an unknown name is.
                            return stateName ? GlobalData::GetRoleState(*stateName) : 0;
                        })
        .doc("The stored state number of a role (0 when none).", {"role"});
    // The argument is a plain count of seconds: 3725 stands for 1 hour, 2 minutes and 5 seconds.
    classes.define<GlobalFunc>("GlobalFunc")
        .doc("Game-wide formatting helpers.")
        .staticFunction("SecondToTime", &GlobalFunc::SecondToTime)
        .doc("Seconds as a clock text, hours:minutes:seconds.");
}

}  // namespace

// The one function here with external linkage; the helpers above sit in an unnamed namespace and
// are reached through it. It keeps no reference to the registry.
void UtilBindings::bind(engine::lua::ClassRegistry& classes) {
    bindUtil(classes);
}

}  // namespace city
