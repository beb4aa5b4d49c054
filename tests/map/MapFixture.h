#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/gesture/GestureHub.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneDocument.h"
#include "engine/tween/TweenRunner.h"
#include "map/CameraForMap.h"
#include "map/MapMgr.h"
#include "script/LuaTouchDispatcher.h"
#include "script/ScriptFixture.h"
#include "support/EventScript.h"

namespace city::test {

// Writes every event as "Name:arg:arg", positions as "(x,y,z)"; the camera's
// size as the field is announced.
inline std::string mapEventsScript() {
    return EventScript{.log = "mapEvents",
                       .handlers = R"("OnTouch", "OnMoveEnd", "OnMoveBegin", "OnScaleChanged",
                           "OnMove", "OnTouchBegin", "OnTouchEnd")",
                       .vectorFormat = "(%g,%g,%g)",
                       .more = R"(
    function M:OnSetMapFinished(index, kind)
        note("OnSetMapFinished", index, kind, string.format("%g", Camera.main.orthographicSize))
    end)"}
        .source();
}

// The real interpreter and resource manager, with the gesture hub, tweens
// and physics ticked by the runtime; "/mapMgr" carries the dispatcher
// (bound to the script above) and the map manager; the city rig's camera
// carries the map camera and its trigger box, on a 1920 x 1080 screen.
class MapFixture : public ScriptFixture {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    MapFixture() {
        runtime_.display().setSize(1920, 1080);
        CameraForMap::isMove = true;
    }
    // Builds the bundles (JSON of bundles.json's "bundles") and loads their
    // manifest when given, then starts the script host.
    void start(const std::string& bundles = {}) {
        startWithModule("MapEvents", mapEventsScript(), bundles);
    }
    ~MapFixture() override {
        runtime_.scene().clear();
        CameraForMap::isMove = true;
    }

    // "/mapMgr" with its dispatcher and map manager; the rigs are set by the caller.
    MapMgr& makeMapRoot(bool withDispatcher = true) {
        return *makeMapRootWith(withDispatcher ? "MapEvents" : "", R"({"type": "MapMgr"})")
                    .getComponent<MapMgr>();
    }

    // A rig root holding a camera object at z -10 tagged as the main camera.
    engine::SceneObject& makeRig(const std::string& name, bool active) {
        auto& rig = engine::SceneObject::create(name);
        auto& object = engine::SceneObject::create(name + "Camera", &rig.placement());
        object.setTag(engine::Camera::kMainCameraTag);
        object.placement().setPosition({0.0f, 0.0f, -10.0f});
        auto& camera = object.addComponent<engine::Camera>();
        camera.setOrthographic(true);
        rig.setActive(active);
        return rig;
    }

    // The city rig: camera, kinematic body and trigger box, and the map camera.
    CameraForMap& makeCityRig(float size = 5.0f) {
        engine::SceneObject& rig = makeRig("City", true);
        engine::SceneObject& object = *rig.children().at(0);
        object.getComponent<engine::Camera>()->setOrthographicSize(size);
        object.addComponent<engine::RigidBody>().setKind(engine::BodyKind::Kinematic);
        object.addComponent<engine::BoxCollider>().setTrigger(true);
        cityRig_ = &rig;
        return object.addComponent<CameraForMap>();
    }

    engine::Camera& mainCamera() { return *engine::Camera::main(); }
    glm::vec3 cameraPosition() { return mainCamera().placement().position(); }

    // The events raised since the last call, oldest first.
    std::vector<std::string> events() { return takeEvents(state(), "mapEvents"); }

    void frames(int count, double seconds = kFrame) {
        for (int i = 0; i < count; ++i)
            settle(1, seconds);
    }

    engine::gesture::GestureHub hub_{runtime_};
    engine::tween::TweenRunner tweens_{runtime_};
    engine::Physics physics_{runtime_};
    engine::SceneObject* cityRig_ = nullptr;
};

}  // namespace city::test
