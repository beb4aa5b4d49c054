// The script surface of the UI extensions.
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/startup/Services.h"
#include "engine/gui/Extensions.h"
#include "engine/gui/Graph.h"
#include "engine/gui/Loader.h"
#include "engine/gui/Motion.h"
#include "engine/gui/RichTextField.h"
#include "engine/gui/Stage.h"
#include "engine/gui/TextInput.h"
#include "engine/lua/Lua.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "media/SoundManager.h"
#include "ui/EmojiParser.h"
#include "ui/Ex3DHolder.h"
#include "ui/ExDrawImage.h"
#include "ui/ExList.h"
#include "ui/FadeInAndFadeOut.h"
#include "ui/RenderImage.h"
#include "ui/SweepList.h"
#include "ui/TweenUtils.h"
#include "ui/UIPanelClickMgr.h"
#include "ui/UiBindings.h"
#include "ui/UiTypes.h"

namespace city {
namespace {

using engine::lua::LuaFunction;
using engine::lua::Value;
using engine::tween::Tween;

// Turns the error that object<T>() throws for a value of another class into a null pointer, so
// tweenerOf can probe one class after another. T has to derive from Tween for the result to
// convert, and exceptions other than engine::lua::Error still reach the caller.
template <class T>
Tween* tweenAs(const Value& value) {
    try {
        return value.object<T>();
    } catch (const engine::lua::Error&) {
        return nullptr;  // an object of another class
    }
}

// Either family's tween: a UI motion of any value kind or a tween of the
// tween library.
Tween& tweenerOf(const Value& value) {
    // Each probe runs only while the earlier ones gave null. A Vector2 motion fails the float
    // probe, matches the second and skips the rest; a placement tween fails all three motion
    // probes and matches the last.
    Tween* tween = tweenAs<engine::gui::FloatMotion>(value);
    if (!tween) tween = tweenAs<engine::gui::Vector2Motion>(value);
    if (!tween) tween = tweenAs<engine::gui::Vector3Motion>(value);
    if (!tween) tween = tweenAs<Tween>(value);
    // Past this check the pointer is known to be set, which is why the function can return a
    // reference and its callers need no null test of their own.
    if (!tween) throw std::invalid_argument("tweener: a UI motion or a Tween expected");
    return *tween;
}

// Empty type that gives the class registry something to key the "TweenUtils" table on. The table
// gets static functions only, so scripts have no constructor for it.
struct TweenUtilsStatics {};

// The three tween starters are bound directly, as their C++ signatures already suit a script call.
// The setters and OnComplete go through lambdas, because scripts may pass either tween family and
// tweenerOf has to find the shared Tween base first.
void bindTweenUtils(engine::lua::ClassRegistry& classes) {
    classes.define<TweenUtilsStatics>("TweenUtils")
        .doc(
            "UI value tweens for scripts and completion callbacks on UI motions and tweens; a "
            "script error in a callback is logged and the tween goes on.")
        .staticFunction("TweenFloat", &TweenUtils::TweenFloat)
        .doc("A UI tween of a number; every step calls OnUpdate with the value.",
             {"start", "end", "duration", "OnUpdate"})
        .staticFunction("TweenVector2", &TweenUtils::TweenVector2)
        .doc("A UI tween of a Vector2; every step calls OnUpdate with the value.",
             {"start", "end", "duration", "OnUpdate"})
        .staticFunction("TweenVector3", &TweenUtils::TweenVector3)
        .doc("A UI tween of a Vector3; every step calls OnUpdate with the value.",
             {"start", "end", "duration", "OnUpdate"})
        .staticFunction("SetEase",
                        [](const Value& tweener, int ease) {
                            // The script passes the curve as a plain number, so easeFromIndex
                            // converts it to the enum that the setter takes.
                            TweenUtils::SetEase(tweenerOf(tweener),
                                                engine::tween::easeFromIndex(ease));
                        })
        .doc("Sets the tween's curve (an Ease number).", {"tweener", "ease"})
        .staticFunction("SetDelay",
                        [](const Value& tweener, float delay) {
                            // tweenerOf throws for a value that is not a tween, so in that case
                            // the delay is never set.
                            TweenUtils::SetDelay(tweenerOf(tweener), delay);
                        })
        .doc("Waits the seconds before the tween moves.", {"tweener", "delay"})
        .staticFunction("SetTarget",
                        [](const Value& tweener, engine::Object* target) {
                            // The script hands over a raw object pointer; it is wrapped in a Ref
                            // here because SetTarget takes one by value and moves it into the
                            // tween.
                            TweenUtils::SetTarget(tweenerOf(tweener),
                                                  engine::Ref<engine::Object>(target));
                        })
        .doc("Ties the tween to an object: it ends quietly once the object is gone.",
             {"tweener", "target"})
        .staticFunction("OnComplete",
                        [](const Value& tweener, LuaFunction func, std::optional<Value> self) {
                            // An omitted self and an explicit nil are treated alike: both take the
                            // overload that calls func with no argument. Any other value, false
                            // included, is passed on as the argument. Each branch moves func once,
                            // so it is handed over whichever way the call goes.
                            if (self && !self->isNil())
                                TweenUtils::OnComplete(tweenerOf(tweener), std::move(func),
                                                       std::move(*self));
                            else
                                TweenUtils::OnComplete(tweenerOf(tweener), std::move(func));
                        })
        .doc(
            "At completion calls func, with self when given, then lets both go; replaces the "
            "tween's completion callback.",
            {"tweener", "func", "self"});
}

// UIPanelClickMgr exposes one method, while FadeInAndFadeOut exposes fields taken from the type
// registry. The registration therefore has to happen before this runs, and bind sees to that.
void bindComponents(engine::lua::ClassRegistry& classes) {
    classes.define<UIPanelClickMgr>("UIPanelClickMgr")
        .doc("Tells whether a screen point lands on its object's 2D collider.")
        .base<engine::SwitchableComponent>()
        .method("Isclick", &UIPanelClickMgr::Isclick)
        .doc(
            "True when the screen point, through the main camera, lies in the object's polygon "
            "or box collider.",
            {"clickScreenPos"});
    // The names given to describe have to match the field names that registerUiTypes adds,
    // IsFadeIn and IsFadeOut; renaming one there means renaming it here as well.
    classes.define<FadeInAndFadeOut>("FadeInAndFadeOut")
        .doc("Fades its sprite and car lights in or out, showing or hiding effect children.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("IsFadeIn", "Fading in (alpha +0.5 a second); turns itself off at the end.")
        .describe("IsFadeOut", "Fading out (alpha -0.3 a second); turns itself off at the end.");
}

using engine::Ref;
using engine::gui::Element;

// Components of the package item at `url` are made as T and set up once built.
template <class T>
void bindToItem(const std::string& url) {
    // Registers two steps for the address: the first creates an empty T for the package to fill,
    // the second runs on the filled group. Setup cannot move into the first step, because the
    // children and the size a construct() may read are not in place yet at that point.
    engine::gui::Extensions::instance().set(
        url, []() -> engine::gui::Group& { return engine::gui::Stage::create<T>(); },
        [](engine::gui::Group& built) {
            // Decided at compile time: a T with a construct() gets it called, and a T without one
            // compiles to an empty step. The static_cast relies on the group being the one the
            // first step created as T.
            if constexpr (requires(T & t) { t.construct(); }) static_cast<T&>(built).construct();
        });
}

// Used by constructors that scripts call without arguments, where no package step will run
// construct() later. SweepList does not use it, since its size has to be set between creation and
// setup.
template <class T>
Ref<T> madeAndBuilt() {
    T& made = engine::gui::Stage::create<T>();
    made.construct();
    return Ref<T>(&made);
}

// An ExList reaches scripts in three ways: the constructor makes and sets one up at once, Bind
// prepares an address so that package components become lists, and Take fetches the list behind a
// component built that way. The other element classes below follow the same pattern.
void bindExList(engine::lua::ClassRegistry& classes) {
    classes.define<ExList>("ExList")
        .doc(
            "Stacks inserted components top to bottom inside margins, its child loader "
            "\"background\" sized to the stack.")
        .base<engine::gui::Group>()
        .constructor([] { return madeAndBuilt<ExList>(); })
        .doc("A new list without a background, kept until it is added somewhere.")
        .staticFunction("Bind", &bindToItem<ExList>)
        .doc("Makes the package component at the address an ExList whenever one is built.", {"url"})
        .staticFunction("Take",
                        [](engine::gui::Group& built) {
                            // The cast gives null when the group is of another class. Setup is
                            // skipped then, and the empty Ref tells the script that there is no
                            // list.
                            auto* list = dynamic_cast<ExList*>(&built);
                            if (list) list->construct();
                            return Ref<ExList>(list);
                        })
        .doc(
            "The list a package component made through an extension factory, set up from its "
            "children; nil for another group.",
            {"component"})
        .property("background",
                  [](const ExList& l) { return Ref<engine::gui::Loader>(l.background()); })
        .doc("The background loader, or nil.")
        .property("ItemWidth", &ExList::itemWidth)
        .doc("The content width.")
        .property("ItemCount", &ExList::itemCount)
        .doc("How many items were inserted.")
        .property("boundTop", &ExList::boundTop)
        .doc("Margin above the stack.")
        .property("boundBottom", &ExList::boundBottom)
        .doc("Margin below the stack.")
        .property("boundLeft", &ExList::boundLeft)
        .doc("Margin left of the stack.")
        .property("boundRight", &ExList::boundRight)
        .doc("Margin right of the stack.")
        .method("SetBackground", &ExList::SetBackground)
        .doc("The URL the background loader shows.", {"url"})
        .method("SetWidth", &ExList::SetWidth)
        .doc("Sets the content width and resizes the background.", {"width"})
        .method("SetBound", &ExList::SetBound)
        .doc("Sets the four margins and resizes the background; placed items stay.",
             {"top", "bottom", "left", "right"})
        .method("Insert", &ExList::Insert)
        .doc("Adds the component under the others.", {"item"})
        .method("Clear", &ExList::Clear)
        .doc("Removes and disposes every item.")
        .method("RefreshBackgroud", &ExList::RefreshBackgroud)
        .doc("Sizes the background to the margins and the stack.");
}

// The setters for MoveOffset, ItemWidth and MinScale only store the number. Item spacing follows
// ItemWidth from the next placement on, but the zone borders keep their old values until Layout
// runs. At width 1000, changing ItemWidth from 185 to 200 and calling Layout moves p1 to p4 to 5,
// 185, 585 and 765. Layout also zeroes the offset and moves no child, so MoveItem has to follow to
// show the result.
void bindSweepList(engine::lua::ClassRegistry& classes) {
    classes.define<SweepList>("SweepList")
        .doc(
            "A sideways carousel: three items in the middle at full size, smaller and bunched "
            "towards the edges; the row snaps when the finger lifts.")
        .base<engine::gui::Group>()
        .constructor([](std::optional<float> width, std::optional<float> height) {
            // The size must be set before construct(), which computes the zone borders from the
            // width. A script that leaves the width out gets 0, which puts p1 at -466.5 and p2 at
            // -300 with the default fields; after giving the list a real size it has to call
            // Layout.
            SweepList& list = engine::gui::Stage::create<SweepList>();
            list.setSize({width.value_or(0.0f), height.value_or(0.0f)});
            list.construct();
            return Ref<SweepList>(&list);
        })
        .doc("A new list of that size, kept until it is added somewhere.", {"width", "height"})
        .staticFunction("Bind", &bindToItem<SweepList>)
        .doc("Makes the package component at the address a SweepList whenever one is built.",
             {"url"})
        .staticFunction("Take",
                        [](engine::gui::Group& built) {
                            // For a list already set up through Bind, this second construct()
                            // keeps the existing swipe and only lays out again, which sets the
                            // drag offset back to 0. If no stage was there the first time, the
                            // swipe is made now.
                            auto* list = dynamic_cast<SweepList*>(&built);
                            if (list) list->construct();
                            return Ref<SweepList>(list);
                        })
        .doc(
            "The list a package component made through an extension factory, set up from its "
            "size; nil for another group.",
            {"component"})
        .property(
            "MoveOffset", [](const SweepList& l) { return l.MoveOffset; },
            [](SweepList& l, float v) { l.MoveOffset = v; })
        .doc("The accumulated drag offset.")
        .property("itemPool", [](SweepList& l) { return &l.itemPool(); })
        .doc("The pool its items come from.")
        .property(
            "ItemWidth", [](const SweepList& l) { return l.ItemWidth; },
            [](SweepList& l, float v) { l.ItemWidth = v; })
        .doc("Spacing of the items; Layout takes a new one.")
        .property(
            "MinScale", [](const SweepList& l) { return l.MinScale; },
            [](SweepList& l, float v) { l.MinScale = v; })
        .doc("Scale of the items outside the middle; Layout takes a new one.")
        .method("Layout", &SweepList::layout)
        .doc("Zone borders again from the list's width and item fields; the offset starts at 0.")
        .method("MoveItem", &SweepList::MoveItem)
        .doc("Places and scales every child from the offset.")
        .method("RemoveChildToPoolAt", &SweepList::RemoveChildToPoolAt)
        .doc("Returns the child at the index to the pool and places the rest.", {"index"})
        .method("RemoveChildToPool", &SweepList::RemoveChildToPool)
        .doc("Returns the child to the pool.", {"child"})
        .method("RemoveChildrenToPool",
                [](SweepList& l, std::optional<int> begin, std::optional<int> end) {
                    // Without arguments this becomes 0 and -1, the whole list: with five children
                    // the end turns into 4 and five are returned. The remaining children are not
                    // placed again, unlike after RemoveChildToPoolAt, so a partial removal leaves
                    // gaps until something moves the row.
                    l.RemoveChildrenToPool(begin.value_or(0), end.value_or(-1));
                })
        .doc("Returns the children from begin to end (past the last or -1: the last) to the pool.",
             {"beginIndex", "endIndex"})
        .method("AddItemFromPool",
                [](SweepList& l, const std::string& url) {
                    // The list method returns a C++ reference, so its address is wrapped in a Ref
                    // as the handle the script receives. By then the element is a child of the
                    // list and stands where its tag puts it.
                    return Ref<Element>(&l.AddItemFromPool(url));
                })
        .doc("An item of the address from the pool, added last; children go to their tags.",
             {"url"})
        .method(
            "GetFromPool",
            [](SweepList& l, const std::string& url) { return Ref<Element>(&l.GetFromPool(url)); })
        .doc("A shown element of the address from the pool.", {"url"});
}

// Looks the sound manager up on every call instead of keeping a pointer, so it works whichever of
// the two is set up first. Without a manager the sound is dropped silently.
void playUiSound(const std::string& name) {
    if (auto* sound = Services::get<SoundManager>()) sound->PlaySoundByUI(name, 1.0f, false);
}

// Differs from the other element classes in that its constructor creates the card without a setup
// call. A script prepares the card itself through InitMark, which takes the threshold, the sound,
// the callback and the brush.
void bindExDrawImage(engine::lua::ClassRegistry& classes) {
    classes.define<ExDrawImage>("ExDrawImage")
        .doc(
            "A scratch-off picture: swipes wipe its icon away; the wiped share goes to a callback "
            "after each swipe until it passes the threshold.")
        .base<engine::gui::Label>()
        .constructor([] { return Ref<ExDrawImage>(&engine::gui::Stage::create<ExDrawImage>()); })
        .doc("A new scratch card, kept until it is added somewhere.")
        .staticFunction("Bind", &bindToItem<ExDrawImage>)
        .doc("Makes the package component at the address an ExDrawImage whenever one is built.",
             {"url"})
        .staticFunction("Take",
                        [](engine::gui::Group& built) {
                            // Only a cast, with no construct() as in the Take functions of the
                            // lists: fetching a card leaves its state as it is. Another kind of
                            // group yields an empty Ref.
                            return Ref<ExDrawImage>(dynamic_cast<ExDrawImage*>(&built));
                        })
        .doc(
            "The scratch card a package component made through an extension factory; nil for "
            "another group.",
            {"component"})
        .method("InitMark",
                [](ExDrawImage& d, float finish, const std::string& sound,
                   std::optional<LuaFunction> func, engine::Material* mat) {
                    // Stays empty when the script gives no function or an invalid one, so the card
                    // receives an empty callback instead of a wrapper around nothing.
                    ExDrawImage::ShareCallback callback;
                    if (func && func->valid()) {
                        // The function is moved into shared storage because the lambda is kept in
                        // a copyable callback. Copies of the callback then use the same script
                        // function, which lives until the last of them is gone.
                        auto shared = std::make_shared<LuaFunction>(std::move(*func));
                        callback = [shared](float share) { shared->call(share); };
                    }
                    // The player is set before InitMark, so the card has a way to play the named
                    // sound from the moment it is prepared. Passing it as a function keeps the
                    // card independent of the sound manager.
                    d.setSoundPlayer(playUiSound);
                    d.InitMark(finish, sound, std::move(callback), Ref<engine::Material>(mat));
                })
        .doc(
            "Prepares the card: finish threshold (at most 0.99), the sound a swipe starts with "
            "(names of more than 5 characters), the function getting the wiped share, and the "
            "brush material (nil: the built-in brush).",
            {"finishValue", "sound", "func", "mat"})
        .method("isFinish", &ExDrawImage::isFinish)
        .doc("True once the wiped share passed the threshold.")
        .property(
            "_paintBrushMat", [](const ExDrawImage& d) { return d.paintBrushMat(); },
            [](ExDrawImage& d, engine::Material* m) {
                // A nil from the script arrives as a null pointer and becomes an empty Ref, the
                // same form that InitMark passes on when no material is given.
                d.setPaintBrushMat(Ref<engine::Material>(m));
            })
        .doc("The brush material.")
        .method("Paint", [](ExDrawImage& d, glm::vec2 point) { d.Paint(point); })
        .doc("Paints one stamp at a point in the mask's pixels.", {"point"})
        .method("percent", &ExDrawImage::percent)
        .doc("The wiped share of the picture's visible pixels.");
}

// Adapts an optional script function to the native model callback, for both Ex3DHolder and
// RenderImage. Without a usable function the result is an empty callback, so code that receives it
// has to test it before calling.
Ex3DHolder::ModelCallback modelCallback(std::optional<LuaFunction> func) {
    if (!func || !func->valid()) return {};
    // Shared storage lets the callback be copied while every copy refers to one script function.
    // The function is let go once the last copy is destroyed.
    auto shared = std::make_shared<LuaFunction>(std::move(*func));
    return [shared](engine::SceneObject* model) {
        // Validity is tested again because the call can come well after the binding returned, when
        // a load ends. A null model is passed on as an empty Ref, so the script still hears about
        // a load that produced nothing.
        if (shared->valid()) shared->call(Ref<engine::SceneObject>(model));
    };
}

// The model properties pass through to the holder's own getters and setters, and the two load
// methods share modelCallback for their optional function. Model is wrapped by hand because the
// holder deals in raw object pointers while scripts receive a Ref.
void bindEx3DHolder(engine::lua::ClassRegistry& classes) {
    classes.define<Ex3DHolder>("Ex3DHolder")
        .doc(
            "Shows one 3D model inside the UI through its child graph \"holder\", clipped by UI "
            "masks; every load replaces the model.")
        .base<engine::gui::Group>()
        .constructor([] { return madeAndBuilt<Ex3DHolder>(); })
        .doc("A new holder without a graph, kept until it is added somewhere.")
        .staticFunction("Bind", &bindToItem<Ex3DHolder>)
        .doc("Makes the package component at the address an Ex3DHolder whenever one is built.",
             {"url"})
        .staticFunction("Take",
                        [](engine::gui::Group& built) {
                            // As with ExList, the cast decides: a holder is set up before it is
                            // returned, and another group is left untouched and gives an empty
                            // Ref.
                            auto* holder = dynamic_cast<Ex3DHolder*>(&built);
                            if (holder) holder->construct();
                            return Ref<Ex3DHolder>(holder);
                        })
        .doc(
            "The holder a package component made through an extension factory; nil for "
            "another group.",
            {"component"})
        .property(
            "Model", [](const Ex3DHolder& h) { return Ref<engine::SceneObject>(h.Model()); },
            [](Ex3DHolder& h, engine::SceneObject* m) { h.setModel(m); })
        .doc("The model's object, or nil.")
        .property("ModelPosition", &Ex3DHolder::ModelPosition, &Ex3DHolder::setModelPosition)
        .doc("The model's local position.")
        .property("ModelScale", &Ex3DHolder::ModelScale, &Ex3DHolder::setModelScale)
        .doc("The model's local scale.")
        .property("ModelEulerAngles", &Ex3DHolder::ModelEulerAngles,
                  &Ex3DHolder::setModelEulerAngles)
        .doc("The model's local rotation angles in degrees.")
        .method("SetModel",
                [](Ex3DHolder& h, const std::string& uri, glm::vec3 scale, glm::vec3 angles,
                   std::optional<bool> isList, std::optional<LuaFunction> func,
                   std::optional<bool> check, std::optional<std::string> defaultUrl) {
                    // Flags the script leaves out count as false, so a call with only address,
                    // scale and angles loads a non-list model without the download check. The
                    // script function is moved into its adapter, since nothing here needs it
                    // afterwards.
                    h.SetModel(uri, scale, angles, isList.value_or(false),
                               modelCallback(std::move(func)), check.value_or(false),
                               defaultUrl.value_or(""));
                })
        .doc(
            "Loads the model of a bundle address and shows it; func gets the model or nil. With "
            "check, a bundle not downloaded yet gives way to defaultUrl.",
            {"uri", "scale", "eulerAngles", "isListModel", "func", "check", "defaultUrl"})
        .method("SetModelFromResource",
                [](Ex3DHolder& h, const std::string& uri, glm::vec3 scale, glm::vec3 angles,
                   std::optional<bool> isList, std::optional<LuaFunction> func) {
                    // Takes neither check nor defaultUrl, as built-in resources need no download.
                    // The list flag and the callback are handled as in SetModel.
                    h.SetModelFromResource(uri, scale, angles, isList.value_or(false),
                                           modelCallback(std::move(func)));
                })
        .doc("Shows a model of the built-in resources; nothing happens when there is none.",
             {"uri", "scale", "eulerAngles", "isListModel", "func"})
        .method("SetZ", &Ex3DHolder::SetZ)
        .doc("Sets the model's local z, keeping x and y.", {"z"})
        .method("ModelVisible", &Ex3DHolder::ModelVisible)
        .doc("Shows or hides the model's object.", {"visible"})
        .method("DisposeModel", &Ex3DHolder::DisposeModel)
        .doc("Lets the graph go and destroys the model.")
        .method("Release", &Ex3DHolder::Release)
        .doc("Lets the graph go; the model stays.");
}

// RenderImage is bound without a base class and is held by a shared_ptr, not created on the stage
// like the elements above. It therefore has no Bind or Take; a script makes one over an existing
// graph and calls InitCamera on it. Until that has set things up, modelRoot and camera give nil.
void bindRenderImage(engine::lua::ClassRegistry& classes) {
    classes.define<RenderImage>("RenderImage")
        .doc(
            "Up to six models rendered by their own camera into a texture shown by an image over "
            "a graph, every frame while the image is on stage.")
        .constructor(
            [](engine::gui::Graph& holder) { return std::make_shared<RenderImage>(holder); })
        .doc("An image over the graph's rect, its size in whole pixels.", {"holder"})
        .property("modelRoot",
                  [](const RenderImage& r) { return Ref<engine::SceneObject>(r.modelRoot()); })
        .doc("The object the models hang under, or nil before the camera is set up.")
        .property("camera", [](const RenderImage& r) { return Ref<engine::Camera>(r.camera()); })
        .doc("The render camera, or nil before it is set up.")
        .method("InitCamera",
                [](RenderImage& r, const std::string& uri, std::optional<LuaFunction> func,
                   std::optional<bool>) { r.InitCamera(uri, modelCallback(std::move(func))); })
        .doc(
            "Loads the camera template of a bundle address and sets up; func gets the camera "
            "object or nil.",
            {"uri", "func", "autoBundle"})
        .method(
            "AddModelAt",
            [](RenderImage& r, const std::string& uri, int index, std::optional<LuaFunction> func,
               std::optional<bool>) { r.AddModelAt(uri, index, modelCallback(std::move(func))); })
        .doc("Loads a model of a bundle address into slot 0 to 5; func gets it or nil.",
             {"uri", "index", "func", "autoBundel"})
        .method("RemoveModelAt", &RenderImage::RemoveModelAt)
        .doc("Destroys the slot's model.", {"index"})
        .method("RemoveAllModel", &RenderImage::RemoveAllModel)
        .doc("Destroys every model.")
        .method("SetModelState", &RenderImage::SetModelState)
        .doc("Sets every model's animators' \"state\" and a slightly random speed.", {"state"})
        .method("isOver", &RenderImage::isOver)
        .doc(
            "Sets \"state\" to 0 on each model whose animator (third child of its second "
            "child) has played its \"Show\" state through.")
        .method("SetBackground",
                [](RenderImage& r, engine::gui::Element& image1, engine::gui::Element* image2) {
                    // The first image is a reference and so must be given; the second is a
                    // pointer, which lets a script pass nil to draw image1 alone.
                    r.SetBackground(image1, image2);
                })
        .doc(
            "Draws behind the models the part of image1 under the render image, with the same "
            "part of image2 laid over it by its alpha when given.",
            {"image1", "image2"})
        .method("Dispose", &RenderImage::Dispose)
        .doc("Destroys the models, the texture, the camera and the image.");
}

// Empty key type for the "EmojiParser" table, like TweenUtilsStatics. The parser itself is a
// single shared instance, so scripts get functions and no object.
struct EmojiStatics {};

// Rekeys the table from numeric code points to their hexadecimal text, giving scripts string keys
// to hand on to SetEmoji. The result is a copy, so changing it does not touch the parser's table.
std::map<std::string, std::string> byHex(const engine::gui::text::EmojiTable& table) {
    std::map<std::string, std::string> out;
    for (const auto& [code, url] : table)
        out.emplace(EmojiParser::hex(code), url);
    return out;
}

// The functions that need parser state work on the one instance from EmojiParser::inst(), so emoji
// added through AddEmojiStr are shared by every field that Use has given this parser. Use stores a
// pointer to that instance in the field, which is why the parser has to outlive the fields.
void bindEmoji(engine::lua::ClassRegistry& classes) {
    classes.define<EmojiStatics>("EmojiParser")
        .doc("Emoji codes \"[:1f600]\" in chat text as pictures of the package \"emoji\".")
        .staticFunction("Parse", [](const std::string& t) { return EmojiParser::inst().parse(t); })
        .doc("The rich markup of the text, emoji codes as picture tags.", {"text"})
        .staticFunction("AddEmojiStr",
                        [](double start, double end) {
                            // Script numbers arrive as doubles, and converting one outside the
                            // range of uint32_t is undefined in C++, so both ends are clamped
                            // first. A start of -5 becomes 0, an end of 5000000000 becomes
                            // 4294967295, and a fraction is cut off, 10.7 to 10.
                            return byHex(EmojiParser::inst().AddEmojiStr(
                                static_cast<uint32_t>(std::clamp(start, 0.0, 4294967295.0)),
                                static_cast<uint32_t>(std::clamp(end, 0.0, 4294967295.0))));
                        })
        .doc(
            "Adds the package's emoji in the range; the table (hexadecimal code point to URL) "
            "for SetEmoji of rich text and input fields.",
            {"startNum", "endNum"})
        .staticFunction("EmojiStrToUtf32", &EmojiParser::EmojiStrToUtf32)
        .doc("The character the hexadecimal code point names; empty when none.", {"name"})
        .staticFunction("EncodeToEmojUbb", &EmojiParser::EncodeToEmojUbb)
        .doc("The input's text with the emoji of its table written as codes.", {"input"})
        .staticFunction(
            "Use", [](engine::gui::RichTextField& field) { field.setParser(&EmojiParser::inst()); })
        .doc("Makes the rich text field read its text with the emoji codes as pictures.", {"field"})
        .staticFunction("HasTag",
                        [](const std::string& hexCode) {
                            // Handlers are looked up with a leading colon, as in the written form
                            // "[:1f600]". The script passes only the digits: "1f600" is looked up
                            // as ":1f600".
                            return EmojiParser::inst().hasHandler(":" + hexCode);
                        })
        .doc("True when the code shows as a picture.", {"hex"});
}

}  // namespace

// Fills the script state's class registry one group of classes at a time. Each helper defines its
// own classes and uses none of the others', but they name engine classes such as Group, Label and
// SwitchableComponent as bases.
void UiBindings::bind(engine::lua::State& state) {
    // Has to come before bindComponents, which reads the fields of FadeInAndFadeOut from the type
    // registry. Calling it again for a second script state does no harm, since it registers only
    // once.
    registerUiTypes();
    bindTweenUtils(state.classes());
    bindComponents(state.classes());
    bindExList(state.classes());
    bindSweepList(state.classes());
    bindExDrawImage(state.classes());
    bindEx3DHolder(state.classes());
    bindRenderImage(state.classes());
    bindEmoji(state.classes());
}

}  // namespace city
