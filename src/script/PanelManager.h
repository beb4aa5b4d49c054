#pragma once

#include <functional>
#include <string>

#include "core/startup/Manager.h"
#include "engine/scene/SceneObject.h"

namespace city {

// Creates and closes the UI panels scripts ask for, under the object tagged
// "GuiCamera".
class PanelManager : public Manager {
public:
    static constexpr const char* kParentTag = "GuiCamera";

    // Loads name + "Panel" from the bundle of the lower-cased name and places
    // it under the parent with a LuaBehaviour; nothing when it exists already.
    void CreatePanel(const std::string& name, std::function<void(engine::SceneObject*)> func);
    void ClosePanel(const std::string& name);

    // Null when no object has the tag.
    engine::Placement* parent();
    unsigned frameHooks() const override { return 0; }

private:
    engine::SceneObject* existing(const std::string& assetName);

    engine::Ref<engine::Placement> parent_;
};

}  // namespace city
