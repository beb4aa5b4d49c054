#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Creates the map's NPCs from script-given routes, loads their four
// directional looks from bundles and switches their car lights.
class NpcManager : public engine::SwitchableComponent {
public:
    static constexpr const char* kLookBundle = "Model/Npc/npc@";
    static constexpr int kLookQueue = 3050;
    static constexpr int kLightQueue = 3060;

    engine::Ref<engine::ObjectTemplate> NpcObj;
    engine::Ref<engine::SceneObject> NPC;
    std::optional<std::vector<engine::Ref<engine::SceneObject>>> carLights;
    int showCarLight = 0;

    // Throws std::invalid_argument for a route that is "null", empty or not
    // an array of points, and std::runtime_error without an NpcObj.
    void CreateNpc(const std::string& npcName, const std::string& posTableJson, int len,
                   float speed, int cd);
    void SetModel(const std::string& url, engine::SceneObject& npc, const std::string& name,
                  bool autoBundle);
    void SetCarLight(int value);
    engine::SceneObject* GetNpcObj() const { return NPC.get(); }
    // Look addresses asked for whose answer has not come yet.
    size_t lookLoadsInFlight() const;
    // The route text as points; none for "null".
    static std::optional<std::vector<glm::vec3>> ParseJson(const std::string& json);

    unsigned frameHooks() const override { return 0; }

private:
    using LookCallback = std::function<void(const engine::ObjectTemplate&)>;
    // One look template, loaded once for every NPC that wears it. One that
    // failed is not asked for again: its NPCs go without it.
    struct LookLoad {
        engine::Ref<const engine::ObjectTemplate> look;
        std::vector<LookCallback> waiting;
        bool failed = false;
    };

    void withLook(const std::string& url, LookCallback onLoaded);
    void lookLoaded(const std::string& url, const engine::ObjectTemplate& look);
    void lookFailed(const std::string& url, const std::string& reason);
    void addLook(engine::SceneObject& npc, const engine::ObjectTemplate& look,
                 const std::string& name);

    std::map<std::string, LookLoad> looks_;
};

}  // namespace city
