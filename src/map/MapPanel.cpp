/*
 * Recognises a panel by two registered fields and reads or writes it through the type registry, so
 * no panel class is included. The accessors test isPanel first: a component that does not match
 * yields null, 0 or no change.
 */
#include "map/MapPanel.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/scene/Value.h"

namespace city {
namespace {

constexpr const char* kOrderField = "sortingOrder";
constexpr const char* kRootField = "ui";

const engine::FieldInfo* fieldOf(const engine::Component& component, const char* name) {
    // A component without type info counts as having no fields.
    const engine::TypeInfo* info = component.typeInfo();
    return info ? info->findField(name) : nullptr;
}

}  // namespace

bool MapPanel::isPanel(const engine::Component& component) {
    const engine::FieldInfo* order = fieldOf(component, kOrderField);
    const engine::FieldInfo* root = fieldOf(component, kRootField);
    // Types are checked as well as names, so a float "sortingOrder" does not pass.
    return order && order->type == engine::ValueType::Int && root &&
           root->type == engine::ValueType::ObjectRef;
}

engine::Component* MapPanel::findBelow(const engine::SceneObject& object) {
    for (engine::Component* component : object.getComponentsInChildren<engine::Component>(true))
        if (isPanel(*component)) return component;
    return nullptr;
}

engine::gui::Element* MapPanel::root(const engine::Component& panel) {
    if (!isPanel(panel)) return nullptr;
    return fieldOf(panel, kRootField)->get(panel).toObject().as<engine::gui::Element>().get();
}

int MapPanel::sortingOrder(const engine::Component& panel) {
    if (!isPanel(panel)) return 0;
    return fieldOf(panel, kOrderField)->get(panel).toInt();
}

void MapPanel::setSortingOrder(engine::Component& panel, int order) {
    if (!isPanel(panel)) return;
    const engine::FieldInfo* field = fieldOf(panel, kOrderField);
    // A field may be registered without a setter; the order then stays as it is.
    if (field->set) field->set(panel, engine::Value(order));
}

}  // namespace city
