#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/gui/Group.h"
#include "engine/gui/WorldPanel.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// An NPC marker on the sea: its id, a closed and an open look, a name label
// on the world panel below it and a box that takes its taps.
class SeaNpcObj : public engine::SwitchableComponent {
public:
    static constexpr const char* kTitleChild = "title";

    engine::Ref<engine::SceneObject> notOpenState;
    engine::Ref<engine::SceneObject> hasOpenState;
    std::string npcId;
    engine::Ref<engine::BoxCollider> npcCollider;
    glm::vec2 checkPoint{0.0f};
    bool _hasOpne = false;
    engine::Ref<engine::gui::Group> _mainView;
    engine::Ref<engine::gui::WorldPanel> _panel;

    void SetNpcId(const std::string& id) { npcId = id; }
    const std::string& GetNpcId() const { return npcId; }
    void setNpcOpen(bool value);
    bool hasOpne() const { return _hasOpne; }
    // Whether the world point lies in the marker's box; false without one.
    bool CheckPos(float x, float y);
    // The root of the label's panel, found on first use; null without a panel.
    engine::gui::Group* getComponent();
    // Shown by the label's "title" child when that is a text field.
    void SetNpcName(const std::string& name);

    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
