// The script surface of the UI toolkit.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/audio/SoundSource.h"
#include "engine/gui/Button.h"
#include "engine/gui/Extensions.h"
#include "engine/gui/Graph.h"
#include "engine/gui/GuiBindings.h"
#include "engine/gui/GuiTypes.h"
#include "engine/gui/Image.h"
#include "engine/gui/List.h"
#include "engine/gui/Motion.h"
#include "engine/gui/ObjectPool.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/gui/TextInput.h"
#include "engine/gui/UiSwipe.h"
#include "engine/gui/WorldPanel.h"
#include "engine/gui/text/UbbParser.h"
#include "engine/lua/Lua.h"
#include "engine/render/Camera.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {
namespace {

using lua::ClassRegistry;
using lua::LuaFunction;

// A script function as a callback; the reference goes with the callback.
Element::Callback callback(std::optional<LuaFunction> function) {
    // An absent or invalid function gives an empty std::function, which is how a script clears a
    // handler: OnClick(nil) on a button ends in setOnClick() with an empty callback. Testing here
    // keeps the wrapper from holding a function that cannot be called.
    if (!function || !function->valid()) return {};
    // std::function needs a target it can copy, so the Lua reference is moved behind a shared_ptr.
    // Copies of the callback then share one reference, and it is released when the last copy goes,
    // for example when a new handler replaces the old one.
    auto shared = std::make_shared<LuaFunction>(std::move(*function));
    return [shared] { shared->call(); };
}

// Like callback(), but for handlers that receive a value: T is the motion's value type for
// OnUpdate and std::string for OnLink, OnChanged and OnSubmit. T cannot be deduced from the
// argument, so callers name it, and it has to be a type that can be passed to a script function.
template <class T>
std::function<void(const T&)> valueCallback(std::optional<LuaFunction> function) {
    if (!function || !function->valid()) return {};
    auto shared = std::make_shared<LuaFunction>(std::move(*function));
    return [shared](const T& value) { shared->call(value); };
}

// Backs the New functions of the element classes. Stage::create() returns a reference, and its
// address goes into a Ref, so New hands the script an object and not nil. T has to be named by the
// caller, as no argument carries it.
template <class T>
Ref<T> made() {
    return Ref<T>(&Stage::create<T>());
}

// Defines the properties and methods that the other element classes inherit through base(). A
// doc() call describes the entry written just before it, so a new entry goes after the previous
// entry's doc() and not between the two. Properties given a getter alone, such as parent and
// onStage, can be read but not assigned.
void bindElement(ClassRegistry& classes) {
    classes.define<Element>("UiElement")
        .doc("Anything the UI shows: placed in its parent in pixels with y down.")
        .base<Object>()
        .property("position", &Element::position, &Element::setPosition)
        .doc("Its top-left corner in the parent, before scale and rotation.")
        .property("size", &Element::size, &Element::setSize)
        .doc("Its width and height in pixels.")
        .property("pivot", &Element::pivot, &Element::setPivot)
        .doc("The point scale and rotation turn around, as a fraction of the size.")
        .property("scale", &Element::scale, &Element::setScale)
        .doc("Its scale on each axis.")
        .property("rotation", &Element::rotation, &Element::setRotation)
        .doc("Its rotation in degrees, clockwise.")
        .property("alpha", &Element::alpha, &Element::setAlpha)
        .doc("Its opacity, 0 to 1, multiplied into its children's.")
        .property("visible", &Element::visible, &Element::setVisible)
        .doc("False to hide it and its children.")
        .property("touchable", &Element::touchable, &Element::setTouchable)
        .doc("False to let touches pass through it and its children.")
        .property("tag", &Element::tag, &Element::setTag)
        .doc("A number of the game's own.")
        .property(
            "userData", [](const Element& e) { return e.userData(); },
            [](Element& e, const std::string& data) { e.setUserData(data); })
        .doc("A text of the game's own.")
        .property("parent", [](const Element& e) { return Ref<Group>(e.parent()); })
        .doc("The group holding it, or nil.")
        .property("onStage", &Element::onStage)
        .doc("True while it is shown on the stage.")
        .method("Dispose", &Element::dispose)
        .doc("Removes it from its parent and frees it with its children.")
        .method("StageToLocal", &Element::stageToLocal)
        .doc("A stage point in its own pixels.", {"point"})
        .method("OnAddedToStage",
                [](Element& e, std::optional<LuaFunction> f) {
                    e.setOnAddedToStage(callback(std::move(f)));
                })
        .doc("Calls the function when it comes onto the stage.", {"callback"})
        .method("OnRemovedFromStage",
                [](Element& e, std::optional<LuaFunction> f) {
                    e.setOnRemovedFromStage(callback(std::move(f)));
                })
        .doc("Calls the function when it leaves the stage.", {"callback"});
}

// Uses lambdas where the C++ side returns a pointer or a reference to an element, so that scripts
// receive a Ref. Lookups by index, name or path hand over a pointer that may be null, and the Ref
// made from it then reaches the script as nil.
void bindGroup(ClassRegistry& classes) {
    classes.define<Group>("UiGroup")
        .doc("An element holding ordered children; later ones are drawn on top.")
        .base<Element>()
        .staticFunction("New", [] { return made<Group>(); })
        .doc("A new empty group, kept until it is added somewhere.")
        .property("numChildren", &Group::childCount)
        .doc("How many children it has.")
        .property("opaque", &Group::opaque, &Group::setOpaque)
        .doc("True when the group itself takes touches inside its rect.")
        .property("mask", [](const Group& g) { return Ref<Element>(g.mask()); })
        .doc("The child that clips the others, or nil.")
        .method("AddChild",
                [](Group& g, Element& child) { return Ref<Element>(&g.addChild(child)); })
        .doc("Adds the element last (on top), taking it from its parent.", {"child"})
        .method("AddChildAt", [](Group& g, Element& child,
                                 int index) { return Ref<Element>(&g.addChildAt(child, index)); })
        .doc("Adds the element before the 0-based index.", {"child", "index"})
        .method("RemoveChild", &Group::removeChild)
        .doc("Takes the child out (it is kept until added again or disposed).", {"child"})
        .method("GetChildAt",
                [](const Group& g, int index) { return Ref<Element>(g.childAt(index)); })
        .doc("The child at the 0-based index, or nil.", {"index"})
        .method("GetChildIndex", &Group::childIndex)
        .doc("The child's 0-based index, or -1.", {"child"})
        .method("SetChildIndex", &Group::setChildIndex)
        .doc("Moves the child to the 0-based index.", {"child", "index"})
        .method("GetChild",
                [](const Group& g, const std::string& name) {
                    return Ref<Element>(g.childByName(name));
                })
        .doc("The first child of that name, or nil.", {"name"})
        .method("GetChildByPath",
                [](const Group& g, const std::string& path) {
                    return Ref<Element>(g.childByPath(path));
                })
        .doc("The element at the dotted path of names (\"panel.ok\"), or nil.", {"path"})
        .method("SetMask",
                [](Group& g, Element* mask, std::optional<bool> reversed) {
                    // A missing second argument means a normal mask. The mask is taken as a
                    // pointer so that nil can reach setMask() and clear it; WorldPanel's hit test
                    // later reads the mask and its direction from the group.
                    g.setMask(mask, reversed.value_or(false));
                })
        .doc("Clips the other children to a child (outside it when reversed); nil clears.",
             {"mask", "reversed"});
}

void bindPictures(ClassRegistry& classes) {
    classes.define<Image>("UiImage")
        .doc("Shows a texture or a sprite across its size.")
        .base<Element>()
        .staticFunction("New", [] { return made<Image>(); })
        .doc("A new empty image, kept until it is added somewhere.")
        .property(
            "texture", [](const Image& i) { return i.texture(); },
            [](Image& i, Texture* t) { i.setTexture(Ref<Texture>(t)); })
        .doc("The whole texture it shows, or nil.")
        .property(
            "sprite", [](const Image& i) { return i.sprite(); },
            [](Image& i, Sprite* s) { i.setSprite(Ref<Sprite>(s)); })
        .doc("The sprite it shows, or nil.")
        .property("color", &Image::color, &Image::setColor)
        .doc("The tint multiplied into its pixels.")
        .property(
            "blendMode", [](const Image& i) { return static_cast<int>(i.blendMode()); },
            [](Image& i, int mode) {
                // The range is forced before the cast, since a script may pass any integer and an
                // out-of-range one would give an enum value with no name: 7 becomes 3 (multiply)
                // and -1 becomes 0 (normal).
                i.setBlendMode(static_cast<BlendMode>(std::clamp(mode, 0, 3)));
            })
        .doc("0 normal, 1 none (replaces), 2 add, 3 multiply.")
        .property("flipX", &Image::flipX, &Image::setFlipX)
        .doc("True to show it mirrored left to right.")
        .property("flipY", &Image::flipY, &Image::setFlipY)
        .doc("True to show it upside down.")
        .property("isMask", &Image::isMask)
        .doc("True while it clips its parent group.")
        .method(
            "MakeMask",
            [](Image& i, std::optional<bool> reversed) { i.makeMask(reversed.value_or(false)); })
        .doc("Makes it its parent group's mask; reversed hides what is under it.", {"reversed"});
    classes.define<Loader>("UiLoader")
        .doc("Shows what a URL names: \"ui://package/item\", or what the game loads for others.")
        .base<Element>()
        .staticFunction("New", [] { return made<Loader>(); })
        .doc("A new empty loader, kept until it is added somewhere.")
        .property("url", &Loader::url, &Loader::setUrl)
        .doc("What it shows; setting it loads at once for package items.")
        .property("hasError", &Loader::hasError)
        .doc("True when its URL could not be shown.")
        .property("loading", &Loader::loading)
        .doc("True while the game's loading of its URL has not answered.")
        .property("showErrorSign", &Loader::showErrorSign, &Loader::setShowErrorSign)
        .doc("False to show nothing instead of the error sign in error.")
        .property("color", &Loader::color, &Loader::setColor)
        .doc("The tint multiplied into its pixels.")
        .property("references",
                  [](const Loader& l) { return l.shown() ? l.shown()->references() : 0; })
        .doc("How many loaders show its texture, itself included; 0 when it shows none.")
        .method("SetExternal",
                [](Loader& l, const std::string& url, Texture* t) {
                    // wrapExternal() is called just for a real texture; nil goes on as nullptr,
                    // which setExternal() takes as a failed load. Without this test a loader could
                    // be given a wrapper around no texture.
                    l.setExternal(url, t ? Loader::wrapExternal(Ref<Texture>(t)) : nullptr);
                })
        .doc("Answers the game's loading of the URL with a texture (nil is a failure).",
             {"url", "texture"})
        .method("Fail", &Loader::fail)
        .doc("Answers the game's loading of the URL with a failure.", {"url"})
        .staticFunction("SetErrorSign",
                        [](const std::string& url) { Loader::setErrorSignUrl(url); })
        .doc("The \"ui://\" item every loader in error shows; empty for none.", {"url"});
}

// Binds the element that shows scene objects. What it shows lives in a holder that may be missing,
// so the accessors below test g.holder() before they use it and fall back to a plain default:
// nothing done, 0 renderers, or clipped.
void bindGraph(ClassRegistry& classes) {
    classes.define<Graph>("UiGraph")
        .doc("Shows a scene object's renderers inside the UI, across its rect.")
        .base<Element>()
        .staticFunction("New", [] { return made<Graph>(); })
        .doc("A new empty graph, kept until it is added somewhere.")
        .method("Hold", [](Graph& g, SceneObject& object) { g.hold(Ref<SceneObject>(object)); })
        .doc("Shows the scene object and its children's renderers.", {"object"})
        .method("Release", &Graph::release)
        .doc("Shows nothing again.")
        .method("Collect",
                [](Graph& g) {
                    if (g.holder()) g.holder()->collect();
                })
        .doc("Collects the held object's renderers again after its children changed.")
        .property("rendererCount",
                  [](const Graph& g) {
                      return g.holder() ? static_cast<int>(g.holder()->renderers().size()) : 0;
                  })
        .doc("How many renderers it shows.")
        .property(
            "clippedByMasks",
            [](const Graph& g) { return !g.holder() || g.holder()->clippedByMasks(); },
            [](Graph& g, bool on) {
                // The flag is kept by the holder, so it can be set once an object is held; with no
                // holder the assignment is dropped and the property goes on reading true. Call
                // Hold first, then set it.
                if (g.holder()) g.holder()->setClippedByMasks(on);
            })
        .doc("False to draw the object through the UI masks above it.");
}

// Registers the controls from general to specific: UiButton builds on UiLabel, and UiLabel and
// UiList build on UiGroup, so a button in a script also has title, icon, the child methods and the
// element properties.
void bindControls(ClassRegistry& classes) {
    // icon() returns a reference, so iconLoader has a loader to give at any time, while
    // titleField() returns a pointer that may be null. titleColor and titleFontSize go through the
    // label itself and can be set before the field exists.
    classes.define<Label>("UiLabel")
        .doc("A title with an icon (its child loader \"icon\").")
        .base<Group>()
        .staticFunction("New", [] { return made<Label>(); })
        .doc("A new label, kept until it is added somewhere.")
        .property(
            "title", [](const Label& l) { return l.title(); },
            [](Label& l, const std::string& t) { l.setTitle(t); })
        .doc("Its text.")
        .property("icon", &Label::iconUrl, &Label::setIconUrl)
        .doc("The URL its icon loader shows.")
        .property("iconLoader", [](const Label& l) { return Ref<Loader>(&l.icon()); })
        .doc("Its icon loader.")
        .property("titleField", [](const Label& l) { return Ref<TextField>(l.titleField()); })
        .doc("The text field showing its title, or nil before it is first drawn.")
        .property("titleColor", &Label::titleColor, &Label::setTitleColor)
        .doc("The colour of the title field it makes.")
        .property("titleFontSize", &Label::titleFontSize, &Label::setTitleFontSize)
        .doc("The font size of the title field it makes.");
    classes.define<Button>("UiButton")
        .doc("A label that takes clicks.")
        .base<Label>()
        .staticFunction("New", [] { return made<Button>(); })
        .doc("A new button, kept until it is added somewhere.")
        .property("enabled", &Button::enabled, &Button::setEnabled)
        .doc("False to ignore clicks.")
        .property(
            "clickSound", [](const Button& b) { return b.clickSound(); },
            [](Button& b, const std::string& url) { b.setClickSound(url); })
        .doc("The \"ui://\" sound item a click plays on the stage; empty for none.")
        .method(
            "OnClick",
            [](Button& b, std::optional<LuaFunction> f) { b.setOnClick(callback(std::move(f))); })
        .doc("Calls the function on every click; nil removes it.", {"callback"})
        .method("Click", &Button::click)
        .doc("Clicks it now; true when a callback ran.");
    classes.define<List>("UiList")
        .doc("A group that places its children one after another.")
        .base<Group>()
        .staticFunction("New", [] { return made<List>(); })
        .doc("A new empty list, kept until it is added somewhere.")
        .property(
            "direction", [](const List& l) { return static_cast<int>(l.direction()); },
            [](List& l, int d) {
                // Just the value 1 selects a row; 0 and any other number give a column. A
                // comparison is used here in place of a clamp, so 2 becomes a column and not the
                // nearest valid value.
                l.setDirection(d == 1 ? List::Direction::Row : List::Direction::Column);
            })
        .doc("0 for a column (top to bottom), 1 for a row (from the reading side).")
        .property("gap", &List::gap, &List::setGap)
        .doc("Pixels between items.")
        .property(
            "defaultItem", [](const List& l) { return l.defaultItem(); },
            [](List& l, const std::string& url) { l.setDefaultItem(url); })
        .doc("The \"ui://\" item AddItem makes when given none.")
        .method("AddItem",
                [](List& l, std::optional<std::string> url) {
                    // With no URL given, addItem() falls back to the default item, so defaultItem
                    // has to be set before AddItem is called without an argument. The new item is
                    // returned for the script to fill in.
                    return Ref<Element>(&l.addItem(url.value_or("")));
                })
        .doc("Makes an item from the URL (or the default item) and adds it last.", {"url"})
        .method("AddElement", [](List& l, Element& e) { return Ref<Element>(&l.addElement(e)); })
        .doc("Adds an element last and places the items again.", {"element"})
        .method("RemoveElement", &List::removeElement)
        .doc("Takes an element out and places the items again.", {"element"})
        .method("Arrange", &List::arrange)
        .doc("Places every item again.");
}

// Registers the stage, which scripts reach through UiStage.current and cannot make: there is no
// New here, unlike the other groups. current goes through currentOrNull(), so a script that runs
// with no stage gets nil and not an error.
void bindStage(ClassRegistry& classes) {
    classes.define<Stage>("UiStage")
        .doc("The root of the UI: screen-sized, drawn over the cameras, hit-tested for touches.")
        .base<Group>()
        .staticProperty("current", [] { return Ref<Stage>(Stage::currentOrNull()); })
        .doc("The stage of the running game, or nil.")
        .property("rightToLeft", &Stage::rightToLeft, &Stage::setRightToLeft)
        .doc("True to lay rows out from the right.")
        .property("cameraObject",
                  [](const Stage& s) { return Ref<SceneObject>(&s.cameraObject()); })
        .doc("The UI camera object, \"Stage Camera\".")
        .property("soundSource", [](const Stage& s) { return Ref<SoundSource>(&s.soundSource()); })
        .doc("The sound source UI sounds play through.")
        .method("HitTest",
                [](Stage& s, float x, float y) {
                    // The two numbers are packed into a vec2 in stage coordinates. hitTest()
                    // returns a reference, so the result is never nil: a script tests for a miss
                    // by comparing it with the stage.
                    return Ref<Element>(&s.hitTest({x, y}));
                })
        .doc("The topmost touchable element at a stage point (y down), or the stage.", {"x", "y"})
        .method("HitTestScreen",
                [](Stage& s, float x, float y) {
                    return Ref<Element>(&s.hitTestScreen({x, y}));
                })
        .doc("The topmost touchable element at a screen point (y up), or the stage.", {"x", "y"})
        .method("PlayOnce",
                [](Stage& s, SoundClip* clip, std::optional<float> scale) {
                    s.playOnce(Ref<SoundClip>(clip), scale.value_or(1.0f));
                })
        .doc("Plays a clip once over whatever plays, at a volume scale.", {"clip", "volumeScale"})
        .method("StopSound", &Stage::stopSound)
        .doc("Stops the stage's sounds.")
        .method("EveryFrame",
                [](Stage& s, LuaFunction f) { return s.everyFrame(callback(std::move(f))); })
        .doc("Calls the function every frame until cancelled; returns the timer's id.",
             {"callback"})
        .method("After", [](Stage& s, float seconds,
                            LuaFunction f) { return s.after(seconds, callback(std::move(f))); })
        .doc("Calls the function once after the seconds; returns the timer's id.",
             {"seconds", "callback"})
        .method("CancelTimer", &Stage::cancelTimer)
        .doc("Cancels a waiting timer; false when there is none of that id.", {"id"})
        .method("CancelTimers", &Stage::cancelTimers)
        .doc("Cancels every waiting timer.");
}

// Exposes the one Packages instance as static functions, so scripts hold no package object and
// refer to packages by name and to items by address. A package has to be added before CreateObject
// or GetItemAsset can find its items.
void bindPackages(ClassRegistry& classes) {
    classes.define<Packages>("UiPackages")
        .doc("The loaded UI packages and their \"ui://package/item\" addresses.")
        .staticFunction("Add",
                        [](AssetBundle& description, AssetBundle* resources) {
                            return Packages::instance()
                                .add(Ref<AssetBundle>(&description), Ref<AssetBundle>(resources))
                                .name();
                        })
        .doc(
            "Adds the package of a description bundle and its resource bundle (or nil); returns "
            "its name.",
            {"description", "resources"})
        .staticFunction("IsLoaded",
                        [](const std::string& name) { return Packages::instance().isLoaded(name); })
        .doc("True when a package of that name is loaded.", {"name"})
        .staticFunction("Loaded",
                        [] {
                            // The script gets a copied list of strings, so it can remove packages
                            // while walking the result without disturbing the list kept in
                            // Packages.
                            std::vector<std::string> names;
                            for (Package* p : Packages::instance().loaded())
                                names.push_back(p->name());
                            return names;
                        })
        .doc("The loaded packages' names, in the order they were added.")
        .staticFunction("Remove",
                        [](const std::string& name) { return Packages::instance().remove(name); })
        .doc("Removes a package; false when none has that name.", {"name"})
        .staticFunction("CreateObject",
                        [](const std::string& url) {
                            return Ref<Element>(&Packages::instance().createObject(url));
                        })
        .doc("A new element from a \"ui://package/item\" component or picture.", {"url"})
        .staticFunction("GetItemAsset",
                        [](const std::string& url) { return Packages::instance().itemAsset(url); })
        .doc("The texture, sprite or sound clip of a \"ui://package/item\", or nil.", {"url"})
        .staticFunction("SetStrings", &Packages::setStrings)
        .doc("Installs the translated texts (an XML string table); false when malformed.", {"xml"});
}

// One template gives the motion classes the same script methods, whatever the value type. The
// setters return the motion itself so that calls can be chained, as in
// motion:SetEase(e):SetDelay(0.5). Both value and OnUpdate hand a T to the script, so T must be a
// type the registry can convert.
template <class T>
void bindMotion(ClassRegistry& classes, const char* name, const char* doc) {
    using M = Motion<T>;
    classes.define<M>(name)
        .doc(doc)
        .property("value", [](const M& m) { return m.value(); })
        .doc("The value of the latest step.")
        .property("isActive", &M::isActive)
        .doc("True until it completes or is killed.")
        .method("SetEase",
                [](M& m, int ease) {
                    m.setEase(tween::easeFromIndex(ease));
                    // Returns a shared_ptr that shares ownership with the existing one. A plain
                    // pointer would give the script no ownership, and a new shared_ptr built from
                    // it would delete the motion twice. It requires that the motion is already
                    // owned by a shared_ptr, as do the other setters here.
                    return m.shared_from_this();
                })
        .doc("Sets the curve (an Ease number).", {"ease"})
        .method("SetDelay",
                [](M& m, float seconds) {
                    m.setDelay(seconds);
                    return m.shared_from_this();
                })
        .doc("Waits the seconds before it moves.", {"seconds"})
        .method("SetTarget",
                [](M& m, Object* target) {
                    m.setTarget(Ref<Object>(target));
                    return m.shared_from_this();
                })
        .doc("Ends it quietly once the object is gone.", {"target"})
        .method("OnUpdate",
                [](M& m, std::optional<LuaFunction> f) {
                    // T is spelled out as it cannot be deduced: a float motion uses the float
                    // version, so the function receives a number, while a vec2 motion hands over a
                    // vector. With nil the callback is empty.
                    m.onValue(valueCallback<T>(std::move(f)));
                    return m.shared_from_this();
                })
        .doc("Calls the function with the value after every step.", {"callback"})
        .method("OnComplete",
                [](M& m, std::optional<LuaFunction> f) {
                    m.onComplete(callback(std::move(f)));
                    return m.shared_from_this();
                })
        .doc("Calls the function once at the end; a second one replaces it.", {"callback"})
        .method("Kill",
                [](M& m, std::optional<bool> complete) { return m.kill(complete.value_or(false)); })
        .doc("Stops it, jumping to the end first when asked.", {"complete"});
}

// The camera a script names, else the main one; none is an error.
const Camera& cameraOr(Camera* camera) {
    if (camera) return *camera;
    if (const Camera* main = Camera::main()) return *main;
    // The result is a reference, so there is no value to return for a missing camera. Throwing
    // stops HitTest and HitTestAll before they look at a panel, and nil stays reserved for a miss.
    throw std::invalid_argument("no camera given and no main camera");
}

// Registers the panel shown in the world and the helper classes around it. Unlike the elements
// made by New, UiObjectPool and UiSwipe have constructors that return a shared_ptr, so their
// lifetime follows the references held to them. UiExtensions offers static functions alone.
void bindWorld(ClassRegistry& classes) {
    // No other class here uses registeredFields(): url, sortingOrder, pixelsPerUnit and ui are
    // described by name, with no getter or setter given in this chain. bind() calls
    // registerGuiTypes() before bindWorld(), and that order should stay.
    classes.define<WorldPanel>("WorldPanel")
        .doc(
            "A package component shown in the world by its scene object, hit-tested through a "
            "camera.")
        .base<Drawable>()
        .registeredFields()
        .describe("url", "The \"ui://package/item\" component shown; setting it makes it anew.")
        .describe("sortingOrder", "Panels and sprites draw in this order; takes effect at once.")
        .describe("pixelsPerUnit", "UI pixels to one world unit (100 by default).")
        .describe("ui", "The component shown (read only), or nil before a URL.")
        .property("content", [](const WorldPanel& p) { return Ref<Group>(p.content()); })
        .doc("The component shown, or nil before a URL.")
        .method("HitTest",
                [](const WorldPanel& p, float x, float y, Camera* camera) {
                    return Ref<Element>(p.hitTest({x, y}, cameraOr(camera)));
                })
        .doc(
            "The topmost touchable element at a screen point seen through the camera (the main one "
            "by default), or nil.",
            {"x", "y", "camera"})
        .staticFunction("HitTestAll",
                        [](float x, float y, Camera* camera) {
                            // Static because it asks the panels of the running scene, not one
                            // instance. It stops at the first panel that reports a hit, so an
                            // element on a panel of order 5 wins over one on a panel of order 2,
                            // wherever the two stand.
                            return Ref<Element>(WorldPanel::hitTestAll({x, y}, cameraOr(camera)));
                        })
        .doc("The hit of every active panel, the highest sorting order first, or nil.",
             {"x", "y", "camera"});
    classes.define<ObjectPool>("UiObjectPool")
        .doc("Elements kept for reuse by the \"ui://\" address they were made from.")
        .constructor([] { return std::make_shared<ObjectPool>(); })
        .doc("An empty pool; what it keeps goes with it.")
        .method("Get",
                [](ObjectPool& p, const std::string& url) { return Ref<Element>(&p.get(url)); })
        .doc("A kept element of the address, or a new one.", {"url"})
        .method("Put", &ObjectPool::put)
        .doc("Takes an element it handed out off its parent and keeps it; false for another.",
             {"element"})
        .method("Count",
                [](const ObjectPool& p, std::optional<std::string> url) {
                    return static_cast<int>(url ? p.count(*url) : p.count());
                })
        .doc("Elements kept for the address, or in all.", {"url"})
        .method("Clear", &ObjectPool::clear)
        .doc("Disposes every kept element.");
    // An empty type that serves as the key for the registry entry. UiExtensions has static
    // functions and nothing else, and no object of this type is made.
    struct ExtensionStatics {};
    classes.define<ExtensionStatics>("UiExtensions")
        .doc("The game's own component classes by the \"ui://\" address of a package component.")
        .staticFunction("Set",
                        [](const std::string& url, LuaFunction onConstructed) {
                            // onConstructed is not optional, so clearing goes through Remove and
                            // not through a nil function. The shared_ptr lets the stored lambda be
                            // copied while one Lua reference serves the copies.
                            auto shared = std::make_shared<LuaFunction>(std::move(onConstructed));
                            Extensions::instance().set(url, nullptr, [shared](Group& group) {
                                shared->call(Ref<Group>(&group));
                            });
                        })
        .doc(
            "Calls the function with every new component of the address once it is built, so a "
            "script class can take it.",
            {"url", "onConstructed"})
        .staticFunction("Remove",
                        [](const std::string& url) { return Extensions::instance().remove(url); })
        .doc("Forgets the address's class; false when it had none.", {"url"})
        .staticFunction("Has",
                        [](const std::string& url) { return Extensions::instance().has(url); })
        .doc("True when the address has a class.", {"url"});
    // make_shared builds the swipe in place, as its copy constructor is deleted, and the address
    // stays put, which matters because the loop callback registered in the constructor captures
    // this. When the last reference goes, the destructor takes that callback out of the loop, so a
    // script has to keep the object for as long as it wants strokes.
    classes.define<UiSwipe>("UiSwipe")
        .doc("A finger stroked across a UI element, in the element's own pixels.")
        .constructor(
            [](Element& host) { return std::make_shared<UiSwipe>(Runtime::current(), host); })
        .doc("Follows strokes that begin on the element or inside it.", {"host"})
        .property("active", &UiSwipe::active)
        .doc("True while a stroke goes on.")
        .property("localPosition", &UiSwipe::localPosition)
        .doc("Where the finger is, in the element's pixels.")
        .property("position", &UiSwipe::position, &UiSwipe::setPosition)
        .doc("The owner's value every move adds its movement to.")
        .property("delta", &UiSwipe::delta)
        .doc("The movement of the last move.")
        .property("velocity", &UiSwipe::velocity)
        .doc("The speed of the last move, pixels per second.")
        .method(
            "OnBegin",
            [](UiSwipe& s, std::optional<LuaFunction> f) { s.setOnBegin(callback(std::move(f))); })
        .doc("Calls the function when a stroke begins.", {"callback"})
        .method("OnMove", [](UiSwipe& s,
                             std::optional<LuaFunction> f) { s.setOnMove(callback(std::move(f))); })
        .doc("Calls the function at every move.", {"callback"})
        .method("OnEnd", [](UiSwipe& s,
                            std::optional<LuaFunction> f) { s.setOnEnd(callback(std::move(f))); })
        .doc("Calls the function when the finger lifts.", {"callback"});
}

// An empty type that gives UiMotion its own place in the registry; its functions are static and do
// not use an instance.
struct MotionStarts {};

// Registers a class for each value type and then UiMotion, whose functions start the motions. The
// registered names have to differ, since the three bindMotion() calls expand the same template. A
// further value type needs both parts: a bindMotion() call with a new name and a start function
// under UiMotion.
void bindMotions(ClassRegistry& classes) {
    bindMotion<float>(classes, "UiFloatMotion", "A number the UI animates.");
    bindMotion<glm::vec2>(classes, "UiVector2Motion", "A Vector2 the UI animates.");
    bindMotion<glm::vec3>(classes, "UiVector3Motion", "A Vector3 the UI animates.");
    classes.define<MotionStarts>("UiMotion")
        .doc("Starts the UI's value animations, ticked every frame.")
        .staticFunction("Float", &FloatMotion::start)
        .doc("Animates a number from one value to another over the seconds.",
             {"from", "to", "seconds"})
        .staticFunction("Vector2", &Vector2Motion::start)
        .doc("Animates a Vector2 over the seconds.", {"from", "to", "seconds"})
        .staticFunction("Vector3", &Vector3Motion::start)
        .doc("Animates a Vector3 over the seconds.", {"from", "to", "seconds"});
}

// Turns a script's table of hexadecimal strings into the code point table that setEmoji() takes.
// For example "1F600" parses to 0x1F600, which is 128512, and its URL is stored under that number.
// Entries that do not parse are skipped without a message, so one bad key does not cost the
// others.
text::EmojiTable emojiTable(const std::map<std::string, std::string>& byHex) {
    text::EmojiTable table;
    // Keys come in string order, so if two spellings name one code point the later one wins:
    // "0041" and "41" both give 0x41, and the URL of "41" stays.
    for (const auto& [hex, url] : byHex) {
        char* end = nullptr;
        // strtoul() sets end to the first character it did not use. Too large a number yields the
        // largest unsigned long, which the range test below refuses, so errno need not be read.
        const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
        // The whole string must be hexadecimal: "1F6G0" stops at G, so *end is not the terminator.
        // The empty key needs its own test, as strtoul() returns 0 there with end at the
        // terminator and would add code point 0. 0x10FFFF is the last Unicode code point.
        if (!hex.empty() && end && *end == '\0' && cp <= 0x10FFFF) table[char32_t(cp)] = url;
    }
    return table;
}

// The numbers for align, verticalAlign and autoSize are clamped to 0..2 before the cast to their
// enums, so 5 becomes 2. The upper bounds have to grow with the enums, or a new member could not
// be reached from a script. textSize takes the field by non-const reference, unlike the other
// getters.
void bindTextField(ClassRegistry& classes) {
    classes.define<TextField>("UiTextField")
        .doc("Text in a rect, shaped from the font chain and drawn once per change.")
        .base<Group>()
        .staticFunction("New", [] { return made<TextField>(); })
        .doc("A new empty text field, kept until it is added somewhere.")
        .property(
            "text", [](const TextField& t) { return t.text(); },
            [](TextField& t, const std::string& s) { t.setText(s); })
        .doc("Its text (UTF-8).")
        .property("fontSize", &TextField::fontSize, &TextField::setFontSize)
        .doc("The font size in pixels, 1 to 512.")
        .property("color", &TextField::color, &TextField::setColor)
        .doc("The text colour.")
        .property("bold", &TextField::bold, &TextField::setBold)
        .doc("True for bold text.")
        .property("italic", &TextField::italic, &TextField::setItalic)
        .doc("True for slanted text.")
        .property("underline", &TextField::underline, &TextField::setUnderline)
        .doc("True to underline the text.")
        .property(
            "align", [](const TextField& t) { return static_cast<int>(t.align()); },
            [](TextField& t, int a) { t.setAlign(static_cast<text::Align>(std::clamp(a, 0, 2))); })
        .doc("0 left, 1 centre, 2 right.")
        .property(
            "verticalAlign", [](const TextField& t) { return static_cast<int>(t.verticalAlign()); },
            [](TextField& t, int a) {
                t.setVerticalAlign(static_cast<text::VerticalAlign>(std::clamp(a, 0, 2)));
            })
        .doc("0 top, 1 middle, 2 bottom.")
        .property(
            "autoSize", [](const TextField& t) { return static_cast<int>(t.autoSize()); },
            [](TextField& t, int a) {
                t.setAutoSize(static_cast<TextField::AutoSize>(std::clamp(a, 0, 2)));
            })
        .doc("0 keeps its size, 1 fits it to the text, 2 fits the height to the wrapped text.")
        .property("singleLine", &TextField::singleLine, &TextField::setSingleLine)
        .doc("True to keep the text on one line (line breaks show as spaces).")
        .property("lineSpacing", &TextField::lineSpacing, &TextField::setLineSpacing)
        .doc("Extra pixels between lines.")
        .property("textSize", [](TextField& t) { return t.textSize(); })
        .doc("The width and height the laid-out text takes.");
    // Adds markup, pictures and links to the plain text field. LinkAt just reports the target
    // under a point, while ClickAt also runs the function set through OnLink. Both take points in
    // the field's own pixels, so a stage point goes through StageToLocal first.
    classes.define<RichTextField>("UiRichTextField")
        .doc(
            "A text field reading bracket markup: [b] [i] [u] [color=#rrggbb] [size=n] "
            "[img]url[/img] [url=href]...[/url] and the tags scripts add to UiMarkup.")
        .base<TextField>()
        .staticFunction("New", [] { return made<RichTextField>(); })
        .doc("A new empty rich text field, kept until it is added somewhere.")
        .property("markupEnabled", &RichTextField::markupEnabled, &RichTextField::setMarkupEnabled)
        .doc("False to show the text as written.")
        .method("SetEmoji",
                [](RichTextField& r, const std::map<std::string, std::string>& byHex) {
                    r.setEmoji(emojiTable(byHex));
                })
        .doc("Shows a picture for each code point of the table (hexadecimal code point to URL).",
             {"table"})
        .method("LinkAt", &RichTextField::linkAt)
        .doc("The link under a point in its pixels, or the empty text.", {"point"})
        .method("ClickAt", &RichTextField::clickAt)
        .doc("Runs the link callback for the link under the point; false when none is there.",
             {"point"})
        .method("OnLink",
                [](RichTextField& r, std::optional<LuaFunction> f) {
                    r.setOnLink(valueCallback<std::string>(std::move(f)));
                })
        .doc("Calls the function with the link's target when a link is clicked.", {"callback"})
        .property("imageCount", &RichTextField::imageCount)
        .doc("How many pictures it shows.")
        .method("GetImageAt",
                [](const RichTextField& r, int i) { return Ref<Loader>(r.imageAt(i)); })
        .doc("The loader of a picture (from 0), or nil.", {"index"});
}

// Adds editing to the rich text field. caret is an int for scripts and a size_t in C++: a negative
// number is raised to 0 before the cast, since -1 would otherwise turn into a huge offset. The
// offset counts bytes, so after one two-byte UTF-8 character the caret stands at 2, while
// maxLength counts characters.
void bindTextInput(ClassRegistry& classes) {
    // setFocused() reports whether it took effect, but the property setter drops that result, so a
    // script that needs to know reads focused afterwards.
    classes.define<TextInput>("UiTextInput")
        .doc("An editable text: takes typed text and editing keys while it has the focus.")
        .base<RichTextField>()
        .staticFunction("New", [] { return made<TextInput>(); })
        .doc("A new empty single-line input, kept until it is added somewhere.")
        .method("SetText", [](TextInput& t, const std::string& s) { t.setInputText(s); })
        .doc("Replaces the text (cut to the maximum length) and puts the caret at its end.",
             {"text"})
        .property("maxLength", &TextInput::maxLength, &TextInput::setMaxLength)
        .doc("Characters at most; 0 for no limit.")
        .property("password", &TextInput::password, &TextInput::setPassword)
        .doc("True to show every character as '*'.")
        .property("editable", &TextInput::editable, &TextInput::setEditable)
        .doc("False to refuse the focus and typing.")
        .property("focused", &TextInput::focused, [](TextInput& t, bool on) { t.setFocused(on); })
        .doc("True while typing goes to it; setting it takes or gives up the focus.")
        .property(
            "caret", [](const TextInput& t) { return static_cast<int>(t.caret()); },
            [](TextInput& t, int at) { t.setCaret(static_cast<size_t>(std::max(0, at))); })
        .doc("The caret's place as a byte offset into the text.")
        .method("Type", [](TextInput& t, const std::string& s) { t.type(s); })
        .doc("Inserts text at the caret as if typed.", {"text"})
        .method("OnChanged",
                [](TextInput& t, std::optional<LuaFunction> f) {
                    t.setOnChanged(valueCallback<std::string>(std::move(f)));
                })
        .doc("Calls the function with the text after every edit.", {"callback"})
        .method("OnSubmit",
                [](TextInput& t, std::optional<LuaFunction> f) {
                    t.setOnSubmit(valueCallback<std::string>(std::move(f)));
                })
        .doc("Calls the function with the text when Return is pressed on a single line.",
             {"callback"});
}

// Binds the shared markup parser through static functions. SetHandler changes the one UbbParser
// instance, so a tag added by one script applies to the rich text fields that read their text with
// it and not to a single field. Parse lets a script see what the present handlers make of a text.
void bindMarkup(ClassRegistry& classes) {
    using text::UbbParser;
    classes.define<UbbParser>("UiMarkup")
        .doc("The bracket markup table rich text fields read their text with.")
        .staticFunction("SetHandler",
                        [](const std::string& tag, std::optional<LuaFunction> f) {
                            // Here nil clears the tag: the function returns before anything is
                            // moved out of f, so the code below can take f as present and valid.
                            if (!f || !f->valid()) {
                                UbbParser::instance().removeHandler(tag);
                                return;
                            }
                            auto shared = std::make_shared<LuaFunction>(std::move(*f));
                            // The handler serves opening and closing tags alike, told apart by
                            // end. For "[size=20]" the script function gets "size", false and
                            // "20"; for "[/size]" the second argument is true.
                            UbbParser::instance().setHandler(
                                tag, [shared](UbbParser& parser, const std::string& name, bool end,
                                              const std::string& attr) {
                                    // Text is laid out while drawing: a failing handler
                                    // leaves its tag as text rather than stopping the frame.
                                    try {
                                        // callAs() asks for a string result, so the script
                                        // function has to return one even for a tag that should
                                        // show nothing. The parser itself is not passed to the
                                        // script.
                                        return shared->callAs<std::string>(name, end, attr);
                                    } catch (const std::exception& e) {
                                        // The log names the tag, since the failure may show up
                                        // well after the handler was set. The handler stays
                                        // installed, so the warning comes back whenever the call
                                        // fails again.
                                        log::warning("UI markup handler of [{}] failed: {}", name,
                                                     e.what());
                                        return parser.literal();
                                    }
                                });
                        })
        .doc(
            "Handles a tag: the function gets (tag, closing, text after '=') and returns the "
            "rich markup to show; nil removes the tag.",
            {"tag", "handler"})
        .staticFunction(
            "HasHandler",
            [](const std::string& tag) { return UbbParser::instance().hasHandler(tag); })
        .doc("True when the tag has a handler.", {"tag"})
        .staticFunction("Parse",
                        [](const std::string& t) { return UbbParser::instance().parse(t); })
        .doc("The rich markup a text's brackets turn into.", {"text"})
        .staticFunction("Escape", [](const std::string& t) { return UbbParser::escape(t); })
        .doc("The text with & < > and quotes written as entities, to be shown as it is.", {"text"});
}

}  // namespace

// Fills the state's class registry, one topic per call. Base classes come before the classes that
// name them in base(): UiElement, then UiGroup, then UiLabel, UiTextField and UiStage, with
// UiTextField ahead of UiRichTextField and UiTextInput. A new class belongs after its base.
void GuiBindings::bind(lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindElement(classes);
    bindGroup(classes);
    bindPictures(classes);
    bindGraph(classes);
    bindControls(classes);
    bindTextField(classes);
    bindTextInput(classes);
    bindMarkup(classes);
    bindStage(classes);
    bindPackages(classes);
    bindMotions(classes);
    // Comes before bindWorld(), which takes WorldPanel's fields through registeredFields() and so
    // counts on their registration being done by then.
    registerGuiTypes();
    bindWorld(classes);
}

}  // namespace engine::gui
