/*
 * Forwards a scene object's life cycle and its button clicks to the script module named after that
 * object. Awake and Start go through ScriptCall once the interpreter is up; until then a waiting
 * routine holds them back and wakeLate delivers them. Click functions live in buttons_ and the
 * toolkit buttons that trigger them in wired_, both keyed by object or element name, so two
 * targets with the same name share one entry. A click runs the handler set by wire, which looks
 * the function up again through Click or ClickUi. Destruction clears both maps before the panel's
 * bundle is unloaded.
 */
#include "script/LuaBehaviour.h"

#include <vector>

#include "core/config/AppConst.h"
#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "core/util/MemoryCollector.h"
#include "engine/gui/Button.h"
#include "engine/gui/Group.h"
#include "engine/gui/WorldPanel.h"
#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"
#include "script/ScriptCall.h"
#include "script/ScriptsReady.h"

namespace city {

std::string LuaBehaviour::bundleName(const std::string& objectName) {
    std::string name = BundleUri::toLower(objectName);
    // Every occurrence goes, and the search restarts at the front after each erase: "ShopPanel"
    // becomes "shop", then gets ExtName appended.
    for (std::size_t at = name.find("panel"); at != std::string::npos; at = name.find("panel"))
        name.erase(at, 5);
    return name + AppConst::ExtName;
}

void LuaBehaviour::awake() {
    if (scriptsUp()) {
        ScriptCall::CallMethod(sceneObject().name(), "Awake", &sceneObject());
        return;
    }
    // A scene object of the first scene wakes before the interpreter is up.
    awaitingScripts_ = true;
    awaitScripts();
}

bool LuaBehaviour::scriptsUp() {
    // Both the manager and its interpreter must exist, since the manager can be registered before
    // its state is created.
    auto* host = Services::get<LuaManager>();
    return host && host->lua();
}

void LuaBehaviour::awaitScripts() {
    waiting_ = startRoutine(ScriptsReady::then([this] { wakeLate(); }));
}

// The flag is cleared first, so a start() that comes later calls Start itself. If start() has
// already run, it left only startPassed_ behind, and Start is made up for here, after Awake.
// Either way the module gets Awake before Start, and Start once.
void LuaBehaviour::wakeLate() {
    awaitingScripts_ = false;
    ScriptCall::CallMethod(sceneObject().name(), "Awake", &sceneObject());
    if (startPassed_) ScriptCall::CallMethod(sceneObject().name(), "Start");
}

void LuaBehaviour::onEnable() {
    // Deactivation ends the wait; it starts again on reactivation.
    if (awaitingScripts_ && !waiting_.running()) awaitScripts();
}

void LuaBehaviour::start() {
    startPassed_ = true;
    // While the wait lasts, Start is left to wakeLate; calling it now would put it ahead of Awake.
    if (!awaitingScripts_) ScriptCall::CallMethod(sceneObject().name(), "Start");
}

void LuaBehaviour::OnClick(engine::SceneObject* go) {
    if (go) {
        ScriptCall::CallMethod(sceneObject().name(), "OnClick", go);
    } else {
        // Without an object the module's function is called with no argument at all.
        ScriptCall::CallMethod(sceneObject().name(), "OnClick");
    }
}

engine::gui::Button* LuaBehaviour::buttonIn(engine::gui::Element& element) {
    // Breadth first: the button nearest the top of the tree.
    std::vector<engine::gui::Element*> queue{&element};
    // The queue grows while it is walked, so it is indexed: push_back may reallocate and would
    // invalidate iterators. The element itself is tested first, and a null child simply fails both
    // casts.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (auto* button = dynamic_cast<engine::gui::Button*>(queue[i])) return button;
        if (auto* group = dynamic_cast<engine::gui::Group*>(queue[i]))
            for (int c = 0; c < group->childCount(); ++c)
                queue.push_back(group->childAt(c));
    }
    return nullptr;
}

engine::gui::Button* LuaBehaviour::buttonOf(engine::SceneObject& go) {
    auto* panel = go.getComponent<engine::gui::WorldPanel>();
    if (!panel || !panel->content()) return nullptr;
    return buttonIn(*panel->content());
}

void LuaBehaviour::wire(const std::string& name, engine::gui::Button* button,
                        std::function<void()> onClick) {
    // Runs even when button is null, so registering a name again drops the handler of the button
    // it was wired to before.
    unwire(name);
    if (!button) return;
    button->setOnClick(std::move(onClick));
    wired_[name] = engine::Ref<engine::gui::Button>(button);
}

void LuaBehaviour::unwire(const std::string& name) {
    auto found = wired_.find(name);
    if (found == wired_.end()) return;
    // The handle may be empty by now if the button was destroyed; the entry is erased all the
    // same.
    if (found->second) found->second->setOnClick(nullptr);
    wired_.erase(found);
}

void LuaBehaviour::AddClick(engine::SceneObject* go, engine::lua::LuaFunction func) {
    if (!go || !func.valid()) return;
    // Recorded even when the object shows no button; Click can then still be called directly. The
    // handler below does not capture the function but finds it by name at click time, so a later
    // AddClick under that name takes effect.
    buttons_[go->name()] = std::move(func);
    // Handles: the panel or the object may go before the button does.
    wire(go->name(), buttonOf(*go),
         [self = engine::Ref<LuaBehaviour>(*this), target = engine::Ref<engine::SceneObject>(*go)] {
             if (self && target) self->Click(*target);
         });
}

void LuaBehaviour::AddUiClick(engine::gui::Element* element, engine::lua::LuaFunction func) {
    if (!element || !func.valid()) return;
    buttons_[element->name()] = std::move(func);
    wire(element->name(), buttonIn(*element),
         [self = engine::Ref<LuaBehaviour>(*this),
          target = engine::Ref<engine::gui::Element>(*element)] {
             if (self && target) self->ClickUi(*target);
         });
}

bool LuaBehaviour::HandleClick(engine::SceneObject* go, bool passObject) {
    engine::gui::Button* button = go ? buttonOf(*go) : nullptr;
    if (!button) return false;
    // This handler goes straight to the module's OnClick and makes no entry in buttons_ or wired_.
    // If the object is gone by the time of the click, OnClick is called without it even when
    // passObject is set.
    button->setOnClick([self = engine::Ref<LuaBehaviour>(*this),
                        target = engine::Ref<engine::SceneObject>(*go), passObject] {
        if (!self) return;
        if (passObject && target)
            self->OnClick(target.get());
        else
            self->OnClick();
    });
    return true;
}

void LuaBehaviour::RemoveClick(engine::SceneObject* go) {
    if (!go) return;
    // The button is detached before its function is released, so no click can reach a released
    // function.
    unwire(go->name());
    auto found = buttons_.find(go->name());
    if (found == buttons_.end()) return;
    found->second.release();
    buttons_.erase(found);
}

void LuaBehaviour::RemoveUiClick(engine::gui::Element* element) {
    if (!element) return;
    unwire(element->name());
    auto found = buttons_.find(element->name());
    if (found == buttons_.end()) return;
    found->second.release();
    buttons_.erase(found);
}

void LuaBehaviour::ClearClick() {
    for (auto& [name, button] : wired_)
        if (button) button->setOnClick(nullptr);
    wired_.clear();
    for (auto& [name, func] : buttons_)
        func.release();
    buttons_.clear();
}

bool LuaBehaviour::Click(engine::SceneObject& go) {
    auto found = buttons_.find(go.name());
    // The validity test covers a recorded function that no longer refers to anything callable; the
    // caller gets false, as for an unknown name.
    if (found == buttons_.end() || !found->second.valid()) return false;
    found->second.call(&go);
    return true;
}

bool LuaBehaviour::ClickUi(engine::gui::Element& element) {
    auto found = buttons_.find(element.name());
    if (found == buttons_.end() || !found->second.valid()) return false;
    found->second.call(engine::Ref<engine::gui::Element>(element));
    return true;
}

void LuaBehaviour::onDestroy() {
    ClearClick();
    // A copy, used for both the bundle name and the log line below.
    const std::string name = sceneObject().name();
    if (auto* resources = Services::get<ResourceManager>())
        resources->UnloadAssetBundle(bundleName(name), false);
    MemoryCollector::ClearMemory();
    engine::log::info("~{} was destroy!", name);
}

}  // namespace city
