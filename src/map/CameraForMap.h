#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/PointerCamera.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "map/MapConfig.h"

namespace engine {
class BoxCollider;
class Camera;
}  // namespace engine

namespace engine::gesture {
class GestureRecogniser;
class LongPressRecogniser;
class PanRecogniser;
class PinchRecogniser;
class TapRecogniser;
}  // namespace engine::gesture

namespace city {

class LuaTouchDispatcher;

// The city camera's controller: one-finger pans with a flick, pinch zoom
// with a normal and a wider elastic range, the view kept inside the map,
// taps and long presses reported to scripts, and the disaster sections the
// view overlaps. Sizes are orthographic half-heights; a size of 0 means the
// camera's current one.
class CameraForMap : public engine::SwitchableComponent, public engine::PointerCamera {
public:
    static constexpr const char* kSectionTag = "DisasterSection";
    // A pan this short or shorter, in seconds, is a flick.
    static constexpr float kFlickTime = 0.22f;
    static constexpr float kPanSpeed = 1.2f;
    static constexpr float kLongPressSeconds = 0.2f;
    static constexpr float kSpringSeconds = 0.3f;

    // False: pans are ignored altogether.
    static bool isMove;

    float mapWidth = 45.06f;
    float mapHeight = 39.02f;
    float minScale = 5.5f;
    float maxScale = 15.0f;
    float minScaleExtremity = 5.0f;
    float maxScaleExtremity = 16.0f;
    float screenX = 0.0f;
    float screenY = 0.0f;
    float minx = 0.0f;
    float miny = 0.0f;
    float maxx = 0.0f;
    float maxy = 0.0f;
    float oldx = 0.0f;
    float oldy = 0.0f;
    glm::vec3 startMousePosition{0.0f};
    glm::vec3 endPosition{0.0f};
    glm::vec3 inertia{0.0f};
    float totalTime = 0.0f;
    float rate = 5000.0f;
    float scrollTime = 0.7f;
    int soundInterval = 30;
    bool bMapMoving = false;

    CameraForMap();
    ~CameraForMap() override;

    void SetNowMapConfig(const MapConfig& config);
    // Limits of the camera centre: left, right, bottom, top; empty when none.
    const std::vector<float>& GetBoundaryArray() const { return boundaryArray_; }
    // Size 0 refreshes the stored limits and returns them; another size
    // returns fresh limits and leaves the stored ones. Empty for a
    // perspective camera.
    std::vector<float> SetBoundaryArray(float orthographicSize);
    glm::vec3 GetSuitablePos(const glm::vec3& pos, float orthographicSize = 0.0f);
    void SetSuitablePos(float aniTime);
    void HandleBoundaryAndPosImmediately(float orthographicSize = 0.0f);
    // Waits, then stores the limits for the size and moves inside them;
    // the caller starts it on a component of its choice.
    engine::Routine HandleBoundaryAndPos(float orthographicSize = 0.0f, float aniTime = 0.0f,
                                         float waitSeconds = 0.0f);
    void OrthographicCameraOptionChanged(bool orthographic);
    // "-1" without sections, else their names nearest first, joined by ",".
    std::string GetTriggerSection();

    const std::vector<engine::Ref<engine::SceneObject>>& stayingSection() const {
        return stayingSection_;
    }
    engine::Ref<engine::BoxCollider> triggerBox() const { return box_; }
    // The camera it drives: the one on its object, else the main camera.
    engine::Camera* camera() const;
    // Half the view's width and height in world units at a size.
    glm::vec2 viewExtent(float orthographicSize) const;

    engine::gesture::PanRecogniser* panGesture() const { return pan_.get(); }
    engine::gesture::PinchRecogniser* scaleGesture() const { return pinch_.get(); }
    engine::gesture::TapRecogniser* tapGesture() const { return tap_.get(); }
    engine::gesture::LongPressRecogniser* longGesture() const { return long_.get(); }

    glm::vec3 screenToWorld(glm::vec3 screenPoint) const override;
    engine::Ray screenPointToRay(glm::vec2 screenPoint) const override;

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void onTriggerEnter(const engine::ColliderRef& other) override;
    void onTriggerExit(const engine::ColliderRef& other) override;
    unsigned frameHooks() const override { return 0; }

private:
    float sizeOf(float orthographicSize) const;
    LuaTouchDispatcher* dispatcher();
    void fitTriggerBox();
    void startBoundaryRoutine(float waitSeconds);
    void stopBoundaryRoutines();
    void onTap(engine::gesture::GestureRecogniser& gesture);
    void onLongPress(engine::gesture::GestureRecogniser& gesture);
    void onPan(engine::gesture::GestureRecogniser& gesture);
    void panStep(const engine::gesture::PanRecogniser& pan);
    void panEnd(const engine::gesture::PanRecogniser& pan);
    void onPinch(engine::gesture::GestureRecogniser& gesture);
    void pinchStep(float factor);
    void pinchEnd();

    std::vector<float> boundaryArray_;
    engine::Ref<LuaTouchDispatcher> touchDispatcher_;
    engine::Ref<engine::BoxCollider> box_;
    std::vector<engine::Ref<engine::SceneObject>> stayingSection_;
    std::vector<engine::RoutineHandle> boundaryRoutines_;
    std::shared_ptr<engine::gesture::PinchRecogniser> pinch_;
    std::shared_ptr<engine::gesture::PanRecogniser> pan_;
    std::shared_ptr<engine::gesture::TapRecogniser> tap_;
    std::shared_ptr<engine::gesture::LongPressRecogniser> long_;
};

}  // namespace city
