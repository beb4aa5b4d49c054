#pragma once

#include "engine/gui/Element.h"
#include "engine/scene/Component.h"

namespace city {

// A world UI panel as the map sees it: any component whose registered type
// has an int field "sortingOrder" and an object field "ui" (its root UI
// object). The map does not depend on which panel kind the UI layer offers.
class MapPanel {
public:
    static bool isPanel(const engine::Component& component);
    // The first panel on the object or below it (hidden ones included).
    static engine::Component* findBelow(const engine::SceneObject& object);
    static engine::gui::Element* root(const engine::Component& panel);
    static int sortingOrder(const engine::Component& panel);
    static void setSortingOrder(engine::Component& panel, int order);
};

}  // namespace city
