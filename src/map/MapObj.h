#pragma once

#include <string>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// On the root of a map template: switches the map between day and night,
// carries its flag and holds the player's home building. The map manager
// relays its calls to every map object below it.
class MapObj : public engine::SwitchableComponent {
public:
    engine::Ref<engine::SceneObject> nightObj;
    engine::Ref<engine::SceneObject> homeBuilding;
    engine::Ref<engine::SceneObject> flag;
    // Changed only when the map has a night overlay.
    bool isNight = true;
    std::string homeBuildUrl;

    // true = night.
    void SetDayOrNight(bool value);
    // An address of one character or less removes the home building.
    void SetHomeBuilding(const std::string& url);
    void SetFlag(const std::string& url);
    void SetFlagPole(const std::string& url);

    unsigned frameHooks() const override { return 0; }

private:
    void placeHomeBuilding(const std::string& url, engine::Ref<engine::Object> loaded);
    void clearHomeBuilding();
};

}  // namespace city
