#pragma once

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/gui/StagePainter.h"
#include "engine/render/Drawable.h"
#include "engine/render/RenderTarget.h"

namespace engine {
class Camera;
}

namespace engine::gui {

class Element;
class Group;

// A package component shown in the world by its scene object: centred on
// the object, `pixelsPerUnit` UI pixels to a world unit, drawn by the cameras
// in the order of its sorting order, and hit-tested through a camera.
class WorldPanel : public Drawable {
public:
    static constexpr float kPixelsPerUnit = 100.0f;

    const std::string& url() const { return url_; }
    // Makes the component of a "ui://package/item" address (the old one is
    // disposed); throws PackageError when the address names no component.
    void setUrl(std::string url);
    // The component shown; null before a URL is set.
    Group* content() const;

    int sortingOrder() const { return drawOrder(); }
    // Takes effect at the next frame drawn, with no rebuild.
    void setSortingOrder(int order) { setDrawOrder(order); }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    void setPixelsPerUnit(float pixels);
    glm::vec4 color{1.0f};

    // UI pixels of the component under a screen point seen through the camera.
    glm::vec2 screenToPanel(glm::vec2 screenPoint, const Camera& camera) const;
    // The topmost visible touchable element there, or null.
    Element* hitTest(glm::vec2 screenPoint, const Camera& camera) const;
    // The hit of every active panel, the highest sorting order first; null when none.
    static Element* hitTestAll(glm::vec2 screenPoint, const Camera& camera);

    void draw(RenderContext& context) override;
    void onDestroy() override;

protected:
    int defaultRenderQueue() const override { return 3000; }

private:
    Ref<Element> content_;
    std::string url_;
    float pixelsPerUnit_ = kPixelsPerUnit;
    Ref<RenderTarget> image_;
    long long paintedFrame_ = -1;
    StagePainter painter_;
};

}  // namespace engine::gui
