#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Object;

// Shared between an object and every handle to it. The object clears the
// pointer when its destruction takes effect (or when it is deleted), so every
// handle reads null from then on without the object tracking its handles.
struct ObjectAnchor {
    Object* object = nullptr;
};

// Base of every engine object: scene objects, components, assets.
// Not copyable: identity is the instance id and the anchor.
class Object {
public:
    Object();
    explicit Object(std::string name);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // The registered type name (falls back to "Object" for unregistered types).
    std::string_view typeName() const;

    // True once destroy() has been asked for; the object stays readable until
    // its destruction takes effect at the end of the frame.
    bool isMarkedForDestroy() const { return markedForDestroy_; }
    // True once destruction has taken effect; handles read null from then on.
    bool isDestroyed() const { return anchor_->object == nullptr; }

    const std::shared_ptr<ObjectAnchor>& anchor() const { return anchor_; }

protected:
    // Makes the destruction take effect. Scene objects and components run their
    // hooks and free themselves here; other objects (assets) clear their anchor
    // and may release their payload in an override. Must leave the object
    // invalid (anchor cleared) or freed.
    virtual void teardown();
    // Clears the anchor: every handle reads null from now on.
    void invalidate() { anchor_->object = nullptr; }
    // Marks an object that is being destroyed along with another (a child, a
    // component) so destroy calls on it from hooks are ignored.
    void beginDestroying() {
        markedForDestroy_ = true;
        destroying_ = true;
    }

private:
    friend void destroy(Object& object, float delaySeconds);
    friend void destroyNow(Object& object);
    friend class DestroyQueue;

    int id_;
    bool markedForDestroy_ = false;
    bool destroying_ = false;  // guards re-entry while hooks run
    std::string name_;
    std::shared_ptr<ObjectAnchor> anchor_;
};

// Deferred destruction: the object is marked now and destroyed at the end of
// the frame (after `delaySeconds` of scaled time when given). Handles keep
// reading the object until then and null afterwards. Without a running
// Runtime the object is destroyed at once.
void destroy(Object& object, float delaySeconds = 0.0f);
// Destroys at once: hooks run and handles read null when this returns.
void destroyNow(Object& object);

// Frees an object whose destruction has taken effect. When this happens inside
// another object's destruction hooks (a component destroying its own scene object
// from onDisable, say), the memory is kept until the outermost destruction
// returns, so the hooks still on the stack never touch freed memory.
void releaseDestroyed(std::unique_ptr<Object> object);

}  // namespace engine
