/*
 * Describes WorldPanel to the type registry, giving each property a name, a value type, a getter
 * and, unless it is read only, a setter. The setters convert the incoming Value and go through the
 * panel's own methods, so a change made by property name takes the same path as one made in code.
 */
#include "engine/gui/GuiTypes.h"

#include "engine/gui/Group.h"
#include "engine/gui/WorldPanel.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/TypeRegistry.h"

namespace engine::gui {

void registerGuiTypes() {
    static bool registered = false;
    if (registered) return;
    // Set before the work starts, so a call made during registration returns at once.
    registered = true;
    registerRenderTypes();
    TypeRegistry::instance()
        .add<WorldPanel>("WorldPanel", "Drawable")
        .property(
            "url", ValueType::String, [](const WorldPanel& p) { return p.url(); },
            [](WorldPanel& p, const Value& v) { p.setUrl(v.toString()); })
        .property(
            "sortingOrder", ValueType::Int, [](const WorldPanel& p) { return p.sortingOrder(); },
            [](WorldPanel& p, const Value& v) { p.setSortingOrder(v.toInt()); })
        // Read only: the component is made from the URL.
        .property(
            "ui", ValueType::ObjectRef,
            [](const WorldPanel& p) { return Ref<Object>(p.content()); }, nullptr, "UiGroup")
        .property(
            "pixelsPerUnit", ValueType::Float,
            [](const WorldPanel& p) { return p.pixelsPerUnit(); },
            [](WorldPanel& p, const Value& v) { p.setPixelsPerUnit(v.toFloat()); });
}

}  // namespace engine::gui
