/*
 * Gives each object its id and anchor, and splits destruction into teardown, which makes it take
 * effect, and the later release of memory. destroy() puts the object on the Runtime's destroy
 * queue, or calls destroyNow() when there is no Runtime. Nested destroyNow() calls share one depth
 * counter; while it is above zero releaseDestroyed() parks objects, and the outermost call frees
 * them.
 */
#include "engine/scene/Object.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/scene/Runtime.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

// Destructions in progress on the main thread, and what they freed meanwhile.
struct PendingFrees {
    int depth = 0;
    std::vector<std::unique_ptr<Object>> objects;
};

PendingFrees& pendingFrees() {
    static PendingFrees pending;
    return pending;
}

int nextInstanceId() {
    static std::atomic<int> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : id_(nextInstanceId()), name_(std::move(name)), anchor_(std::make_shared<ObjectAnchor>()) {
    anchor_->object = this;
}

Object::~Object() {
    anchor_->object = nullptr;
}

std::string_view Object::typeName() const {
    const TypeInfo* info = TypeRegistry::instance().typeOf(*this);
    return info ? std::string_view(info->name) : std::string_view("Object");
}

void Object::teardown() {
    invalidate();
}

void destroy(Object& object, float delaySeconds) {
    if (object.isDestroyed() || object.destroying_) return;
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) {
        destroyNow(object);
        return;
    }
    // A repeated call keeps the first deadline. destroyNow() does not test this mark, so a queued
    // object can still be destroyed at once.
    if (object.markedForDestroy_) return;
    object.markedForDestroy_ = true;
    runtime->destroyQueue().add(object,
                                runtime->frameTime().elapsed() + std::max(0.0f, delaySeconds));
}

void destroyNow(Object& object) {
    if (object.isDestroyed() || object.destroying_) return;
    object.markedForDestroy_ = true;
    object.destroying_ = true;
    PendingFrees& pending = pendingFrees();
    ++pending.depth;
    // May free the object: nothing may touch it afterwards.
    object.teardown();
    if (--pending.depth > 0) return;
    // Latest first: a component released after its scene object may still look at it.
    while (!pending.objects.empty()) {
        // Taken out of the vector before it is freed, since a destructor that destroys other
        // objects would change the vector.
        std::unique_ptr<Object> last = std::move(pending.objects.back());
        pending.objects.pop_back();
        last.reset();
    }
}

void releaseDestroyed(std::unique_ptr<Object> object) {
    PendingFrees& pending = pendingFrees();
    // Outside a destruction the parameter keeps ownership, so the object is freed on return.
    if (pending.depth > 0) pending.objects.push_back(std::move(object));
}

}  // namespace engine
