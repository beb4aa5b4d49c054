/*
 * Builds live objects from a parsed document or by copying an existing tree. Copying takes two
 * passes: cloneTree() creates the objects and components and records which clone belongs to which
 * original, then copyFields() copies the registered field values. The second pass has to wait for
 * the whole map, because a field may refer to an object that comes later in the tree. The top
 * clone stays inactive until both passes are over and only then takes the original's active state.
 */
#include "engine/scene/ObjectTemplate.h"

#include <stdexcept>
#include <unordered_map>

#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

ObjectTemplate::ObjectTemplate(SceneDocument document, std::string name)
    : Object(std::move(name)), document_(std::move(document)) {}

SceneObject* ObjectTemplate::instantiate(Placement* parent) const {
    auto tops = document_.instantiate(parent);
    return tops.empty() ? nullptr : tops.front();
}

SceneObject* ObjectTemplate::instantiate(const glm::vec3& position, const glm::quat& rotation,
                                         Placement* parent) const {
    auto tops = document_.instantiate(parent, SpawnPose{position, rotation});
    return tops.empty() ? nullptr : tops.front();
}

namespace {

class Cloner {
public:
    SceneObject& cloneTree(const SceneObject& source, Placement* parent, bool top) {
        SceneObject& clone =
            SceneObject::create(top ? source.name() + "(Clone)" : source.name(), parent);
        // Switched off before any component is added, so the tree below is held back while its
        // fields still have their initial values. Children can take their own flag right away
        // because the inactive top covers them.
        clone.setActive(top ? false : source.isActive());
        clone.setTag(source.tag());
        clone.setLayer(source.layer());
        const Placement& from = source.placement();
        Placement& to = clone.placement();
        to.setLocalPosition(from.localPosition());
        to.setLocalRotation(from.localRotation());
        to.setLocalScale(from.localScale());
        clones_[&source] = &clone;
        clones_[&from] = &to;
        for (auto& component : source.components()) {
            // The clone already has its own placement, filled in above; adding this one would give
            // it a second.
            if (component.get() == &from) continue;
            cloneComponent(*component, clone);
        }
        for (auto& child : source.children())
            cloneTree(*child, &to, false);
        return clone;
    }

    void copyFields() {
        for (auto& [from, to] : pairs_) {
            // A clone destroyed since it was made reads null through its Ref and is skipped.
            Component* target = to.get();
            if (!target) continue;
            for (const FieldInfo* field : from->typeInfo()->allFields()) {
                // A field without both accessors keeps the value the factory gave it.
                if (!field->get || !field->set) continue;
                try {
                    field->set(*target, remap(field->get(*from)));
                } catch (const std::exception& e) {
                    // A failing field is logged and the loop goes on, so it costs the clone that
                    // one value and not the rest.
                    log::error("Cloning field '{}' on '{}': {}", field->name,
                               target->sceneObject().name(), e.what());
                }
            }
        }
    }

private:
    void cloneComponent(const Component& component, SceneObject& clone) {
        const TypeInfo* info = component.typeInfo();
        std::unique_ptr<Object> made = info && info->factory ? info->factory() : nullptr;
        auto* copy = dynamic_cast<Component*>(made.get());
        if (!copy) {
            log::warning("'{}' has a component without a registered factory; it was not cloned",
                         component.sceneObject().name());
            return;
        }
        // Ownership moves only after the cast has succeeded; on the early return above, made still
        // frees whatever the factory built.
        made.release();
        Component& added = clone.addComponent(std::unique_ptr<Component>(copy));
        clones_[&component] = &added;
        // Only components with type info get this far, which is why copyFields() uses typeInfo()
        // without a null test.
        pairs_.push_back({&component, Ref<Component>(added)});
    }

    // References into the source tree point at the matching clones.
    Value remap(const Value& value) const {
        if (value.holds<Ref<Object>>()) {
            Object* target = value.get<Ref<Object>>().get();
            // References that are null or lead outside the tree are not in the map and stay as
            // they are. If A with child B is cloned, a field pointing at B gets B's clone, while
            // one pointing at an unrelated C still points at C.
            auto it = clones_.find(target);
            return it == clones_.end() ? value : Value(Ref<Object>(it->second));
        }
        if (value.holds<Value::List>()) {
            Value::List list;
            for (auto& element : value.toList())
                list.push_back(remap(element));
            return Value(std::move(list));
        }
        return value;
    }

    std::unordered_map<const Object*, Object*> clones_;
    std::vector<std::pair<const Component*, Ref<Component>>> pairs_;
};

}  // namespace

SceneObject& instantiate(const SceneObject& original, Placement* parent, bool worldPositionStays) {
    // The copy would join the tree being copied and be copied in turn, forever.
    if (parent && parent->isChildOf(original.placement())) {
        throw std::invalid_argument("cannot instantiate '" + original.name() +
                                    "' under its own descendant '" + parent->sceneObject().name() +
                                    "'");
    }
    Cloner cloner;
    SceneObject& clone = cloner.cloneTree(original, parent, true);
    if (worldPositionStays && parent) {
        // The setters convert the world values into the new parent's space; scale keeps the copied
        // local value.
        clone.placement().setPosition(original.placement().position());
        clone.placement().setRotation(original.placement().rotation());
    }
    cloner.copyFields();
    clone.setActive(original.isActive());
    return clone;
}

}  // namespace engine
