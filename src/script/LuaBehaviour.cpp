#include "script/LuaBehaviour.h"

#include "core/AppConst.h"
#include "core/AppFacade.h"
#include "core/ManagerName.h"
#include "core/Util.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Log.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"
#include "script/ScriptCall.h"

namespace city {

std::string LuaBehaviour::bundleName(const std::string& objectName) {
    std::string name = BundleUri::toLower(objectName);
    for (std::size_t at = name.find("panel"); at != std::string::npos; at = name.find("panel"))
        name.erase(at, 5);
    return name + AppConst::ExtName;
}

void LuaBehaviour::awake() {
    ScriptCall::CallMethod(gameObject().name(), "Awake", &gameObject());
}

void LuaBehaviour::start() {
    ScriptCall::CallMethod(gameObject().name(), "Start");
}

void LuaBehaviour::OnClick(engine::SceneObject* go) {
    if (go) {
        ScriptCall::CallMethod(gameObject().name(), "OnClick", go);
    } else {
        ScriptCall::CallMethod(gameObject().name(), "OnClick");
    }
}

void LuaBehaviour::AddClick(engine::SceneObject* go, engine::lua::LuaFunction func) {
    if (!go || !func.valid()) return;
    buttons_[go->name()] = std::move(func);
}

void LuaBehaviour::RemoveClick(engine::SceneObject* go) {
    if (!go) return;
    auto found = buttons_.find(go->name());
    if (found == buttons_.end()) return;
    found->second.release();
    buttons_.erase(found);
}

void LuaBehaviour::ClearClick() {
    for (auto& [name, func] : buttons_)
        func.release();
    buttons_.clear();
}

bool LuaBehaviour::Click(engine::SceneObject& go) {
    auto found = buttons_.find(go.name());
    if (found == buttons_.end() || !found->second.valid()) return false;
    found->second.call(&go);
    return true;
}

void LuaBehaviour::onDestroy() {
    ClearClick();
    const std::string name = gameObject().name();
    if (auto* resources = AppFacade::instance().getManager<ResourceManager>(ManagerName::Resource))
        resources->UnloadAssetBundle(bundleName(name), false);
    Util::ClearMemory();
    engine::log::info("~{} was destroy!", name);
}

}  // namespace city
