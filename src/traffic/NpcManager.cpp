/*
 * Creates NPCs and dresses them as their looks arrive. CreateNpc() checks its input, instantiates
 * NpcObj at the first route point, asks for four looks and starts the controller without waiting
 * for them. withLook() keeps one entry per address in looks_, where callbacks queue until
 * lookLoaded() runs them or lookFailed() drops them. addLook() hangs the look below the NPC under
 * its direction code, the name by which NpcController finds it, and collects its lights in
 * carLights for SetCarLight().
 */
#include "traffic/NpcManager.h"

#include <cmath>
#include <stdexcept>

#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "traffic/NpcController.h"
#include "traffic/NpcRoute.h"
#include "traffic/TrafficAssets.h"

namespace city {
namespace {

constexpr const char* kCarLightTag = "CarLight";

template <class F>
void forDescendants(engine::SceneObject& object, F&& f) {
    for (const auto& child : object.children()) {
        f(*child);
        forDescendants(*child, f);
    }
}

}  // namespace

std::optional<std::vector<glm::vec3>> NpcManager::ParseJson(const std::string& json) {
    return NpcRoute::parsePoints(json);
}

void NpcManager::CreateNpc(const std::string& npcName, const std::string& posTableJson, int,
                           float speed, int cd) {
    const auto route = ParseJson(posTableJson);
    // Every check comes before the instantiation, so a refused call leaves no half-made NPC in the
    // scene.
    if (!route || route->empty())
        throw std::invalid_argument("CreateNpc " + npcName + ": the route has no points");
    if (!std::isfinite(speed))
        throw std::invalid_argument("CreateNpc " + npcName + ": the speed is not a finite number");
    if (!NpcObj) throw std::runtime_error("CreateNpc " + npcName + ": NpcManager has no NpcObj");
    engine::SceneObject* npc =
        NpcObj->instantiate(route->front(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!npc) throw std::runtime_error("CreateNpc " + npcName + ": NpcObj is empty");
    npc->setParent(&sceneObject(), true);
    npc->setName(npcName);
    // For an NPC named "Bus" the first address is "Model/Npc/npc@Bus_LU" and the look's object
    // will be named "LU".
    for (const char* code : {"LU", "LD", "RU", "RD"})
        SetModel(kLookBundle + npcName + "_" + code, *npc, code, false);
    NPC = npc;
    // A route of one point passes the checks above but is ignored by NpcMoveStart(), so such an
    // NPC stays where it was created.
    if (auto* controller = npc->getComponent<NpcController>())
        controller->NpcMoveStart(*route, speed, cd);
}

void NpcManager::SetModel(const std::string& url, engine::SceneObject& npc, const std::string& name,
                          bool) {
    if (!carLights) carLights.emplace();
    // The answer may come after the manager or the NPC is gone, so the callback holds references
    // and tests both.
    engine::Ref<NpcManager> self(this);
    engine::Ref<engine::SceneObject> target(npc);
    withLook(url, [self, target, name](const engine::ObjectTemplate& look) {
        if (self && target) self->addLook(*target, look, name);
    });
}

// A crowd wears a handful of looks: each is asked for once, and every NPC
// waiting on it is dressed when it arrives.
void NpcManager::withLook(const std::string& url, LookCallback onLoaded) {
    // The first request for an address creates its entry here, with no look, no waiters and no
    // failure.
    LookLoad& load = looks_[url];
    if (load.failed) return;
    if (load.look) {
        onLoaded(*load.look);
        return;
    }
    // The callback is queued before the load starts, so an answer given at once still finds it.
    // More than one waiter means that a load is already under way.
    load.waiting.push_back(std::move(onLoaded));
    if (load.waiting.size() > 1) return;
    engine::Ref<NpcManager> self(this);
    TrafficAssets::loadTemplate(
        url,
        [self, url](const engine::ObjectTemplate& look) {
            if (self) self->lookLoaded(url, look);
        },
        [self, url](const std::string& reason) {
            if (self) self->lookFailed(url, reason);
        });
}

void NpcManager::lookLoaded(const std::string& url, const engine::ObjectTemplate& look) {
    auto found = looks_.find(url);
    if (found == looks_.end()) return;
    // The look is stored before any callback runs, so a request for it made meanwhile is served
    // directly.
    found->second.look = engine::Ref<const engine::ObjectTemplate>(look);
    // The queue is moved out so that the loop does not depend on the entry. The clear() makes sure
    // the entry is empty after the move, as lookLoadsInFlight() counts addresses that still have
    // waiters.
    std::vector<LookCallback> waiting = std::move(found->second.waiting);
    found->second.waiting.clear();
    for (const LookCallback& dress : waiting)
        dress(look);
}

void NpcManager::lookFailed(const std::string& url, const std::string& reason) {
    auto found = looks_.find(url);
    if (found == looks_.end()) return;
    engine::log::warning("NPC look {} cannot be loaded ({}); its NPCs go on without it", url,
                         reason);
    // From now on withLook() returns early for this address. The waiters are dropped without being
    // called, which also ends its count as a load in flight.
    found->second.failed = true;
    found->second.waiting.clear();
}

void NpcManager::addLook(engine::SceneObject& npc, const engine::ObjectTemplate& look,
                         const std::string& name) {
    engine::SceneObject* instance = look.instantiate(&npc.placement());
    if (!instance) return;
    instance->placement().setLocalPosition(glm::vec3(0.0f));
    instance->setName(name);
    TrafficAssets::setRenderQueue(*instance, kLookQueue);
    // The look stays hidden until ChangeDirection() next picks it by name, so one that arrives in
    // the middle of a leg does not appear at once.
    instance->setActive(false);
    if (!carLights) carLights.emplace();
    forDescendants(*instance, [this](engine::SceneObject& object) {
        if (!object.hasTag(kCarLightTag)) return;
        // Lights that arrive late take the state last set by SetCarLight().
        object.setActive(showCarLight == 1);
        TrafficAssets::setRenderQueue(object, kLightQueue);
        carLights->push_back(engine::Ref<engine::SceneObject>(object));
    });
}

// An address counts once however many NPCs wait for it: five waiters on one look add 1.
size_t NpcManager::lookLoadsInFlight() const {
    size_t loading = 0;
    for (const auto& [url, load] : looks_)
        loading += !load.waiting.empty();
    return loading;
}

void NpcManager::SetCarLight(int value) {
    // Kept even when there are no lights yet, because addLook() reads it for looks still to come.
    // Only the value 1 switches lights on.
    showCarLight = value;
    if (!carLights) return;
    // Lights of destroyed NPCs stay in the list as empty references and are passed over.
    for (const auto& light : *carLights)
        if (light) light->setActive(value == 1);
}

}  // namespace city
