#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "engine/gui/Stage.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {
class Element;
class Graph;
class Image;
}  // namespace engine::gui

namespace city {

// Up to six models rendered by their own camera into a texture that a UI
// image shows over the holder graph's rect. The camera sees only the render
// layer and draws on demand: every frame while the image is on stage.
class RenderImage {
public:
    using ObjectCallback = std::function<void(engine::SceneObject*)>;
    static constexpr int RENDER_LAYER = 8;
    static constexpr int HIDDEN_LAYER = 10;
    static constexpr int kSlots = 6;

    explicit RenderImage(engine::gui::Graph& holder);
    ~RenderImage();
    RenderImage(const RenderImage&) = delete;
    RenderImage& operator=(const RenderImage&) = delete;

    engine::SceneObject* modelRoot() const { return modelRoot_.get(); }
    engine::Camera* camera() const { return camera_.get(); }
    engine::gui::Image* image() const { return image_.get(); }
    engine::SceneObject* root() const { return root_.get(); }
    engine::RenderTarget* renderTexture() const { return renderTexture_.get(); }
    engine::SceneObject* modelAt(int index) const;
    int width() const { return width_; }
    int height() const { return height_; }
    bool cacheTexture() const { return cacheTexture_; }
    void setCacheTexture(bool on) { cacheTexture_ = on; }

    // Loads the camera template of a bundle address and sets up from it.
    void InitCamera(const std::string& uri, ObjectCallback func);
    // Sets up from a camera instance (its object must carry a camera).
    void setUp(engine::SceneObject& cameraObject);
    void AddModelAt(const std::string& uri, int index, ObjectCallback func);
    // An instance of the template (an object template or a live object) in the slot.
    engine::SceneObject* addModelFrom(const engine::Object& original, int index);
    void RemoveModelAt(int index);
    void RemoveAllModel();
    void SetModelState(int state);
    // Sends every model whose "Show" state has played through back to state 0.
    void isOver();
    // The "Game/FullScreen" quad behind the models: the part of image1 (and of
    // image2, as the second texture) that lies under the render image.
    void SetBackground(engine::gui::Element& image1, engine::gui::Element* image2 = nullptr);
    engine::SceneObject* background() const { return background_.get(); }

    // The texture rectangle (x, y, width, height, v up) that a local rectangle
    // (x, y, width, height, y down) covers on an image of imageSize showing
    // uvRect of a texture of textureSize pixels, optionally through a
    // nine-slice grid given in texture pixels.
    static glm::vec4 imageUVRect(glm::vec4 local, glm::vec2 imageSize, glm::vec4 uvRect,
                                 glm::vec2 textureSize, std::optional<glm::vec4> grid = {});
    void Dispose();

    // One render into the texture; nothing without one.
    void render();

private:
    void addedToStage();
    void removedFromStage();
    static void setLayers(engine::SceneObject& object, int layer);

    engine::Ref<engine::SceneObject> modelRoot_;
    engine::Ref<engine::Camera> camera_;
    engine::Ref<engine::gui::Image> image_;
    engine::Ref<engine::SceneObject> root_;
    engine::Ref<engine::SceneObject> background_;
    engine::Ref<engine::RenderTarget> renderTexture_;
    std::array<engine::Ref<engine::SceneObject>, kSlots> modelList_;
    int width_ = 0;
    int height_ = 0;
    bool cacheTexture_ = true;
    engine::gui::Stage::TimerId timer_{};
    bool rendering_ = false;
};

}  // namespace city
