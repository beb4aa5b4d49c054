#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/scene/Object.h"

namespace engine {

// A handle to an engine object that reads null once the object is destroyed.
// Equality is identity: two handles are equal when they were made from the
// same object (also after it was destroyed); comparing with nullptr asks
// whether the object is gone. Hashing follows identity, so handles are safe
// map keys across the object's destruction.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : anchor_(object ? object->anchor() : nullptr) {}
    Ref(T& object) : anchor_(object.anchor()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : anchor_(other.anchor()) {}

    T* get() const {
        if (!anchor_ || !anchor_->object) return nullptr;
        if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>) {
            return anchor_->object;
        } else {
            return static_cast<T*>(anchor_->object);
        }
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(static_cast<Object*>(get())));
    }

    void reset() { anchor_.reset(); }
    const std::shared_ptr<ObjectAnchor>& anchor() const { return anchor_; }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return anchor_ == other.anchor();
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    // Against a plain pointer: is this handle's live object that one?
    bool operator==(const T* object) const { return get() == object; }

private:
    std::shared_ptr<ObjectAnchor> anchor_;
};

template <class T>
Ref<T> ref(T& object) {
    return Ref<T>(object);
}
template <class T>
Ref<T> ref(T* object) {
    return Ref<T>(object);
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
    size_t operator()(const engine::Ref<T>& handle) const noexcept {
        return std::hash<const void*>()(handle.anchor().get());
    }
};
