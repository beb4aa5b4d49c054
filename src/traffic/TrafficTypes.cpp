/*
 * Fills the process-wide type registry with the traffic components, giving each its name, the name
 * of its base type and the fields that can be reached by name. The work is split into the map's
 * walkers, cars and effects on one side and the motion components on the other, and one guarded
 * entry point runs both halves on the same registry. The script bindings take their fields from
 * here, so this has to run before them and the names in both places must agree.
 */
#include "traffic/TrafficTypes.h"

#include <stdexcept>

#include "engine/scene/TypeRegistry.h"
#include "traffic/ActionGroup.h"
#include "traffic/ActionItem.h"
#include "traffic/Anim.h"
#include "traffic/CarLight.h"
#include "traffic/CommonAnimatorCtrl.h"
#include "traffic/CopterMgr.h"
#include "traffic/DisasterRescueEffectController.h"
#include "traffic/NpcController.h"
#include "traffic/NpcManager.h"

namespace city {
namespace {

// A reference passes the type name of what it points to as a third argument, and for a list that
// is the type of its elements; plain values such as showCarLight go without it.
void registerNpcTypes(engine::TypeRegistry& types) {
    types.add<NpcManager>("NpcManager", "SwitchableComponent")
        .field("NpcObj", &NpcManager::NpcObj, "ObjectTemplate")
        .field("NPC", &NpcManager::NPC, "SceneObject")
        .field("showCarLight", &NpcManager::showCarLight)
        // The map switches the lights for day and night by this name.
        .method("SetCarLight",
                [](NpcManager& m, const engine::Value& v) { m.SetCarLight(v.toInt()); });
    // Index goes through accessors instead of a member pointer, so that a write by name can be
    // refused.
    types.add<NpcController>("NpcController", "SwitchableComponent")
        .field("MovePointList", &NpcController::MovePointList)
        .field("MoveEnd", &NpcController::MoveEnd)
        .field("CurrPoint", &NpcController::CurrPoint)
        .field("NextPoint", &NpcController::NextPoint)
        .property(
            "Index", engine::ValueType::Int, [](const NpcController& c) { return c.Index; },
            [](NpcController& c, const engine::Value& v) {
                // Legs are read at Index and Index + 1: a negative one has none.
                if (v.toInt() < 0) throw std::invalid_argument("Index must not be negative");
                // Reached only with zero or more: writing -1 throws above and leaves the old Index
                // in place, while 0 is stored and selects the leg from point 0 to point 1.
                c.Index = v.toInt();
            })
        .field("Speed", &NpcController::Speed)
        .field("CurrDirection", &NpcController::CurrDirection)
        .field("CountTime", &NpcController::CountTime)
        .field("CountMinute", &NpcController::CountMinute)
        .field("CD", &NpcController::CD);
    types.add<CarLight>("CarLight", "SwitchableComponent")
        .field("carLightObj", &CarLight::carLightObj, "SceneObject")
        .field("showLight", &CarLight::showLight);
    types
        .add<DisasterRescueEffectController>("DisasterRescueEffectController",
                                             "SwitchableComponent")
        .field("curShowObjs", &DisasterRescueEffectController::curShowObjs, "SceneObject");
    types.add<CopterMgr>("CopterMgr", "SwitchableComponent")
        .field("PD", &CopterMgr::PD, "TimelineHolder");
}

void registerMotionTypes(engine::TypeRegistry& types) {
    types.add<ActionItem>("ActionItem", "SwitchableComponent")
        .field("actionIndex", &ActionItem::actionIndex)
        .field("reversActionIndex", &ActionItem::reversActionIndex)
        .field("speed", &ActionItem::speed)
        .field("easeType", &ActionItem::easeType);
    // The state of a running walk (_indexItem, _isReversing, curStep) is registered beside its
    // settings, so both can be reached by name.
    types.add<ActionGroup>("ActionGroup", "SwitchableComponent")
        .field("_actionGroup", &ActionGroup::_actionGroup, "ActionItem")
        .field("_autoPlay", &ActionGroup::_autoPlay)
        .field("_reverse", &ActionGroup::_reverse)
        .field("_indexItem", &ActionGroup::_indexItem)
        .field("_animator", &ActionGroup::_animator, "Animator")
        .field("_isReversing", &ActionGroup::_isReversing)
        .field("curStep", &ActionGroup::curStep);
    types.add<Anim>("Anim", "SwitchableComponent")
        .field("animSpeed", &Anim::animSpeed)
        .field("animTimeInterval", &Anim::animTimeInterval)
        .field("animRenderer", &Anim::animRenderer, "SpriteDrawable")
        .field("SpriteArray", &Anim::SpriteArray, "Sprite")
        .field("frameIndex", &Anim::frameIndex)
        .field("animLength", &Anim::animLength)
        .field("animTimer", &Anim::animTimer);
    types.add<CommonAnimatorCtrl>("CommonAnimatorCtrl", "SwitchableComponent")
        .field("animator", &CommonAnimatorCtrl::animator, "Animator");
}

}  // namespace

void registerTrafficTypes() {
    static bool registered = false;
    // TrafficBindings::bind calls in here each time it runs, so calls after the first must add
    // nothing.
    if (registered) return;
    // Set before the work starts, so a call made during registration would return as well.
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    registerNpcTypes(types);
    registerMotionTypes(types);
}

}  // namespace city
