// The script surface of the scene: objects, components, placements, pending
// work, templates and the facts of the frame, the screen and the host.
#include <stdexcept>
#include <string>

#include "engine/lua/Lua.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/PendingOperation.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneBindings.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {
namespace {

using lua::ClassRegistry;

// Looked up again on every call, so a bound function works on the runtime that is current when a
// script calls it, not on the one that was current at bind time.
Runtime& runtime() {
    return Runtime::current();
}

// Takes the whole State rather than its class registry because the two destroy functions call
// checkDestroyable() on it. They capture it by reference, so the State has to outlive every
// function registered here. In these chains each doc() describes the entry just before it, so a
// new entry must go after the doc() of the previous one, not between the two.
void bindObjects(lua::State& state) {
    state.classes()
        .define<Object>("Object")
        .doc("Anything the engine owns and can destroy: scene objects, components, assets.")
        .property("name", &Object::name,
                  [](Object& o, std::string name) { o.setName(std::move(name)); })
        .doc("Its name.")
        .method("GetId", &Object::id)
        .doc("Its id, unique while the runtime runs.")
        .staticFunction("Destroy",
                        [&state](Object* o, std::optional<float> delay) {
                            // A null object makes the call a quiet no-op. The test has to come
                            // first because the next two lines dereference the pointer.
                            if (!o) return;
                            // The result, if there is one, is not looked at, so this check can
                            // stop the destruction only by raising an error. It therefore has to
                            // stay ahead of destroy().
                            state.checkDestroyable(*o);
                            // An omitted delay becomes 0, which is the "end of the frame" case of
                            // the doc text; Destroy(o, 2) passes 2 seconds instead.
                            destroy(*o, delay.value_or(0.0f));
                        })
        .doc("Destroys it at the end of the frame, or after the seconds.", {"object", "seconds"})
        .staticFunction("DestroyNow",
                        [&state](Object* o) {
                            // The same null rule as in Destroy: nothing happens and no error is
                            // raised.
                            if (!o) return;
                            // Immediate destruction passes the same check as the delayed kind; a
                            // rule added to checkDestroyable() covers both.
                            state.checkDestroyable(*o);
                            destroyNow(*o);
                        })
        .doc("Destroys it at once.", {"object"});
    ClassRegistry& classes = state.classes();

    // Lookups that can find nothing return a raw pointer, which is wrapped in a Ref here; the doc
    // texts promise scripts nil for the empty case. Properties given a getter alone, such as
    // isActive, are read-only, which is why switching an object goes through SetActive.
    classes.define<SceneObject>("SceneObject")
        .doc("An object of the scene: a placement, components and child objects.")
        .base<Object>()
        .constructor([](std::optional<std::string> name) -> Ref<SceneObject> {
            return Ref<SceneObject>(SceneObject::create(name.value_or("New Game Object")));
        })
        .doc("A new object of that name (\"New Object\" when none) at the scene's root.", {"name"})
        .staticFunction("Find",
                        [](const std::string& nameOrPath) -> Ref<SceneObject> {
                            // One slash anywhere decides how the text is read: "Level/Door" is
                            // walked as a path through the current scene, while "Door" is looked
                            // up as a plain name. An object whose own name contains a slash is
                            // therefore not matched by that name here.
                            if (nameOrPath.find('/') != std::string::npos) {
                                return Ref<SceneObject>(runtime().scene().findByPath(nameOrPath));
                            }
                            return Ref<SceneObject>(SceneObject::find(nameOrPath));
                        })
        .doc("The active object of a name or path (a/b/c), or nil.", {"path"})
        .staticFunction(
            "FindByTag",
            [](const std::string& tag) { return Ref<SceneObject>(SceneObject::findByTag(tag)); })
        .doc("An active object with the tag, or nil.", {"tag"})
        .staticFunction("FindAllByTag",
                        [](const std::string& tag) { return SceneObject::findAllByTag(tag); })
        .doc("Every active object with the tag.", {"tag"})
        .staticFunction("Instantiate",
                        [](SceneObject& original, Placement* parent) {
                            // The original comes in by reference and the parent as a pointer, so a
                            // null parent is passed on to instantiate() as it is.
                            return Ref<SceneObject>(instantiate(original, parent));
                        })
        .doc("A copy of the object and its children under a parent placement.",
             {"original", "parent"})
        .property("tag", &SceneObject::tag,
                  [](SceneObject& g, std::string t) { g.setTag(std::move(t)); })
        .doc("Its tag.")
        .property("layer", &SceneObject::layer, &SceneObject::setLayer)
        .doc("Its layer number (0 to 31).")
        .property("isActive", &SceneObject::isActive)
        .doc("Its own on/off switch.")
        .property("isActiveInScene", &SceneObject::isActiveInScene)
        .doc("True when it and all its parents are on.")
        .property("placement", [](const SceneObject& g) { return Ref<Placement>(g.placement()); })
        .doc("Its position, rotation and scale in the scene.")
        .method("SetActive", &SceneObject::setActive)
        .doc("Turns it on or off.", {"on"})
        .method("HasTag", [](const SceneObject& g, const std::string& t) { return g.hasTag(t); })
        .doc("True when it has the tag.", {"tag"})
        .method("AddComponent",
                [](SceneObject& g, const std::string& type) {
                    // The type is known only by name at run time, so the result is handed back as
                    // the base Component whatever was created. A name that is not registered gives
                    // an empty Ref rather than an error, so scripts have to test the result before
                    // using it.
                    return Ref<Component>(g.addComponent(std::string_view(type)));
                })
        .doc(
            "Adds a component of a registered type name and returns it: Camera, SpriteDrawable, "
            "MeshDrawable, MeshHolder, ParticleEmitter, ParticleDrawable, Animator, SoundSource, "
            "RigidBody, BoxCollider, PolygonCollider, PickBox, the managers, LuaBehaviour, "
            "MyLuaBehaviour; nil for an unknown name.",
            {"typeName"})
        .method("GetComponent",
                [](const SceneObject& g, const std::string& type) {
                    // Looks at this object alone and also accepts a component that derives from
                    // the named type, so asking for a base type can return a more specific
                    // component.
                    return Ref<Component>(g.getComponent(std::string_view(type)));
                })
        .doc("Its component of a type name (or one deriving from it), or nil.", {"typeName"})
        .method("FindComponent",
                [](const SceneObject& g, const std::string& type) {
                    // Unlike GetComponent, this search goes on into the child objects when the
                    // object itself has no match.
                    return Ref<Component>(g.findComponent(std::string_view(type)));
                })
        .doc("The first component of a type name on it or below it, or nil.", {"typeName"});

    // A component's name is its object's, as scripts expect.
    classes.define<Component>("Component")
        .doc("A part of a scene object that gives it behaviour or data.")
        .base<Object>()
        .property(
            "name", [](const Component& c) { return c.sceneObject().name(); },
            [](Component& c, std::string name) { c.sceneObject().setName(std::move(name)); })
        .doc("Its scene object's name.")
        .property("sceneObject", [](const Component& c) { return c.gameObjectRef(); })
        .doc("The scene object it belongs to.")
        .property("placement", [](const Component& c) { return Ref<Placement>(c.placement()); })
        .doc("Its scene object's placement.");

    // Two different questions are answered here: "enabled" is the component's own switch and can
    // be written, while "isRunning" also depends on the scene object and has no setter. A
    // component that is enabled on an inactive object reads enabled = true and isRunning = false.
    classes.define<SwitchableComponent>("SwitchableComponent")
        .doc("A component with an on/off switch whose frame hooks run while it is on.")
        .base<Component>()
        .property("enabled", &SwitchableComponent::enabled, &SwitchableComponent::setEnabled)
        .doc("Its switch.")
        .property("isRunning", &SwitchableComponent::isRunning)
        .doc("True when it is on and its scene object is active in the scene.");
}

// Most of the transform comes in pairs, a local value relative to the parent and a world value,
// both writable. Scale is the exception: worldScale has no setter, so scripts change size through
// localScale. With Component as its base, a placement also offers the name, sceneObject and
// placement properties bound there.
void bindPlacement(ClassRegistry& classes) {
    classes.define<Placement>("Placement")
        .doc(
            "Where a scene object is: position, rotation, scale and its place among parent and "
            "children.")
        .base<Component>()
        .property("localPosition", &Placement::localPosition, &Placement::setLocalPosition)
        .doc("Position relative to the parent.")
        .property("position", &Placement::position, &Placement::setPosition)
        .doc("Position in the world.")
        .property("localRotation", &Placement::localRotation, &Placement::setLocalRotation)
        .doc("Rotation relative to the parent.")
        .property("rotation", &Placement::rotation, &Placement::setRotation)
        .doc("Rotation in the world.")
        .property("localScale", &Placement::localScale, &Placement::setLocalScale)
        .doc("Scale relative to the parent.")
        .property("localAngles", &Placement::localAngles, &Placement::setLocalAngles)
        .doc("Rotation relative to the parent as angles in degrees.")
        .property("angles", &Placement::angles, &Placement::setAngles)
        .doc("Rotation in the world as angles in degrees.")
        .property("worldScale", &Placement::worldScale)
        .doc("Scale in the world, the parents' scales included.")
        .property("childCount", &Placement::childCount)
        .doc("How many children it has.")
        .property(
            "parent", [](const Placement& t) { return Ref<Placement>(t.parent()); },
            [](Placement& t, Placement* parent) { t.setParent(parent); })
        .doc("Its parent, or nil at the root.")
        .method("SetParent",
                [](Placement& t, Placement* parent, std::optional<bool> worldStays) {
                    // An omitted flag counts as true, so SetParent(p) leaves the object where it
                    // is in the world and SetParent(p, false) does not. The "parent" property has
                    // no way to pass the flag and uses the default of the C++ method.
                    t.setParent(parent, worldStays.value_or(true));
                })
        .doc(
            "Moves it under a parent (nil: the root); keeps its world position unless the flag is "
            "false.",
            {"parent", "keepWorld"})
        .method("GetChild",
                [](const Placement& t, int index) -> Ref<Placement> {
                    // Indexes start at 0, unlike Lua's own sequences, so a script loops from 0 to
                    // childCount - 1. With three children 0, 1 and 2 pass while -1 and 3 throw;
                    // with none, every index throws. The test runs before child(), which therefore
                    // only sees an index that exists.
                    if (index < 0 || index >= t.childCount())
                        throw std::out_of_range("child index out of range");
                    return Ref<Placement>(t.child(index));
                })
        .doc("The child at the 0-based index.", {"index"})
        .method("Find", [](const Placement& t,
                           const std::string& path) { return Ref<Placement>(t.find(path)); })
        .doc("The descendant at a path of child names (a/b/c), or nil.", {"path"})
        .method("MoveBy", [](Placement& t, glm::vec3 offset) { t.moveBy(offset); })
        .doc("Moves it by an offset in world space.", {"offset"})
        .method("ToWorld", &Placement::toWorld)
        .doc("A point in its local space, in world space.", {"point"})
        .method("ToLocal", &Placement::toLocal)
        .doc("A point in world space, in its local space.", {"point"});
}

// PendingOperation is registered without a base, so it has no name or GetId and is not an Object
// that Destroy could take. Both of its properties are read-only: a script can watch the work but
// not steer it from here.
void bindWork(ClassRegistry& classes) {
    classes.define<PendingOperation>("PendingOperation")
        .doc(
            "Work that finishes over later frames (bundle loads, requests); wait for it with "
            "WaitDone.")
        .property("done", &PendingOperation::done)
        .doc("True once finished.")
        .property("progress", &PendingOperation::progress)
        .doc("How far it got, 0 to 1.");
    // Unlike a pending operation, a template is an Object, so it inherits the name property and
    // GetId from that class.
    classes.define<ObjectTemplate>("ObjectTemplate")
        .doc("A stored scene object with its children and components, instantiated from a bundle.")
        .base<Object>()
        .method("Instantiate",
                [](const ObjectTemplate& t, Placement* parent) {
                    // The template is taken as const, so making an object goes through its const
                    // interface and one template can serve many calls. A null parent is passed on
                    // and means the scene's root.
                    return Ref<SceneObject>(t.instantiate(parent));
                })
        .doc("A new scene object made from it under a parent placement (nil: the root).",
             {"parent"});
}

// The empty structs in this function only give define<>() a separate C++ type for each script
// class. No instance is made: every member is static and reads the runtime at the moment of
// access, so nothing is cached between frames.
void bindFacts(ClassRegistry& classes) {
    struct TimeFacts {};
    // Only "scale" can be written. It acts on the scaled values, delta and elapsed: at scale 0.5 a
    // frame of 0.02 seconds counts as 0.01 in delta and stays 0.02 in realDelta. Script code that
    // must go on during a pause, when scale is 0, needs the real values.
    classes.define<TimeFacts>("FrameTime")
        .doc("Time as the player loop counts it.")
        .staticProperty("delta", [] { return runtime().frameTime().delta(); })
        .doc("Seconds the last frame took, scaled.")
        .staticProperty("realDelta", [] { return runtime().frameTime().realDelta(); })
        .doc("Seconds the last frame took, unscaled.")
        .staticProperty("fixedStep", [] { return runtime().frameTime().fixedStep(); })
        .doc("Seconds of one physics step.")
        .staticProperty("elapsed", [] { return runtime().frameTime().elapsed(); })
        .doc("Scaled seconds since the start.")
        .staticProperty("realElapsed", [] { return runtime().frameTime().realElapsed(); })
        .doc("Unscaled seconds since the start.")
        .staticProperty("sinceStart", [] { return runtime().frameTime().sinceStart(); })
        .doc("Real seconds since the program started.")
        .staticProperty("frame", [] { return runtime().frameTime().frame(); })
        .doc("How many frames have run.")
        .staticProperty(
            "scale", [] { return runtime().frameTime().scale(); },
            [](double scale) { runtime().frameTime().setScale(scale); })
        .doc("How fast game time passes (1 normal, 0 paused).");

    // All three values are getters without setters, so scripts can read the screen's size but not
    // change it from here. Each read asks the display again, so a changed size shows up without
    // rebinding.
    struct ScreenFacts {};
    classes.define<ScreenFacts>("Display")
        .doc("The screen the game draws on.")
        .staticProperty("width", [] { return runtime().display().width(); })
        .doc("Its width in pixels.")
        .staticProperty("height", [] { return runtime().display().height(); })
        .doc("Its height in pixels.")
        .staticProperty("dpi", [] { return runtime().display().dpi(); })
        .doc("Its dots per inch.");

    // Types that Lua does not have are turned into plain ones at this border: enums are cast to
    // int and file system paths become strings. The numbers are thus part of the script interface,
    // and renumbering one of the C++ enums changes what scripts see.
    struct AppFacts {};
    // The frame rate cap is the one value here that scripts can set. Quit only passes on a
    // request, so the script that calls it carries on with its next statement.
    classes.define<AppFacts>("Host")
        .doc("Facts about the process and the platform it runs on.")
        .staticProperty("platform", [] { return static_cast<int>(runtime().host().platform()); })
        .doc("The platform, one of PlatformKind.")
        .staticProperty("isMobile", [] { return runtime().host().isMobile(); })
        .doc("True on Android and iOS.")
        .staticProperty("packageFolder", [] { return runtime().host().packageFolder().string(); })
        .doc("The package's folder.")
        .staticProperty("packageBundleFolder",
                        [] { return runtime().host().packageBundleFolder().string(); })
        .doc("The package's bundle folder (StreamingAssets).")
        .staticProperty("persistentDataFolder",
                        [] { return runtime().host().dataDirectory().string(); })
        .doc("The writable data folder.")
        .staticProperty("language", [] { return static_cast<int>(runtime().host().language()); })
        .doc("The system language's number.")
        .staticProperty("network", [] { return static_cast<int>(runtime().host().network()); })
        .doc("The network reachability: 0 none, 1 mobile data, 2 local network.")
        .staticProperty(
            "frameRateCap", [] { return runtime().host().frameRateCap(); },
            [](int rate) { runtime().host().setFrameRateCap(rate); })
        .doc("The frame rate the loop aims at (-1: the default).")
        .staticFunction("Quit", [] { runtime().host().quit(); })
        .doc("Asks the player to end after this frame.");
    // These numbers are written by hand and must agree with the enum that Host.platform casts to
    // int. Adding or reordering a platform in C++ means changing this table as well.
    classes.enumeration("PlatformKind",
                        {{"Desktop", 0, "A desktop computer."},
                         {"Android", 1, "An Android device."},
                         {"IOS", 2, "An iOS device."}},
                        "The platforms the runtime reports.");
}

// A script's key number, refused when no key has it.
KeyCode keyOf(int code) {
    // A cast to an enum class takes any int without complaint, so the range is tested first. Count
    // is the bound and not a key: codes from 0 to Count - 1 pass, Count itself and negative codes
    // throw. This relies on the enumerators being numbered from 0 without gaps.
    if (code < 0 || code >= static_cast<int>(KeyCode::Count))
        throw std::out_of_range("no key has the code " + std::to_string(code));
    return static_cast<KeyCode>(code);
}

// Scripted runs and tests feed touches as a device would; they take effect
// when the next frame starts.
void bindInput(ClassRegistry& classes) {
    // Reading and feeding input share one script class. The query functions report the current
    // frame, while the Touch and Key functions queue input for the next one, so a script that
    // feeds something has to wait a frame before it can read it back. Every function taking a key
    // code sends it through keyOf() first.
    struct InputFacts {};
    classes.define<InputFacts>("Input")
        .doc("This frame's touches, and touch injection for scripted runs.")
        .staticProperty("touchCount", [] { return runtime().input().touchCount(); })
        .doc("How many touches are on the screen this frame.")
        .staticFunction("TouchBegan",
                        [](int finger, float x, float y) {
                            // The finger number ties the calls of one touch together: the same
                            // number has to be used in TouchBegan, TouchMoved and TouchEnded. A
                            // touch begun now is not in touchCount until the following frame.
                            runtime().input().touchBegan(finger, {x, y});
                        })
        .doc("Puts a finger down at a screen point (pixels, y up) from the next frame.",
             {"finger", "x", "y"})
        .staticFunction("TouchMoved",
                        [](int finger, float x, float y) {
                            // Meant for a finger that an earlier TouchBegan put down; the point is
                            // the new position in screen pixels, not an offset from the last one.
                            runtime().input().touchMoved(finger, {x, y});
                        })
        .doc("Moves a finger that is down to a screen point.", {"finger", "x", "y"})
        .staticFunction("TouchEnded",
                        [](int finger, float x, float y) {
                            // The lifting point is passed explicitly, so a drag can end somewhere
                            // other than at its last TouchMoved position.
                            runtime().input().touchEnded(finger, {x, y});
                        })
        .doc("Lifts a finger at a screen point.", {"finger", "x", "y"})
        .staticFunction("GetKey", [](int code) { return runtime().input().key(keyOf(code)); })
        .doc("Whether the key (a KeyCode) is held this frame.", {"code"})
        .staticFunction("GetKeyDown",
                        [](int code) { return runtime().input().keyDown(keyOf(code)); })
        .doc("Whether the key (a KeyCode) went down this frame.", {"code"})
        .staticFunction("GetKeyUp", [](int code) { return runtime().input().keyUp(keyOf(code)); })
        .doc("Whether the key (a KeyCode) came up this frame.", {"code"})
        .staticFunction("KeyPressed", [](int code) { runtime().input().keyPressed(keyOf(code)); })
        .doc("Presses a key (a KeyCode) from the next frame, as a keyboard would.", {"code"})
        .staticFunction("KeyReleased", [](int code) { runtime().input().keyReleased(keyOf(code)); })
        .doc("Releases a key (a KeyCode) from the next frame.", {"code"});
    // The numbers come from the C++ enum, so they follow it when it is renumbered, but the rows do
    // not: a new key needs a row here before scripts can use it by name. Without one its bare
    // number still works, since keyOf() checks only the range.
    classes.enumeration("KeyCode",
                        {{"Escape", static_cast<int>(KeyCode::Escape), "Escape (Back)."},
                         {"Backspace", static_cast<int>(KeyCode::Backspace), "Backspace (Back)."},
                         {"Return", static_cast<int>(KeyCode::Return), "Return."},
                         {"Space", static_cast<int>(KeyCode::Space), "The space bar."},
                         {"Up", static_cast<int>(KeyCode::Up), "Arrow up."},
                         {"Down", static_cast<int>(KeyCode::Down), "Arrow down."},
                         {"Left", static_cast<int>(KeyCode::Left), "Arrow left."},
                         {"Right", static_cast<int>(KeyCode::Right), "Arrow right."},
                         {"F1", static_cast<int>(KeyCode::F1), "The F1 key."},
                         {"Backquote", static_cast<int>(KeyCode::Backquote), "The ` key."}},
                        "The keys scripts can read and press.");
}

}  // namespace

// The single entry point, run once for a State before its scripts use these classes. The State is
// kept by reference in some of the bound functions, so it must not go away while they can still be
// called.
void SceneBindings::bind(lua::State& state) {
    ClassRegistry& classes = state.classes();
    // Goes first because it defines Object and Component, which bindPlacement() and bindWork()
    // name as base classes.
    bindObjects(state);
    bindPlacement(classes);
    bindWork(classes);
    bindFacts(classes);
    bindInput(classes);
}

}  // namespace engine
