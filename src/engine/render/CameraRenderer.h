#pragma once

namespace engine {

class Camera;

// Draws one camera: its effects' pre-cull step, clearing its image,
// collecting the active, enabled renderers on layers it sees, ordering them
// (render queue, then sorting order, then farthest first, then scene order),
// drawing them, and its effects' image and post-render steps.
class CameraRenderer {
public:
    static void render(Camera& camera);
};

}  // namespace engine
