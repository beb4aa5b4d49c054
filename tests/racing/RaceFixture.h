#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneDocument.h"
#include "map/MapMgr.h"
#include "racing/CameraForRacing.h"
#include "racing/CarMgr.h"
#include "racing/TrackMgr.h"
#include "script/LuaTouchDispatcher.h"
#include "script/ScriptFixture.h"

namespace city::test {

// Records every racing event as "<type> <car> <param1> <param2>"; a handler
// in `handlers[type]` runs inside the event, `convert` answers speeds.
constexpr const char* kRaceEvents = R"lua(
    local M = {}
    M.__index = M
    records, handlers, mapFinished = {}, {}, {}
    function M.New(module) return setmetatable({}, module) end
    local function show(v)
        if type(v) == 'number' then return string.format('%g', v) end
        if v == nil then return 'nil' end
        local ok, points = pcall(function() return v.pointCount end)
        if ok and points then return 'contact:' .. v.sceneObject.name .. ':' .. points end
        return v.name
    end
    function M:DispaterRacingEvent(t, car, p1, p2)
        records[#records + 1] = {t = t, text = t .. ' ' .. car.name .. ' ' .. show(p1) .. ' ' .. show(p2)}
        if handlers[t] then handlers[t](car, p1, p2) end
    end
    function M:ConvertRacingSpeed(v) if convert then return convert(v) end end
    function M:OnSetMapFinished(index, kind) mapFinished[#mapFinished + 1] = index .. ',' .. kind end
    function only(...)
        local wanted, out = {}, {}
        for _, t in ipairs({...}) do wanted[t] = true end
        for _, r in ipairs(records) do if wanted[r.t] then out[#out + 1] = r.text end end
        return table.concat(out, ';')
    end
    return M)lua";

// A race on a real physics world: the map root with its dispatcher and
// racing rig, a race root holding the track and the two car containers.
class RaceFixture : public ScriptFixture {
protected:
    RaceFixture() { startWithModule("RaceEvents", kRaceEvents); }

    // The map root as the game's scene has it: the touch dispatcher bound to
    // `scriptName` and the map manager, whose racing rig (a camera with the
    // racing camera component) is off until a race is shown.
    void makeMapRoot(const std::string& scriptName = "RaceEvents") {
        mapRoot_ = &makeMapRootWith(scriptName, R"({"type": "MapMgr"})");
        mapMgr_ = mapRoot_->getComponent<MapMgr>();
        ASSERT_NE(mapMgr_, nullptr);
        auto& rig = engine::SceneObject::create("RacingRig");
        rig.addComponent<engine::Camera>();
        rig.addComponent<CameraForRacing>();
        rig.setActive(false);
        mapMgr_->racingCamera = engine::Ref<engine::SceneObject>(rig);
        rig_ = &rig;
    }

    // Race root "Race" with "Track", "Player" and "Npc"; `holders` segment holders.
    TrackMgr& makeRace(int holders = 0) {
        race_ = &engine::SceneObject::create("Race");
        auto& trackObject = engine::SceneObject::create("Track", &race_->placement());
        for (int i = 0; i < holders; ++i)
            engine::SceneObject::create("Holder" + std::to_string(i), &trackObject.placement());
        engine::SceneObject::create(TrackMgr::kPlayerContainer, &race_->placement());
        engine::SceneObject::create(TrackMgr::kNpcContainer, &race_->placement());
        track_ = &trackObject.addComponent<TrackMgr>();
        for (int i = 0; i < holders; ++i)
            track_->tracks.emplace_back(&trackObject.placement().child(i).sceneObject());
        return *track_;
    }

    struct CarSpec {
        std::string name;
        int type = CarMgr::kTraffic;
        glm::vec3 pos{0.0f};
        glm::vec2 size{1.0f, 2.0f};
        float maxSpeed = 0.0f;
        float harm = 0.0f;
        float mass = 100.0f;
        float hp = 100.0f;
        bool trigger = false;
        float accelerationTime = 0.01f;
        int direction = 0;
        float approachSpeed = 0.0f;
        int approachDis = 0;
    };

    CarMgr& car(const CarSpec& spec) {
        const bool driver = spec.type == CarMgr::kPlayer || spec.type == CarMgr::kRival;
        engine::Placement* container =
            race_->placement().find(driver ? TrackMgr::kPlayerContainer : TrackMgr::kNpcContainer);
        auto& object = engine::SceneObject::create(spec.name, container);
        auto& body = object.addComponent<engine::RigidBody>();
        body.setLockRotation(true);
        auto& box = object.addComponent<engine::BoxCollider>();
        box.setSize(spec.size);
        box.setTrigger(spec.trigger);
        auto& carMgr = object.addComponent<CarMgr>();
        if (spec.type == CarMgr::kPlayer) track_->player = engine::Ref<CarMgr>(carMgr);
        if (spec.type == CarMgr::kRival) track_->otherPlayer = engine::Ref<CarMgr>(carMgr);
        carMgr.ConfigCar(0, spec.type, spec.pos, spec.maxSpeed, spec.accelerationTime, spec.hp,
                         spec.mass, spec.harm, spec.direction, spec.approachSpeed,
                         spec.approachDis);
        return carMgr;
    }

    // A static road wall tagged "Track" centred at x.
    engine::SceneObject& wall(float x, float width = 0.2f) {
        auto& object = engine::SceneObject::create("Wall", &track_->placement());
        object.setTag("Track");
        object.placement().setLocalPosition({x, 5.0f, 0.0f});
        object.addComponent<engine::BoxCollider>().setSize({width, 40.0f});
        return object;
    }

    // One frame of exactly one fixed step.
    void stepFixed(int steps = 1) { runtime_.stepFrames(steps, 0.02); }

    std::string text(const std::string& chunk) { return state().doString(chunk).at(0).asString(); }
    std::string events(const std::string& types) { return text("return only(" + types + ")"); }

    engine::Physics physics_{runtime_};
    engine::SceneObject* mapRoot_ = nullptr;
    MapMgr* mapMgr_ = nullptr;
    engine::SceneObject* rig_ = nullptr;
    engine::SceneObject* race_ = nullptr;
    TrackMgr* track_ = nullptr;
};

}  // namespace city::test
