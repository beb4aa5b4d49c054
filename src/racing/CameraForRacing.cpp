/*
 * Sizes and places the racing camera from the track's width and the screen's shape; without a
 * track the camera stays as it is.
 */
#include "racing/CameraForRacing.h"

#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "racing/TrackMgr.h"

namespace city {

// With 100 pixels of art to a unit, a 720 pixel road on a 720x1280 screen gives 1280 / 720 * 720 /
// 100 * 0.5 = 6.4.
float CameraForRacing::sizeFor(float trackWidth, int screenWidth, int screenHeight) {
    if (screenWidth <= 0) return 0.0f;
    return static_cast<float>(screenHeight) / static_cast<float>(screenWidth) * trackWidth /
           100.0f * 0.5f;
}

void CameraForRacing::SetRacingCamera() {
    TrackMgr* track = TrackMgr::inst();
    if (!track) return;
    const engine::Display& screen = engine::Runtime::current().display();
    const float size = sizeFor(track->trackWidth, screen.width(), screen.height());
    if (auto* camera = sceneObject().getComponent<engine::Camera>()) {
        camera->setOrthographic(true);
        camera->setOrthographicSize(size);
    }
    // The orthographic size is half the view's height, so raising the camera by it puts the lower
    // edge at y = 0.
    placement().setPosition({0.0f, size, -5.0f});
}

}  // namespace city
