/*
 * Picks the cameras that are to draw and converts points between world, viewport and screen space.
 * World points pass through worldToView() and viewToScreen(); the way back is screenToView(),
 * viewportToCamera() and the camera's matrix. Every step keeps z as the distance along the
 * camera's forward axis, which is what makes the way back possible. The pixel size comes from the
 * target or the display, and through aspect() it also shapes the viewport conversions.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/CameraRenderer.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

bool isLive(const Camera& camera) {
    return camera.enabled() && camera.sceneObject().isActiveInScene();
}

float halfTan(float fieldOfViewDegrees) {
    return std::tan(glm::radians(fieldOfViewDegrees) * 0.5f);
}

}  // namespace

Camera* Camera::main() {
    auto* runtime = Runtime::currentOrNull();
    if (!runtime) return nullptr;
    // An object may carry several cameras, so an object whose first camera is disabled can still
    // supply the main one.
    for (SceneObject* object : runtime->scene().findAllWithTag(kMainCameraTag)) {
        if (!object->isActiveInScene()) continue;
        for (Camera* camera : object->getComponents<Camera>())
            if (camera->enabled()) return camera;
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> cameras;
    auto* runtime = Runtime::currentOrNull();
    if (!runtime) return cameras;
    for (Camera* camera : runtime->scene().runningInOrder<Camera>(RosterKind::Cameras))
        if (isLive(*camera)) cameras.push_back(camera);
    // The sort must be stable: cameras with equal draw order keep the order in which the scene
    // listed them.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
        return a->drawOrder() < b->drawOrder();
    });
    return cameras;
}

int Camera::widthPixels() const {
    // The target wins over the display; with neither a target nor a runtime, the default size
    // keeps the conversions usable.
    if (target_) return target_->width();
    auto* runtime = Runtime::currentOrNull();
    return runtime ? runtime->display().width() : Display::kDefaultWidth;
}

int Camera::heightPixels() const {
    if (target_) return target_->height();
    auto* runtime = Runtime::currentOrNull();
    return runtime ? runtime->display().height() : Display::kDefaultHeight;
}

float Camera::aspect() const {
    // Zero or less means "follow the image". An image of no height gives 1 instead of a division
    // by zero.
    if (aspect_ > 0.0f) return aspect_;
    const int h = heightPixels();
    return h > 0 ? static_cast<float>(widthPixels()) / h : 1.0f;
}

glm::mat4 Camera::cameraToWorldMatrix() const {
    const Placement& t = placement();
    return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}

glm::mat4 Camera::worldToCameraMatrix() const {
    return glm::inverse(cameraToWorldMatrix());
}

glm::vec3 Camera::worldToView(const glm::vec3& world) const {
    const glm::vec3 c = glm::vec3(worldToCameraMatrix() * glm::vec4(world, 1.0f));
    if (orthographic_) {
        // With a size of 5 the view is 10 units high, so a point 2.5 above the axis lands at 2.5 /
        // 10 + 0.5 = 0.75.
        return {c.x / (2.0f * orthographicSize_ * aspect()) + 0.5f,
                c.y / (2.0f * orthographicSize_) + 0.5f, c.z};
    }
    // At distance z the view reaches z * t to each side of the axis vertically. At 90 degrees t is
    // 1, so y = 5 at z = 10 gives 0.5 * 0.5 + 0.5 = 0.75.
    const float t = halfTan(fieldOfView_);
    // Avoids dividing by zero in the camera's own plane; the returned z stays unchanged. Points
    // behind the camera come out mirrored, and only their negative z tells them apart.
    const float z = c.z != 0.0f ? c.z : 1e-6f;
    return {c.x / (z * t * aspect()) * 0.5f + 0.5f, c.y / (z * t) * 0.5f + 0.5f, c.z};
}

glm::vec3 Camera::viewportToCamera(const glm::vec3& v) const {
    if (orthographic_) {
        return {(v.x - 0.5f) * 2.0f * orthographicSize_ * aspect(),
                (v.y - 0.5f) * 2.0f * orthographicSize_, v.z};
    }
    const float t = halfTan(fieldOfView_);
    // Undoes the perspective division by multiplying with the distance, so at z = 0 every viewport
    // point becomes the camera's own position.
    return {(v.x - 0.5f) * 2.0f * t * aspect() * v.z, (v.y - 0.5f) * 2.0f * t * v.z, v.z};
}

glm::vec3 Camera::viewToWorld(const glm::vec3& viewport) const {
    return glm::vec3(cameraToWorldMatrix() * glm::vec4(viewportToCamera(viewport), 1.0f));
}

glm::vec3 Camera::screenToView(const glm::vec3& s) const {
    return {s.x / static_cast<float>(widthPixels()), s.y / static_cast<float>(heightPixels()), s.z};
}

glm::vec3 Camera::viewToScreen(const glm::vec3& v) const {
    return {v.x * static_cast<float>(widthPixels()), v.y * static_cast<float>(heightPixels()), v.z};
}

glm::vec3 Camera::worldToScreen(const glm::vec3& world) const {
    return viewToScreen(worldToView(world));
}

glm::vec3 Camera::screenToWorld(const glm::vec3& screen) const {
    return viewToWorld(screenToView(screen));
}

Ray Camera::viewportPointToRay(const glm::vec3& viewport) const {
    const glm::vec3 onNear = viewToWorld({viewport.x, viewport.y, near_});
    // Orthographic rays are all parallel to the forward axis. Perspective rays spread from the
    // camera's position through the near point, which needs a near distance other than zero to
    // give a direction.
    if (orthographic_) return {onNear, glm::normalize(placement().rotation() * glm::vec3(0, 0, 1))};
    return {onNear, glm::normalize(onNear - placement().position())};
}

Ray Camera::screenPointToRay(const glm::vec3& screen) const {
    return viewportPointToRay(screenToView(screen));
}

void Camera::render() {
    CameraRenderer::render(*this);
}

}  // namespace engine
