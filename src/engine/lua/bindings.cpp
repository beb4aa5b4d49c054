// The script surface of the engine basics.
#include "engine/lua/EngineBindings.h"
#include "engine/lua/Lua.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine::lua {
namespace {

Runtime& runtime() {
    return Runtime::current();
}

void bindObjects(State& state) {
    state.classes()
        .define<Object>("Object")
        .property("name", &Object::name,
                  [](Object& o, std::string name) { o.setName(std::move(name)); })
        .method("GetInstanceID", &Object::instanceId)
        .staticFunction("Destroy",
                        [&state](Object* o, std::optional<float> delay) {
                            if (!o) return;
                            state.checkDestroyable(*o);
                            destroy(*o, delay.value_or(0.0f));
                        })
        .staticFunction("DestroyImmediate", [&state](Object* o) {
            if (!o) return;
            state.checkDestroyable(*o);
            destroyImmediate(*o);
        });
    ClassRegistry& classes = state.classes();

    classes.define<GameObject>("GameObject")
        .base<Object>()
        .constructor([](std::optional<std::string> name) -> Ref<GameObject> {
            return Ref<GameObject>(GameObject::create(name.value_or("New Game Object")));
        })
        .staticFunction("Find",
                        [](const std::string& nameOrPath) -> Ref<GameObject> {
                            if (nameOrPath.find('/') != std::string::npos) {
                                return Ref<GameObject>(runtime().scene().findByPath(nameOrPath));
                            }
                            return Ref<GameObject>(GameObject::find(nameOrPath));
                        })
        .staticFunction(
            "FindWithTag",
            [](const std::string& tag) { return Ref<GameObject>(GameObject::findWithTag(tag)); })
        .staticFunction(
            "FindGameObjectsWithTag",
            [](const std::string& tag) { return GameObject::findGameObjectsWithTag(tag); })
        .staticFunction("Instantiate",
                        [](GameObject& original, Transform* parent) {
                            return Ref<GameObject>(instantiate(original, parent));
                        })
        .property("tag", &GameObject::tag,
                  [](GameObject& g, std::string t) { g.setTag(std::move(t)); })
        .property("layer", &GameObject::layer, &GameObject::setLayer)
        .property("activeSelf", &GameObject::activeSelf)
        .property("activeInHierarchy", &GameObject::activeInHierarchy)
        .property("transform", [](const GameObject& g) { return Ref<Transform>(g.transform()); })
        .method("SetActive", &GameObject::setActive)
        .method("CompareTag",
                [](const GameObject& g, const std::string& t) { return g.compareTag(t); })
        .method("AddComponent",
                [](GameObject& g, const std::string& type) {
                    return Ref<Component>(g.addComponent(std::string_view(type)));
                })
        .method("GetComponent",
                [](const GameObject& g, const std::string& type) {
                    return Ref<Component>(g.getComponent(std::string_view(type)));
                })
        .method("GetComponentInChildren", [](const GameObject& g, const std::string& type) {
            return Ref<Component>(g.getComponentInChildren(std::string_view(type)));
        });

    // A component's name is its object's, as scripts expect.
    classes.define<Component>("Component")
        .base<Object>()
        .property(
            "name", [](const Component& c) { return c.gameObject().name(); },
            [](Component& c, std::string name) { c.gameObject().setName(std::move(name)); })
        .property("gameObject", [](const Component& c) { return c.gameObjectRef(); })
        .property("transform", [](const Component& c) { return Ref<Transform>(c.transform()); });

    classes.define<Behaviour>("Behaviour")
        .base<Component>()
        .property("enabled", &Behaviour::enabled, &Behaviour::setEnabled)
        .property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);
}

void bindTransform(ClassRegistry& classes) {
    classes.define<Transform>("Transform")
        .base<Component>()
        .property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
        .property("position", &Transform::position, &Transform::setPosition)
        .property("localRotation", &Transform::localRotation, &Transform::setLocalRotation)
        .property("rotation", &Transform::rotation, &Transform::setRotation)
        .property("localScale", &Transform::localScale, &Transform::setLocalScale)
        .property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles)
        .property("eulerAngles", &Transform::eulerAngles, &Transform::setEulerAngles)
        .property("lossyScale", &Transform::lossyScale)
        .property("childCount", &Transform::childCount)
        .property(
            "parent", [](const Transform& t) { return Ref<Transform>(t.parent()); },
            [](Transform& t, Transform* parent) { t.setParent(parent); })
        .method("SetParent",
                [](Transform& t, Transform* parent, std::optional<bool> worldStays) {
                    t.setParent(parent, worldStays.value_or(true));
                })
        .method("GetChild",
                [](const Transform& t, int index) -> Ref<Transform> {
                    if (index < 0 || index >= t.childCount())
                        throw std::out_of_range("child index out of range");
                    return Ref<Transform>(t.child(index));
                })
        .method("Find", [](const Transform& t,
                           const std::string& path) { return Ref<Transform>(t.find(path)); })
        .method("Translate", [](Transform& t, glm::vec3 offset) { t.translate(offset); })
        .method("TransformPoint", &Transform::transformPoint)
        .method("InverseTransformPoint", &Transform::inverseTransformPoint);
}

void bindAssets(ClassRegistry& classes) {
    classes.define<AsyncOperation>("AsyncOperation")
        .property("isDone", &AsyncOperation::isDone)
        .property("progress", &AsyncOperation::progress);
    classes.define<ObjectTemplate>("ObjectTemplate")
        .base<Object>()
        .method("Instantiate", [](const ObjectTemplate& t, Transform* parent) {
            return Ref<GameObject>(t.instantiate(parent));
        });
}

void bindFacts(ClassRegistry& classes) {
    struct TimeFacts {};
    classes.define<TimeFacts>("Time")
        .staticProperty("deltaTime", [] { return runtime().time().deltaTime(); })
        .staticProperty("unscaledDeltaTime", [] { return runtime().time().unscaledDeltaTime(); })
        .staticProperty("fixedDeltaTime", [] { return runtime().time().fixedDeltaTime(); })
        .staticProperty("time", [] { return runtime().time().time(); })
        .staticProperty("unscaledTime", [] { return runtime().time().unscaledTime(); })
        .staticProperty("realtimeSinceStartup",
                        [] { return runtime().time().realtimeSinceStartup(); })
        .staticProperty("frameCount", [] { return runtime().time().frameCount(); })
        .staticProperty(
            "timeScale", [] { return runtime().time().timeScale(); },
            [](double scale) { runtime().time().setTimeScale(scale); });

    struct ScreenFacts {};
    classes.define<ScreenFacts>("Screen")
        .staticProperty("width", [] { return runtime().screen().width(); })
        .staticProperty("height", [] { return runtime().screen().height(); })
        .staticProperty("dpi", [] { return runtime().screen().dpi(); });

    struct AppFacts {};
    classes.define<AppFacts>("Application")
        .staticProperty("platform",
                        [] { return static_cast<int>(runtime().application().platform()); })
        .staticProperty("isMobilePlatform",
                        [] { return runtime().application().isMobilePlatform(); })
        .staticProperty("dataPath",
                        [] { return runtime().application().packageDirectory().string(); })
        .staticProperty("streamingAssetsPath",
                        [] { return runtime().application().streamingAssetsPath().string(); })
        .staticProperty("persistentDataPath",
                        [] { return runtime().application().dataDirectory().string(); })
        .staticProperty("systemLanguage",
                        [] { return static_cast<int>(runtime().application().systemLanguage()); })
        .staticProperty(
            "internetReachability",
            [] { return static_cast<int>(runtime().application().internetReachability()); })
        .staticProperty(
            "targetFrameRate", [] { return runtime().application().targetFrameRate(); },
            [](int rate) { runtime().application().setTargetFrameRate(rate); })
        .staticFunction("Quit", [] { runtime().application().quit(); });
    classes.enumeration("RuntimePlatform", {{"Desktop", 0}, {"Android", 1}, {"IPhonePlayer", 2}});
}

void bindPrefs(ClassRegistry& classes, Prefs& prefs) {
    struct PrefsFacade {};
    Prefs* store = &prefs;
    classes.define<PrefsFacade>("PlayerPrefs")
        .staticFunction("GetInt",
                        [store](const std::string& key, std::optional<int> fallback) {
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
        .staticFunction("HasKey", [store](const std::string& key) { return store->hasKey(key); })
        .staticFunction("DeleteKey", [store](const std::string& key) { store->deleteKey(key); })
        .staticFunction("DeleteAll", [store] { store->deleteAll(); })
        .staticFunction("Save", [store] { return store->save(); });
}

}  // namespace

void EngineBindings::bind(State& state, Prefs* prefs) {
    ClassRegistry& classes = state.classes();
    bindObjects(state);
    bindTransform(classes);
    bindAssets(classes);
    bindFacts(classes);
    if (prefs) bindPrefs(classes, *prefs);
}

}  // namespace engine::lua
