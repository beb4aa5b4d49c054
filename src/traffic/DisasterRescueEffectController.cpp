/*
 * Fills a map section with rescue vehicles, one load per marker. Starting a scene ends the one
 * still showing, gathers the section's active descendants as markers and asks TrafficAssets for
 * the vehicle that fits each marker's direction. Each answer comes back through a callback to
 * place(), which hangs an instance below its marker and adds it to curShowObjs. That list is what
 * EffectEnd() destroys and empties.
 */
#include "traffic/DisasterRescueEffectController.h"

#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/Placement.h"
#include "traffic/TrafficAssets.h"

namespace city {
namespace {

// Parents come before their children. An inactive child is skipped with everything below it, and
// the starting object itself is not passed to f.
template <class F>
void forActiveDescendants(engine::SceneObject& object, F&& f) {
    for (const auto& child : object.children()) {
        if (!child->isActiveInScene()) continue;
        f(*child);
        forActiveDescendants(*child, f);
    }
}

template <class F>
void forDescendants(engine::SceneObject& object, F&& f) {
    for (const auto& child : object.children()) {
        f(*child);
        forDescendants(*child, f);
    }
}

}  // namespace

const char* DisasterRescueEffectController::markerDirection(const std::string& markerName) {
    for (const char* code : {"LU", "LD", "RU"})
        if (markerName.find(code) != std::string::npos) return code;
    return "RD";
}

void DisasterRescueEffectController::EffectStart(int manageType, int sectionId, bool showLight) {
    // This comes before the section is looked up, so asking for an unknown section still takes the
    // old vehicles away.
    if (!curShowObjs.empty()) EffectEnd();
    engine::Placement* section = placement().find("s_" + std::to_string(sectionId));
    // A match deeper in the hierarchy does not count: the section has to be a direct child of this
    // placement.
    if (!section || section->parent() != &placement()) return;
    std::vector<engine::Ref<engine::SceneObject>> markers;
    // The markers are gathered before the first load, so a vehicle placed during the loop below is
    // not taken for a marker itself.
    forActiveDescendants(section->sceneObject(),
                         [&markers](engine::SceneObject& marker) { markers.emplace_back(marker); });
    engine::Ref<DisasterRescueEffectController> self(this);
    for (const auto& marker : markers) {
        // With manageType 2, a marker named "p_LU_1" asks for "Model/Npc/npc@Dis_2_LU".
        const std::string address = "Model/Npc/npc@Dis_" + std::to_string(manageType) + "_" +
                                    markerDirection(marker->name());
        TrafficAssets::loadShared(address, "Rescue vehicle", "its markers stay empty",
                                  [self, marker, showLight](const engine::ObjectTemplate& vehicle) {
                                      if (self && marker) self->place(*marker, vehicle, showLight);
                                  });
    }
}

void DisasterRescueEffectController::place(engine::SceneObject& marker,
                                           const engine::ObjectTemplate& vehicle, bool showLight) {
    engine::SceneObject* instance = vehicle.instantiate(&marker.placement());
    if (!instance) return;
    instance->placement().setLocalPosition(glm::vec3(0.0f));
    TrafficAssets::setRenderQueue(*instance, kVehicleQueue);
    // Tagged lights get the higher queue, 3060 against the vehicle root's 3050; descendants
    // without the tag keep the queue they came with.
    forDescendants(*instance, [showLight](engine::SceneObject& object) {
        if (!object.hasTag("CarLight")) return;
        object.setActive(showLight);
        TrafficAssets::setRenderQueue(object, kLightQueue);
    });
    curShowObjs.emplace_back(*instance);
}

void DisasterRescueEffectController::EffectEnd() {
    // An entry may have gone with its marker in the meantime, so each reference is tested before
    // it is destroyed.
    for (const auto& vehicle : curShowObjs)
        if (vehicle) engine::destroy(*vehicle);
    curShowObjs.clear();
}

}  // namespace city
