// The script surface of the engine basics.
#include "engine/lua/EngineBindings.h"
#include "engine/lua/Lua.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/PendingOperation.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "engine/settings/SettingsStore.h"

namespace engine::lua {
namespace {

// Looked up on each use and not cached, so the bound functions follow whichever Runtime is current
// when a script calls them.
Runtime& runtime() {
    return Runtime::current();
}

// Classes are defined base first: Object, then SceneObject and Component, then
// SwitchableComponent. The later bind functions build on Object and Component from here.
void bindObjects(ClassRegistry& classes) {
    classes.define<Object>("Object")
        .property("name", &Object::name,
                  [](Object& o, std::string name) { o.setName(std::move(name)); })
        .method("GetId", &Object::id)
        .staticFunction("Destroy",
                        [](Object* o, std::optional<float> delay) {
                            // A null object makes the call do nothing, and a left-out delay counts
                            // as 0.
                            if (o) destroy(*o, delay.value_or(0.0f));
                        })
        .staticFunction("DestroyNow", [](Object* o) {
            if (o) destroyNow(*o);
        });

    classes.define<SceneObject>("SceneObject")
        .base<Object>()
        .constructor([](std::optional<std::string> name) -> Ref<SceneObject> {
            // The new object is handed to Lua as a Ref, like the results of the lookups below; a
            // left-out name falls back to the default text.
            return Ref<SceneObject>(SceneObject::create(name.value_or("New Game Object")));
        })
        .staticFunction("Find",
                        [](const std::string& nameOrPath) -> Ref<SceneObject> {
                            // A slash decides how the text is read: "Canvas/Panel" is looked up as
                            // a path in the current scene, while "Panel" goes to the search by
                            // plain name.
                            if (nameOrPath.find('/') != std::string::npos) {
                                return Ref<SceneObject>(runtime().scene().findByPath(nameOrPath));
                            }
                            return Ref<SceneObject>(SceneObject::find(nameOrPath));
                        })
        .staticFunction(
            "FindByTag",
            [](const std::string& tag) { return Ref<SceneObject>(SceneObject::findByTag(tag)); })
        .staticFunction("FindAllByTag",
                        [](const std::string& tag) { return SceneObject::findAllByTag(tag); })
        .staticFunction("Instantiate",
                        [](SceneObject& original, Placement* parent) {
                            // The original is taken by reference and the parent by pointer, so
                            // only the parent may be null; it is passed on as it is.
                            return Ref<SceneObject>(instantiate(original, parent));
                        })
        .property("tag", &SceneObject::tag,
                  [](SceneObject& g, std::string t) { g.setTag(std::move(t)); })
        .property("layer", &SceneObject::layer, &SceneObject::setLayer)
        .property("isActive", &SceneObject::isActive)
        .property("isActiveInScene", &SceneObject::isActiveInScene)
        .property("placement", [](const SceneObject& g) { return Ref<Placement>(g.placement()); })
        .method("SetActive", &SceneObject::setActive)
        .method("HasTag", [](const SceneObject& g, const std::string& t) { return g.hasTag(t); })
        .method("AddComponent",
                [](SceneObject& g, const std::string& type) {
                    // Scripts have no C++ type to give, so the component is chosen by its type
                    // name at run time. GetComponent and FindComponent take the same kind of name.
                    return Ref<Component>(g.addComponent(std::string_view(type)));
                })
        .method("GetComponent",
                [](const SceneObject& g, const std::string& type) {
                    return Ref<Component>(g.getComponent(std::string_view(type)));
                })
        .method("FindComponent", [](const SceneObject& g, const std::string& type) {
            return Ref<Component>(g.findComponent(std::string_view(type)));
        });

    // A component's name is its object's, as scripts expect.
    classes.define<Component>("Component")
        .base<Object>()
        .property(
            "name", [](const Component& c) { return c.sceneObject().name(); },
            [](Component& c, std::string name) { c.sceneObject().setName(std::move(name)); })
        .property("sceneObject", [](const Component& c) { return c.gameObjectRef(); })
        .property("placement", [](const Component& c) { return Ref<Placement>(c.placement()); });

    // A property given only a getter, like isRunning, has no native setter behind it; scripts
    // influence it through enabled.
    classes.define<SwitchableComponent>("SwitchableComponent")
        .base<Component>()
        .property("enabled", &SwitchableComponent::enabled, &SwitchableComponent::setEnabled)
        .property("isRunning", &SwitchableComponent::isRunning);
}

void bindPlacement(ClassRegistry& classes) {
    // Placement builds on Component, so its name is that of its object. Properties of a glm type
    // reach the script as a newly made table, so writing p.position.x changes that table alone;
    // the whole value must be assigned to reach setPosition.
    classes.define<Placement>("Placement")
        .base<Component>()
        .property("localPosition", &Placement::localPosition, &Placement::setLocalPosition)
        .property("position", &Placement::position, &Placement::setPosition)
        .property("localRotation", &Placement::localRotation, &Placement::setLocalRotation)
        .property("rotation", &Placement::rotation, &Placement::setRotation)
        .property("localScale", &Placement::localScale, &Placement::setLocalScale)
        .property("localAngles", &Placement::localAngles, &Placement::setLocalAngles)
        .property("angles", &Placement::angles, &Placement::setAngles)
        .property("worldScale", &Placement::worldScale)
        .property("childCount", &Placement::childCount)
        .property(
            "parent", [](const Placement& t) { return Ref<Placement>(t.parent()); },
            [](Placement& t, Placement* parent) { t.setParent(parent); })
        .method("SetParent",
                [](Placement& t, Placement* parent, std::optional<bool> worldStays) {
                    // Leaving worldStays out means true, while an explicit false is kept, because
                    // value_or looks at presence and not at the value. Assigning the parent
                    // property calls the one-argument setParent instead.
                    t.setParent(parent, worldStays.value_or(true));
                })
        .method("GetChild",
                [](const Placement& t, int index) -> Ref<Placement> {
                    // Indices start at 0, unlike Lua's own arrays: with three children 0, 1 and 2
                    // are valid, and -1 or 3 throws before child is called. A script loop
                    // therefore runs from 0 to childCount - 1.
                    if (index < 0 || index >= t.childCount())
                        throw std::out_of_range("child index out of range");
                    return Ref<Placement>(t.child(index));
                })
        .method("Find", [](const Placement& t,
                           const std::string& path) { return Ref<Placement>(t.find(path)); })
        .method("MoveBy", [](Placement& t, glm::vec3 offset) { t.moveBy(offset); })
        .method("ToWorld", &Placement::toWorld)
        .method("ToLocal", &Placement::toLocal);
}

void bindAssets(ClassRegistry& classes) {
    // This class has no base and no setters here: a script holding one can poll done and progress,
    // but cannot start or cancel the operation through it.
    classes.define<PendingOperation>("PendingOperation")
        .property("done", &PendingOperation::done)
        .property("progress", &PendingOperation::progress);
    classes.define<ObjectTemplate>("ObjectTemplate")
        .base<Object>()
        .method("Instantiate", [](const ObjectTemplate& t, Placement* parent) {
            // The template is the object the method is called on, so only the parent is an
            // argument; the instance comes back as a Ref, as from SceneObject's Instantiate.
            return Ref<SceneObject>(t.instantiate(parent));
        });
}

void bindFacts(ClassRegistry& classes) {
    // The empty struct only gives define a distinct C++ type to register. Nothing creates an
    // instance, since all its entries are static, and the same pattern serves Display, Host and
    // SettingsStore.
    struct TimeFacts {};
    // Each getter asks the current Runtime again, so a script that needs one steady value across a
    // long step should keep it in a local. Only scale has a setter.
    classes.define<TimeFacts>("FrameTime")
        .staticProperty("delta", [] { return runtime().frameTime().delta(); })
        .staticProperty("realDelta", [] { return runtime().frameTime().realDelta(); })
        .staticProperty("fixedStep", [] { return runtime().frameTime().fixedStep(); })
        .staticProperty("elapsed", [] { return runtime().frameTime().elapsed(); })
        .staticProperty("realElapsed", [] { return runtime().frameTime().realElapsed(); })
        .staticProperty("sinceStart", [] { return runtime().frameTime().sinceStart(); })
        .staticProperty("frame", [] { return runtime().frameTime().frame(); })
        .staticProperty(
            "scale", [] { return runtime().frameTime().scale(); },
            [](double scale) { runtime().frameTime().setScale(scale); });

    struct ScreenFacts {};
    classes.define<ScreenFacts>("Display")
        .staticProperty("width", [] { return runtime().display().width(); })
        .staticProperty("height", [] { return runtime().display().height(); })
        .staticProperty("dpi", [] { return runtime().display().dpi(); });

    struct AppFacts {};
    // The enum values are cast to int, so scripts receive plain numbers and compare them as such;
    // folder paths are turned into strings for the same reason, as Lua has no path type.
    classes.define<AppFacts>("Host")
        .staticProperty("platform", [] { return static_cast<int>(runtime().host().platform()); })
        .staticProperty("isMobile", [] { return runtime().host().isMobile(); })
        .staticProperty("packageFolder", [] { return runtime().host().packageFolder().string(); })
        .staticProperty("packageBundleFolder",
                        [] { return runtime().host().packageBundleFolder().string(); })
        .staticProperty("persistentDataFolder",
                        [] { return runtime().host().dataDirectory().string(); })
        .staticProperty("language", [] { return static_cast<int>(runtime().host().language()); })
        .staticProperty("network", [] { return static_cast<int>(runtime().host().network()); })
        .staticProperty(
            "frameRateCap", [] { return runtime().host().frameRateCap(); },
            [](int rate) { runtime().host().setFrameRateCap(rate); })
        .staticFunction("Quit", [] { runtime().host().quit(); });
    // These numbers are written out by hand and have to match the native enum that Host.platform
    // casts to int. If the native order changes, a test such as Host.platform ==
    // PlatformKind.Android would pick the wrong platform without any error.
    classes.enumeration("PlatformKind", {{"Desktop", 0}, {"Android", 1}, {"IOS", 2}});
}

void bindSettingsStore(ClassRegistry& classes, SettingsStore& prefs) {
    struct SettingsStoreFacade {};
    // The lambdas copy this pointer and are kept by the bindings after this function returns, so
    // the store has to outlive every script call that can reach them.
    SettingsStore* store = &prefs;
    classes.define<SettingsStoreFacade>("SettingsStore")
        .staticFunction("GetInt",
                        [store](const std::string& key, std::optional<int> fallback) {
                            // A left-out fallback becomes 0, so GetInt("volume") passes 0 to the
                            // store and GetInt("volume", 5) passes 5. GetFloat and GetString do
                            // the same with 0.0 and an empty string.
                            return store->getInt(key, fallback.value_or(0));
                        })
        .staticFunction("SetInt", [store](const std::string& key, int v) { store->setInt(key, v); })
        .staticFunction("GetFloat",
                        [store](const std::string& key, std::optional<float> fallback) {
                            return store->getFloat(key, fallback.value_or(0.0f));
                        })
        .staticFunction("SetFloat",
                        [store](const std::string& key, float v) { store->setFloat(key, v); })
        .staticFunction("GetString",
                        [store](const std::string& key, std::optional<std::string> fallback) {
                            return store->getString(key, fallback.value_or(""));
                        })
        .staticFunction(
            "SetString",
            [store](const std::string& key, std::string v) { store->setString(key, std::move(v)); })
        .staticFunction("Has", [store](const std::string& key) { return store->has(key); })
        .staticFunction("Remove", [store](const std::string& key) { store->remove(key); })
        .staticFunction("Clear", [store] { store->clear(); })
        .staticFunction("Save", [store] { return store->save(); });
}

}  // namespace

void EngineBindings::bind(State& state, SettingsStore* prefs) {
    ClassRegistry& classes = state.classes();
    // This call comes first because bindPlacement and bindAssets name Component and Object as
    // bases.
    bindObjects(classes);
    bindPlacement(classes);
    bindAssets(classes);
    bindFacts(classes);
    // With a null prefs the SettingsStore class is not defined at all, so scripts meant to run in
    // such a host must test for it before use.
    if (prefs) bindSettingsStore(classes, *prefs);
}

}  // namespace engine::lua
