#pragma once

#include <string>
#include <vector>

#include "engine/gesture/GestureHub.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneDocument.h"
#include "engine/tween/TweenRunner.h"
#include "script/LuaTouchDispatcher.h"
#include "script/ScriptFixture.h"
#include "sea/CameraForSea.h"
#include "sea/FogOfWar.h"
#include "sea/SeaMapObj.h"
#include "sea/SeaNpcObj.h"
#include "sea/ShipDir.h"
#include "support/EventScript.h"

namespace city::test {

// Writes every sea event as "Name:arg:arg".
inline std::string seaEventsScript() {
    return EventScript{.log = "seaEvents",
                       .handlers = R"("OnSeaNpc", "StopNpc", "OnSetMapFinished", "OnTouch")"}
        .source();
}

// The real interpreter with the gesture hub, tweens and physics ticked by the
// runtime on a 1920 x 1080 screen; "/mapMgr" carries the dispatcher bound to
// the script above. makeSea() builds a sea map with a ship of eight looks and
// a marker container, and a rig whose main camera (orthographic, half-height
// 5, at z -10) carries the sea camera and the fog.
class SeaFixture : public ScriptFixture {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    SeaFixture() { runtime_.display().setSize(1920, 1080); }
    ~SeaFixture() override { runtime_.scene().clear(); }

    // Builds the bundles when given, then starts the script host.
    void start(const std::string& bundles = {}) {
        startWithModule("SeaEvents", seaEventsScript(), bundles);
    }

    engine::SceneObject& makeMapRoot(const std::string& extraComponents = {}) {
        return makeMapRootWith("SeaEvents", extraComponents);
    }

    // A sea map of the given half sizes with "Ship" (ShipDir, eight looks
    // "Dir0".."Dir7") and "Npc" below it.
    SeaMapObj& makeSea(int halfWidth, int halfHeight, engine::SceneObject* parent = nullptr) {
        std::string looks;
        std::string refs;
        for (int i = 0; i < 8; ++i) {
            const std::string name = "Dir" + std::to_string(i);
            looks +=
                (i ? "," : "") + std::string(R"({"name": ")") + name + R"(", "active": false})";
            refs += (i ? "," : "") + std::string(R"({"ref": "Sea/Ship/)") + name + R"("})";
        }
        auto roots = engine::SceneDocument::parse(R"({"objects": [{"name": "Sea",
            "components": [{"type": "SeaMapObj", "fields": {"mapWidth": )" +
                                                  std::to_string(halfWidth) + R"(, "mapHeight": )" +
                                                  std::to_string(halfHeight) + R"(,
                "player": {"ref": "Sea/Ship"}, "npc": {"ref": "Sea/Npc"}}}],
            "children": [{"name": "Ship", "components": [{"type": "ShipDir",
                "fields": {"shipEffect": [)" + refs +
                                                  R"(]}}], "children": [)" + looks +
                                                  R"(]}, {"name": "Npc"}]}]})")
                         .instantiate();
        engine::SceneObject& sea = *roots.at(0);
        if (parent) sea.setParent(parent, false);
        return *sea.getComponent<SeaMapObj>();
    }

    // The rig "SeaRig" and its camera "SeaCamera" with the sea camera and the fog.
    CameraForSea& makeRig(SeaMapObj* sea, bool active = true) {
        auto& rig = engine::SceneObject::create("SeaRig");
        auto& object = engine::SceneObject::create("SeaCamera", &rig.placement());
        object.setTag(engine::Camera::kMainCameraTag);
        object.placement().setPosition({0.0f, 0.0f, -10.0f});
        camera_ = &object.addComponent<engine::Camera>();
        camera_->setOrthographic(true);
        camera_->setOrthographicSize(5.0f);
        fog_ = &object.addComponent<FogOfWar>();
        auto& controller = object.addComponent<CameraForSea>();
        controller.seaMapObj = engine::Ref<SeaMapObj>(sea);
        rig.setActive(active);
        return controller;
    }

    // A marker under the sea map's container: a one-unit box and a SeaNpcObj.
    SeaNpcObj& addMarker(SeaMapObj& sea, glm::vec2 at, const std::string& id, bool open) {
        auto& marker = engine::SceneObject::create("Marker_" + id, &sea.npc->placement());
        marker.placement().setLocalPosition(glm::vec3(at, 0.0f));
        marker.addComponent<engine::BoxCollider>().setSize({1.0f, 1.0f});
        auto& npc = marker.addComponent<SeaNpcObj>();
        npc.SetNpcId(id);
        npc.setNpcOpen(open);
        return npc;
    }

    // A finger down and up again over a world point, seen by the sea camera.
    void tapWorld(glm::vec2 world) {
        const glm::vec2 screen(camera_->worldToScreen(glm::vec3(world, 0.0f)));
        runtime_.input().touchBegan(0, screen);
        frames(1);
        runtime_.input().touchEnded(0, screen);
        frames(1);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i)
            settle(1, kFrame);
    }

    // The events raised since the last call, oldest first.
    std::vector<std::string> events() { return takeEvents(state(), "seaEvents"); }

    static glm::vec3 positionOf(const engine::SceneObject& object) {
        return object.placement().position();
    }

    engine::gesture::GestureHub hub_{runtime_};
    engine::tween::TweenRunner tweens_{runtime_};
    engine::Physics physics_{runtime_};
    engine::Camera* camera_ = nullptr;
    FogOfWar* fog_ = nullptr;
};

}  // namespace city::test
