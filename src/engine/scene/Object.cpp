#include "engine/scene/Object.h"

#include <algorithm>
#include <atomic>

#include "engine/scene/Runtime.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

int nextInstanceId() {
    static std::atomic<int> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : instanceId_(nextInstanceId()),
      name_(std::move(name)),
      anchor_(std::make_shared<ObjectAnchor>()) {
    anchor_->object = this;
}

Object::~Object() {
    anchor_->object = nullptr;
}

std::string_view Object::typeName() const {
    const TypeInfo* info = TypeRegistry::instance().typeOf(*this);
    return info ? std::string_view(info->name) : std::string_view("Object");
}

void Object::destroyNow() {
    invalidate();
}

void destroy(Object& object, float delaySeconds) {
    if (object.isDestroyed() || object.destroying_) return;
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) {
        destroyImmediate(object);
        return;
    }
    if (object.markedForDestroy_) return;
    object.markedForDestroy_ = true;
    runtime->destroyQueue().add(object, runtime->time().time() + std::max(0.0f, delaySeconds));
}

void destroyImmediate(Object& object) {
    if (object.isDestroyed() || object.destroying_) return;
    object.markedForDestroy_ = true;
    object.destroying_ = true;
    // May free the object: nothing may touch it afterwards.
    object.destroyNow();
}

}  // namespace engine
