#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Ray.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {

// A view into the scene, looking along its object's +z axis with +y up.
// Screen points are in pixels of the camera's image from its bottom-left
// corner, with z the distance in front of the camera; viewport points are the
// same in [0, 1].
class Camera : public SwitchableComponent {
public:
    enum class ClearFlags { SolidColor, Depth, Nothing };
    static constexpr const char* kMainCameraTag = "MainCamera";

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* main();
    // Enabled cameras on active objects, in draw order (ties in scene order).
    static std::vector<Camera*> allCameras();

    bool orthographic() const { return orthographic_; }
    void setOrthographic(bool on) { orthographic_ = on; }
    // Half the view height in world units.
    float orthographicSize() const { return orthographicSize_; }
    void setOrthographicSize(float size) { orthographicSize_ = size; }
    // Vertical field of view in degrees.
    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float near() const { return near_; }
    void setNear(float distance) { near_ = distance; }
    float far() const { return far_; }
    void setFar(float distance) { far_ = distance; }
    float drawOrder() const { return drawOrder_; }
    void setDrawOrder(float order) { drawOrder_ = order; }
    int layerMask() const { return layerMask_; }
    void setLayerMask(int mask) { layerMask_ = mask; }
    bool seesLayer(int layer) const {
        return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask_) >> layer) & 1u);
    }
    ClearFlags clearFlags() const { return clearFlags_; }
    void setClearFlags(ClearFlags flags) { clearFlags_ = flags; }
    glm::vec4 backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(glm::vec4 color) { backgroundColor_ = color; }

    // None draws to the screen.
    Ref<RenderTarget> target() const { return target_; }
    void setTarget(Ref<RenderTarget> texture) { target_ = std::move(texture); }

    // The size of the image this camera draws: its target's, else the screen's.
    int widthPixels() const;
    int heightPixels() const;
    // Width over height of the image unless set; resetAspect() follows the image again.
    float aspect() const;
    void setAspect(float aspect) { aspect_ = aspect; }
    void resetAspect() { aspect_ = 0.0f; }

    // World to the camera's own axes (+z forward), ignoring its scale.
    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 cameraToWorldMatrix() const;

    glm::vec3 worldToScreen(const glm::vec3& world) const;
    glm::vec3 screenToWorld(const glm::vec3& screen) const;
    glm::vec3 worldToView(const glm::vec3& world) const;
    glm::vec3 viewToWorld(const glm::vec3& viewport) const;
    glm::vec3 screenToView(const glm::vec3& screen) const;
    glm::vec3 viewToScreen(const glm::vec3& viewport) const;
    // From the near plane through the point, along the view.
    Ray screenPointToRay(const glm::vec3& screen) const;
    Ray viewportPointToRay(const glm::vec3& viewport) const;

    // Draws now into the target (or the screen), also when disabled: the way
    // cameras that render only on demand are drawn.
    void render();

    unsigned frameHooks() const override { return 0; }
    RosterKind rosterKind() const final { return RosterKind::Cameras; }

private:
    // Viewport point to the camera's own axes.
    glm::vec3 viewportToCamera(const glm::vec3& viewport) const;

    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    float drawOrder_ = 0.0f;
    int layerMask_ = -1;
    ClearFlags clearFlags_ = ClearFlags::SolidColor;
    glm::vec4 backgroundColor_{49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 0.0f};
    Ref<RenderTarget> target_;
    float aspect_ = 0.0f;
};

}  // namespace engine
