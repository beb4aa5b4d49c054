/*
 * Drives the city camera from gestures and keeps its view inside the map. onEnable() registers
 * four recognisers whose callbacks pan, zoom or report to the touch dispatcher. Orthographic pans
 * and zooms share one stored set of limits: SetBoundaryArray() computes them from map size and
 * zoom, GetSuitablePos() clamps a position to them, and SetSuitablePos() moves the camera, so
 * limits have to be refreshed before a clamp. A short pan continues as a tween, and a pinch ends
 * with a delayed boundary routine. Trigger callbacks separately keep the list of sections that
 * GetTriggerSection() sorts by distance.
 */
#include "map/CameraForMap.h"

#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/gesture/GestureHub.h"
#include "engine/gesture/LongPressRecogniser.h"
#include "engine/gesture/PanRecogniser.h"
#include "engine/gesture/PinchRecogniser.h"
#include "engine/gesture/TapRecogniser.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ColliderRef.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/tween/CameraTweens.h"
#include "engine/tween/PlacementTweens.h"
#include "engine/tween/TweenRunner.h"
#include "script/LuaTouchDispatcher.h"

namespace city {

using engine::gesture::GestureRecogniser;
using engine::gesture::GestureState;

// Static, so one switch stops pans on each instance; pinches, taps and long presses do not read
// it.
bool CameraForMap::isMove = true;

namespace {

// A right limit of exactly this marks limits that must not clamp.
constexpr float kUnclampedRight = 100.0f;
// Depth for screen-to-world conversion under a perspective camera, where points at depth 0 all
// collapse onto the camera and a pan would give no movement.
constexpr float kPerspectiveDepth = 10.0f;
constexpr float kMinDistance = 1.0f;
constexpr float kMaxDistance = 100.0f;
// Slightly longer than kSpringSeconds (0.3), so the limits are recomputed after the zoom spring
// has reached its final size.
constexpr float kSpringWait = 0.31f;
constexpr float kSettleWait = 0.01f;

glm::vec3 focusOf(const GestureRecogniser& gesture) {
    return glm::vec3(gesture.focus(), 0.0f);
}

}  // namespace

CameraForMap::CameraForMap() = default;
CameraForMap::~CameraForMap() = default;

engine::Camera* CameraForMap::camera() const {
    if (auto* own = sceneObject().getComponent<engine::Camera>()) return own;
    return engine::Camera::main();
}

// Besides 0, a value within 0.0001 of -1 also means the camera's current size; without a camera
// the result is then 0.
float CameraForMap::sizeOf(float orthographicSize) const {
    if (orthographicSize == 0.0f || std::fabs(orthographicSize + 1.0f) <= 0.0001f) {
        engine::Camera* cam = camera();
        return cam ? cam->orthographicSize() : 0.0f;
    }
    return orthographicSize;
}

// The half height equals the size and the half width follows the aspect ratio: 1920 x 1080 at size
// 5 gives 960 * 5 / 540 = 8.89 by 5. The halves are whole pixels, so a display under 2 pixels high
// returns zero instead of dividing by zero.
glm::vec2 CameraForMap::viewExtent(float orthographicSize) const {
    const engine::Display& display = engine::Runtime::current().display();
    const int halfWidth = display.width() / 2;
    const int halfHeight = display.height() / 2;
    if (halfHeight == 0) return glm::vec2(0.0f);
    const float s = sizeOf(orthographicSize);
    return {static_cast<float>(halfWidth) * s / static_cast<float>(halfHeight),
            static_cast<float>(halfHeight) * s / static_cast<float>(halfHeight)};
}

// The map is centred on the world origin, so a width of 40 spans -20 to 20. The stored limits keep
// their old values until they are next computed.
void CameraForMap::SetNowMapConfig(const MapConfig& config) {
    mapWidth = config.mapWidth;
    mapHeight = config.mapHeight;
    minScale = config.minScale;
    maxScale = config.maxScale;
    minx = -0.5f * mapWidth;
    maxx = 0.5f * mapWidth;
    miny = -0.5f * mapHeight;
    maxy = 0.5f * mapHeight;
}

std::vector<float> CameraForMap::SetBoundaryArray(float orthographicSize) {
    engine::Camera* cam = camera();
    if (!cam || !cam->orthographic()) return {};
    const glm::vec2 extent = viewExtent(orthographicSize);
    screenX = extent.x;
    screenY = extent.y;
    // The centre may come no nearer to an edge than half a view: a map 40 wide with a half view of
    // 8 leaves -12 to 12.
    std::vector<float> limits{minx + screenX, maxx - screenX, miny + screenY, maxy - screenY};
    // Only a size of exactly 0 stores the result; -1 reads the same current size but just returns
    // it. screenX and screenY change in either case.
    if (orthographicSize == 0.0f) boundaryArray_ = limits;
    return limits;
}

// With size 0 the stored limits are used as they stand, so callers refresh them first when the
// zoom or map may have changed. Without limits the position comes back unchanged, and z is never
// clamped.
glm::vec3 CameraForMap::GetSuitablePos(const glm::vec3& pos, float orthographicSize) {
    const std::vector<float> limits =
        orthographicSize == 0.0f ? boundaryArray_ : SetBoundaryArray(orthographicSize);
    if (limits.size() != 4 || limits[1] == kUnclampedRight) return pos;
    glm::vec3 out = pos;
    // The upper limit is applied last, so it wins when the view is wider
    // (or taller) than the map.
    if (out.x < limits[0]) out.x = limits[0];
    if (out.x > limits[1]) out.x = limits[1];
    if (out.y < limits[2]) out.y = limits[2];
    if (out.y > limits[3]) out.y = limits[3];
    return out;
}

void CameraForMap::SetSuitablePos(float aniTime) {
    engine::Camera* cam = camera();
    if (!cam) return;
    engine::Placement& place = cam->placement();
    const glm::vec3 target = GetSuitablePos(place.position(), 0.0f);
    if (aniTime > 0.0f && engine::tween::TweenRunner::currentOrNull()) {
        engine::tween::moveTo(place, target, aniTime);
    } else {
        place.setPosition(target);
    }
}

void CameraForMap::HandleBoundaryAndPosImmediately(float orthographicSize) {
    // SetBoundaryArray() stores nothing for a non-zero size, so the result is assigned here. A
    // perspective camera stores an empty list, which turns clamping off.
    boundaryArray_ = SetBoundaryArray(orthographicSize);
    SetSuitablePos(0.0f);
}

engine::Routine CameraForMap::HandleBoundaryAndPos(float orthographicSize, float aniTime,
                                                   float waitSeconds) {
    // The component can go away during the wait, so after resuming the routine goes through this
    // reference and stops if it is empty.
    engine::Ref<CameraForMap> self(this);
    co_await engine::seconds(waitSeconds);
    if (!self) co_return;
    self->boundaryArray_ = self->SetBoundaryArray(orthographicSize);
    self->SetSuitablePos(aniTime);
}

void CameraForMap::OrthographicCameraOptionChanged(bool orthographic) {
    if (engine::Camera* cam = camera()) cam->setOrthographic(orthographic);
}

std::string CameraForMap::GetTriggerSection() {
    std::erase_if(stayingSection_, [](const auto& section) { return !section; });
    if (stayingSection_.empty()) return "-1";
    if (stayingSection_.size() == 1) return stayingSection_.front()->name();
    // Distances are measured from this object, in three dimensions, and the sort reorders
    // stayingSection_ itself.
    const glm::vec3 self = placement().position();
    auto distance = [&self](const engine::Ref<engine::SceneObject>& section) {
        return glm::distance(section->placement().position(), self);
    };
    // Neighbours swap only when the later one is strictly nearer, so equal
    // distances keep their order.
    for (size_t pass = 0; pass + 1 < stayingSection_.size(); ++pass)
        for (size_t i = 0; i + 1 < stayingSection_.size() - pass; ++i)
            if (distance(stayingSection_[i + 1]) < distance(stayingSection_[i]))
                std::swap(stayingSection_[i], stayingSection_[i + 1]);
    std::string names;
    for (const auto& section : stayingSection_) {
        if (!names.empty()) names += ',';
        names += section->name();
    }
    return names;
}

glm::vec3 CameraForMap::screenToWorld(glm::vec3 screenPoint) const {
    engine::Camera* cam = camera();
    return cam ? cam->screenToWorld(screenPoint) : screenPoint;
}

engine::Ray CameraForMap::screenPointToRay(glm::vec2 screenPoint) const {
    engine::Camera* cam = camera();
    if (!cam) return engine::Ray{};
    return cam->screenPointToRay(glm::vec3(screenPoint, 0.0f));
}

LuaTouchDispatcher* CameraForMap::dispatcher() {
    if (!touchDispatcher_) touchDispatcher_ = LuaTouchDispatcher::GetTouchDispacher();
    return touchDispatcher_.get();
}

void CameraForMap::fitTriggerBox() {
    engine::Camera* cam = camera();
    const engine::Display& display = engine::Runtime::current().display();
    if (!box_ || !cam || display.height() == 0) return;
    const float size = cam->orthographicSize();
    const float aspect = static_cast<float>(display.width()) / static_cast<float>(display.height());
    box_->setSize({2.0f * size * aspect, 2.0f * size});
}

void CameraForMap::start() {
    box_ = sceneObject().getComponent<engine::BoxCollider>();
    fitTriggerBox();
}

void CameraForMap::onEnable() {
    if (!box_) start();
    // Presses on the map pick through this camera while its rig is on.
    if (auto* physics = engine::Physics::currentOrNull())
        physics->setPointerCamera(engine::Ref<engine::Component>(this));
    using namespace engine::gesture;
    pinch_ = std::make_shared<PinchRecogniser>();
    pinch_->setZoomSpeed(1.0f);
    pan_ = std::make_shared<PanRecogniser>();
    pinch_->allowTogether(*pan_);
    tap_ = std::make_shared<TapRecogniser>();
    long_ = std::make_shared<LongPressRecogniser>();
    long_->setMinDuration(kLongPressSeconds);
    engine::Ref<CameraForMap> self(this);
    // Wraps a member handler in a callback that holds a checked reference, so a gesture arriving
    // after the component is gone does nothing.
    auto to = [self](void (CameraForMap::*handler)(GestureRecogniser&)) {
        return [self, handler](GestureRecogniser& gesture) {
            if (self) (self.get()->*handler)(gesture);
        };
    };
    pinch_->setUpdateHandler(to(&CameraForMap::onPinch));
    pan_->setUpdateHandler(to(&CameraForMap::onPan));
    tap_->setUpdateHandler(to(&CameraForMap::onTap));
    long_->setUpdateHandler(to(&CameraForMap::onLongPress));
    if (GestureHub* hub = GestureHub::currentOrNull()) {
        hub->add(pinch_);
        hub->add(pan_);
        hub->add(tap_);
        hub->add(long_);
    }
}

void CameraForMap::onDisable() {
    // Gives up the pointer camera only if it is still this one; another camera that has taken over
    // keeps its place.
    if (auto* physics = engine::Physics::currentOrNull())
        if (physics->pointerCamera() == static_cast<engine::Component*>(this))
            physics->setPointerCamera(nullptr);
    if (auto* hub = engine::gesture::GestureHub::currentOrNull()) {
        for (GestureRecogniser* gesture : {static_cast<GestureRecogniser*>(pinch_.get()),
                                           static_cast<GestureRecogniser*>(pan_.get()),
                                           static_cast<GestureRecogniser*>(tap_.get()),
                                           static_cast<GestureRecogniser*>(long_.get())})
            if (gesture) hub->remove(*gesture);
    }
}

void CameraForMap::onTriggerEnter(const engine::ColliderRef& other) {
    engine::SceneObject* object = other.sceneObject();
    if (!object || !object->hasTag(kSectionTag)) return;
    engine::Ref<engine::SceneObject> section(object);
    // A repeated enter for the same section must not list it twice, or its name would appear twice
    // in GetTriggerSection().
    for (const auto& listed : stayingSection_)
        if (listed == section) return;
    stayingSection_.push_back(section);
}

void CameraForMap::onTriggerExit(const engine::ColliderRef& other) {
    engine::SceneObject* object = other.sceneObject();
    if (!object) return;
    engine::Ref<engine::SceneObject> section(object);
    std::erase_if(stayingSection_, [&section](const auto& listed) { return listed == section; });
}

// Size 0 makes the routine use the zoom in force when it wakes, not the one at this call. Handles
// collect until stopBoundaryRoutines() clears them.
void CameraForMap::startBoundaryRoutine(float waitSeconds) {
    boundaryRoutines_.push_back(startRoutine(HandleBoundaryAndPos(0.0f, 0.0f, waitSeconds)));
}

void CameraForMap::stopBoundaryRoutines() {
    for (const auto& handle : boundaryRoutines_)
        stopRoutine(handle);
    boundaryRoutines_.clear();
}

void CameraForMap::onTap(GestureRecogniser& gesture) {
    if (gesture.state() != GestureState::Ended) return;
    if (LuaTouchDispatcher* d = dispatcher()) d->dispatcherTouch(focusOf(gesture));
}

void CameraForMap::onLongPress(GestureRecogniser& gesture) {
    LuaTouchDispatcher* d = nullptr;
    if (gesture.state() == GestureState::Began) {
        if ((d = dispatcher())) d->DispaterTouchBegin(focusOf(gesture));
    } else if (gesture.state() == GestureState::Ended) {
        if ((d = dispatcher())) d->DispaterTouchEnd(focusOf(gesture));
    }
}

void CameraForMap::onPan(GestureRecogniser& gesture) {
    if (!isMove) return;
    auto& pan = static_cast<engine::gesture::PanRecogniser&>(gesture);
    // Sent in each state, so on Began the script gets this call before dispaterMoveBegin.
    if (LuaTouchDispatcher* d = dispatcher()) d->dispaterOnMove(focusOf(pan));
    engine::Camera* cam = camera();
    if (!cam) return;
    switch (pan.state()) {
        case GestureState::Began:
            totalTime = 0.0f;
            // Both hold the camera's world position, not a pointer position.
            startMousePosition = endPosition = cam->placement().position();
            // A flick still running ends at its target first, with its completion.
            engine::tween::completeTweens(cam->placement(), true);
            // Comes after the old flick is completed, because that completion clears bMapMoving
            // and reports the earlier pan's end.
            if (LuaTouchDispatcher* d = dispatcher()) d->dispaterMoveBegin(focusOf(pan));
            break;
        case GestureState::Executing:
            panStep(pan);
            break;
        case GestureState::Ended:
        case GestureState::Cancelled:
            panEnd(pan);
            break;
        default:
            break;
    }
}

void CameraForMap::panStep(const engine::gesture::PanRecogniser& pan) {
    engine::Camera* cam = camera();
    totalTime += static_cast<float>(engine::Runtime::current().frameTime().delta());
    // A delayed boundary move left from a pinch would otherwise shift the camera during the pan.
    stopBoundaryRoutines();
    const float d = cam->orthographic() ? 0.0f : kPerspectiveDepth;
    const glm::vec2 move = pan.delta() * kPanSpeed;
    // Origin minus moved point reverses the drag: dragging right moves the camera left, so the map
    // follows the finger. At size 5 on a screen 1080 pixels high, 100 pixels become 120 after
    // kPanSpeed, or 1.11 world units.
    const glm::vec3 step =
        cam->screenToWorld({0.0f, 0.0f, d}) - cam->screenToWorld({move.x, move.y, d});
    SetBoundaryArray(0.0f);
    engine::Placement& place = cam->placement();
    const glm::vec3 p = place.position();
    oldx = p.x;
    oldy = p.y;
    const glm::vec3 target = GetSuitablePos(p + step, 0.0f);
    place.setPosition(p + glm::vec3(target.x - oldx, target.y - oldy, 0.0f));
}

void CameraForMap::panEnd(const engine::gesture::PanRecogniser& pan) {
    engine::Camera* cam = camera();
    const glm::vec3 focus = focusOf(pan);
    // Slow pans, cancelled pans and a missing tween runner end at once, without a glide.
    if (totalTime > kFlickTime || pan.state() == GestureState::Cancelled ||
        !engine::tween::TweenRunner::currentOrNull()) {
        SetSuitablePos(0.0f);
        if (LuaTouchDispatcher* d = dispatcher()) d->dispatcherMoveEnd(focus);
        return;
    }
    // Blocks pinches in onPinch() until the glide completes.
    bMapMoving = true;
    engine::Placement& place = cam->placement();
    endPosition = place.position();
    const float travel = glm::length(pan.total());
    // Speed scales the distance already covered: 500 pixels in 0.1 s with a rate of 5000 gives k =
    // 1, so a camera that moved 2 units glides 2 more. No measured time means no glide.
    const float k = totalTime > 0.0f ? travel / totalTime / rate : 0.0f;
    inertia = glm::vec3(k * (endPosition.x - startMousePosition.x),
                        k * (endPosition.y - startMousePosition.y), 0.0f);
    // The camera keeps its depth; only x and y glide.
    const glm::vec3 target =
        GetSuitablePos({endPosition.x + inertia.x, endPosition.y + inertia.y, endPosition.z}, 0.0f);
    engine::Ref<CameraForMap> self(this);
    auto flick = engine::tween::moveTo(place, target, scrollTime);
    flick->onUpdate([self] {
        if (!self) return;
        self->SetBoundaryArray(0.0f);
        self->SetSuitablePos(0.0f);
    });
    // The script hears of the move's end only now, with the focus from when the pan ended.
    flick->onComplete([self, focus] {
        if (!self) return;
        self->bMapMoving = false;
        if (LuaTouchDispatcher* d = self->dispatcher()) d->dispatcherMoveEnd(focus);
    });
}

void CameraForMap::onPinch(GestureRecogniser& gesture) {
    auto& pinch = static_cast<engine::gesture::PinchRecogniser&>(gesture);
    if (bMapMoving || !camera()) return;
    if (pinch.state() == GestureState::Executing) {
        const float m = pinch.scale();
        if (m == 1.0f) return;
        if (LuaTouchDispatcher* d = dispatcher()) {
            d->dispaterScaleChanged();
            fitTriggerBox();
        }
        // Spreading the fingers zooms in: scale 1.1 gives factor 0.9, taking size 10 to 9.
        pinchStep(2.0f - m);
    } else if (pinch.state() == GestureState::Ended || pinch.state() == GestureState::Cancelled) {
        pinchEnd();
    }
}

void CameraForMap::pinchStep(float factor) {
    engine::Camera* cam = camera();
    engine::Placement& place = cam->placement();
    if (cam->orthographic()) {
        float size = factor * cam->orthographicSize();
        // With the default values the extremities lie outside minScale and maxScale, which leaves
        // elastic room for pinchEnd() to spring back from. A factor of zero or less ends at the
        // minimum too.
        if (size < minScaleExtremity) size = minScaleExtremity;
        if (size > maxScaleExtremity) size = maxScaleExtremity;
        // The camera moves inside the limits of the new size before that size is set, so a zoom
        // out does not first uncover the area past the map's edge.
        boundaryArray_ = SetBoundaryArray(size);
        SetSuitablePos(0.0f);
        cam->setOrthographicSize(size);
        return;
    }
    const glm::vec3 p = place.position();
    float distance = factor * std::fabs(p.z);
    if (distance < kMinDistance) distance = kMinDistance;
    if (distance > kMaxDistance) distance = kMaxDistance;
    const glm::vec3 forward = glm::normalize(place.directionToWorld({0.0f, 0.0f, 1.0f}));
    // Backs the camera off along its view direction from its own x and y on the z = 0 plane.
    // Facing straight along z from z = -10, a factor of 0.9 gives z = -9.
    place.setPosition(glm::vec3(p.x, p.y, 0.0f) - forward * distance);
}

// Sizes outside minScale to maxScale return to the limit they passed, so 15.6 with a maximum of 15
// goes back to 15. Each branch then starts a boundary routine, because the permitted camera area
// depends on the final size.
void CameraForMap::pinchEnd() {
    engine::Camera* cam = camera();
    const float size = cam->orthographicSize();
    const bool runner = engine::tween::TweenRunner::currentOrNull() != nullptr;
    if ((size > maxScale || size < minScale) && runner) {
        engine::tween::orthoSizeTo(*cam, size > maxScale ? maxScale : minScale, kSpringSeconds);
        startBoundaryRoutine(kSpringWait);
    } else if (size > maxScale || size < minScale) {
        cam->setOrthographicSize(size > maxScale ? maxScale : minScale);
        startBoundaryRoutine(0.0f);
    } else {
        startBoundaryRoutine(kSettleWait);
    }
}

}  // namespace city
