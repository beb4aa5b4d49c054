#include "script/LuaBehaviour.h"

#include "core/config/AppConst.h"
#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "core/util/MemoryCollector.h"
#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"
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
    ScriptCall::CallMethod(sceneObject().name(), "Awake", &sceneObject());
}

void LuaBehaviour::start() {
    ScriptCall::CallMethod(sceneObject().name(), "Start");
}

void LuaBehaviour::OnClick(engine::SceneObject* go) {
    if (go) {
        ScriptCall::CallMethod(sceneObject().name(), "OnClick", go);
    } else {
        ScriptCall::CallMethod(sceneObject().name(), "OnClick");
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
    const std::string name = sceneObject().name();
    if (auto* resources = Services::get<ResourceManager>())
        resources->UnloadAssetBundle(bundleName(name), false);
    MemoryCollector::ClearMemory();
    engine::log::info("~{} was destroy!", name);
}

}  // namespace city
