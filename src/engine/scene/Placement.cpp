#include "engine/scene/Placement.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Angles in [0, 360), with values a hair below 360 folded to 0.
float normalizeDegrees(float degrees) {
    float out = std::fmod(degrees, 360.0f);
    if (out < 0.0f) out += 360.0f;
    if (out >= 360.0f - 1e-4f) out = 0.0f;
    return out;
}

}  // namespace

glm::quat quatFromEulerDegrees(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 eulerDegreesFromQuat(const glm::quat& rotation) {
    // Inverse of R = Ry * Rx * Rz; glm matrices are indexed [column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {normalizeDegrees(glm::degrees(x)), normalizeDegrees(glm::degrees(y)),
            normalizeDegrees(glm::degrees(z))};
}

glm::vec3 Placement::localAngles() const {
    return eulerDegreesFromQuat(localRotation_);
}
void Placement::setLocalAngles(const glm::vec3& degrees) {
    localRotation_ = quatFromEulerDegrees(degrees);
    touch();
}
glm::vec3 Placement::angles() const {
    return eulerDegreesFromQuat(rotation());
}
void Placement::setAngles(const glm::vec3& degrees) {
    setRotation(quatFromEulerDegrees(degrees));
}

namespace {

// Unrotated and unscaled: its local matrix is a translation alone.
bool translatesOnly(const Placement& p) {
    return p.localRotation() == glm::quat(1.0f, 0.0f, 0.0f, 0.0f) &&
           p.localScale() == glm::vec3(1.0f);
}

// Whether every placement from `p` up only translates; if so, `sum` is the
// translation its world matrix holds, added in the order the matrix product
// adds it (own offset plus the parents' sum).
bool translationChain(const Placement& p, glm::vec3& sum) {
    if (!translatesOnly(p)) return false;
    glm::vec3 parents(0.0f);
    const Placement* up = p.parent();
    if (up && !translationChain(*up, parents)) return false;
    sum = up ? p.localPosition() + parents : p.localPosition();
    return true;
}

}  // namespace

glm::mat4 Placement::localMatrix() const {
    // Written out: the same values as the three matrices' product, without
    // two products, as every world position of a deep object pays for this.
    glm::mat4 local = glm::mat4_cast(localRotation_);
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = glm::vec4(localPosition_, 1.0f);
    return local;
}

glm::mat4 Placement::localToWorldMatrix() const {
    glm::mat4 local = localMatrix();
    const Placement* up = parent();
    if (!up) return local;
    // Under parents that only translate, the product changes the translation
    // alone, by the same sums.
    glm::vec3 offset;
    if (translationChain(*up, offset)) {
        local[3] = glm::vec4(localPosition_ + offset, 1.0f);
        return local;
    }
    return up->localToWorldMatrix() * local;
}

glm::mat4 Placement::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

glm::vec3 Placement::position() const {
    const Placement* up = parent();
    if (!up) return localPosition_;
    // Containers are mostly plain offsets: the same sums as the matrices'
    // for finite values, without building and multiplying them.
    glm::vec3 offset;
    if (translationChain(*up, offset)) return localPosition_ + offset;
    return glm::vec3(up->localToWorldMatrix() * glm::vec4(localPosition_, 1.0f));
}

void Placement::setPosition(const glm::vec3& position) {
    const Placement* up = parent();
    localPosition_ =
        up ? glm::vec3(up->worldToLocalMatrix() * glm::vec4(position, 1.0f)) : position;
    touch();
}

glm::quat Placement::rotation() const {
    const Placement* up = parent();
    return up ? up->rotation() * localRotation_ : localRotation_;
}

void Placement::setRotation(const glm::quat& rotation) {
    const Placement* up = parent();
    localRotation_ = up ? glm::inverse(up->rotation()) * rotation : rotation;
    touch();
}

glm::vec3 Placement::worldScale() const {
    // Scale left once the world rotation is taken out of the world matrix.
    const glm::mat3 scaled =
        glm::mat3_cast(glm::inverse(rotation())) * glm::mat3(localToWorldMatrix());
    return {scaled[0][0], scaled[1][1], scaled[2][2]};
}

glm::vec3 Placement::toWorld(const glm::vec3& point) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Placement::toLocal(const glm::vec3& point) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Placement::directionToWorld(const glm::vec3& direction) const {
    return rotation() * direction;
}

void Placement::moveBy(const glm::vec3& offset, Space space) {
    setPosition(position() + (space == Space::Self ? directionToWorld(offset) : offset));
}

void Placement::rotate(const glm::vec3& eulerDegrees, Space space) {
    const glm::quat delta = quatFromEulerDegrees(eulerDegrees);
    if (space == Space::Self) {
        localRotation_ = localRotation_ * delta;
        touch();
    } else {
        setRotation(delta * rotation());
    }
}

Placement* Placement::parent() const {
    SceneObject* up = sceneObject().parent();
    return up ? &up->placement() : nullptr;
}

void Placement::watchAncestors() const {
    for (const SceneObject* up = sceneObject().parent(); up; up = up->parent())
        up->placement().watched_ = true;
}

void Placement::ancestorsReplaced() {
    ancestorsVersion_ = ++lastVersion;
    renewBelow();
}

// A loop with its own stack: a deep hierarchy must not exhaust the call stack.
void Placement::renewBelow() {
    watched_ = false;
    std::vector<const SceneObject*> pending{&sceneObject()};
    while (!pending.empty()) {
        const SceneObject* at = pending.back();
        pending.pop_back();
        for (const auto& child : at->children()) {
            child->placement().ancestorsVersion_ = ++lastVersion;
            pending.push_back(child.get());
        }
    }
}

void Placement::setParent(Placement* parent, bool worldPositionStays) {
    sceneObject().setParent(parent ? &parent->sceneObject() : nullptr, worldPositionStays);
}

int Placement::childCount() const {
    return static_cast<int>(sceneObject().children().size());
}

Placement& Placement::child(int index) const {
    return sceneObject().children().at(index)->placement();
}

int Placement::siblingIndex() const {
    return sceneObject().siblingIndex();
}

void Placement::setSiblingIndex(int index) {
    sceneObject().setSiblingIndex(index);
}

Placement* Placement::find(std::string_view path) const {
    const Placement* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (segment.empty()) continue;
        const Placement* next = nullptr;
        for (auto& child : at->sceneObject().children()) {
            if (child->name() == segment) {
                next = &child->placement();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Placement*>(at);
}

Placement& Placement::root() const {
    const Placement* at = this;
    while (Placement* up = at->parent())
        at = up;
    return const_cast<Placement&>(*at);
}

bool Placement::isChildOf(const Placement& ancestor) const {
    for (const Placement* at = this; at; at = at->parent())
        if (at == &ancestor) return true;
    return false;
}

}  // namespace engine
