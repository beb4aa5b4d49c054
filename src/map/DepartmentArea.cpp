/*
 * Turns a touch on the map into a script event for the area under it. Each update runs a chain of
 * tests on the first touch: its phase, the UI in front of it, the world point it maps to and the
 * polygon on this object. The parent's name is parsed for the id after these pass, and a failed
 * step ends that frame's work silently.
 */
#include "map/DepartmentArea.h"

#include <charconv>
#include <string>

#include "engine/physics/PolygonCollider.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "map/MapScreen.h"
#include "script/LuaTouchDispatcher.h"
#include "script/UiTouchFilter.h"

namespace city {

std::optional<int> DepartmentArea::areaId() const {
    const engine::SceneObject* parent = sceneObject().parent();
    if (!parent) return std::nullopt;
    const std::string& name = parent->name();
    const char* first = name.data();
    const char* last = first + name.size();
    // std::from_chars accepts a minus sign but no plus, so "+7" must lose its sign here to read as
    // 7.
    if (first != last && *first == '+') ++first;
    int id = 0;
    const auto [end, error] = std::from_chars(first, last, id);
    // Stopping before the end means trailing text, so "12a" gives no id although 12 was parsed.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return id;
}

void DepartmentArea::update() {
    const engine::Input& input = engine::Runtime::current().input();
    if (input.touchCount() == 0) return;
    const engine::Touch& touch = input.touch(0);
    if (touch.phase == engine::TouchPhase::Moved || touch.phase == engine::TouchPhase::Cancelled)
        return;
    if (UiTouchFilter::overUi(touch.position)) return;
    const auto point = mainWorldPoint(glm::vec3(touch.position, 0.0f));
    if (!point) return;
    auto* shape = sceneObject().getComponent<engine::PolygonCollider>();
    if (!shape || !shape->colliderAt(*point)) return;
    const std::optional<int> id = areaId();
    if (!id) return;
    if (LuaTouchDispatcher* dispatcher = LuaTouchDispatcher::GetTouchDispacher())
        dispatcher->dispaterOnClickDepartmentArea(*id);
}

}  // namespace city
