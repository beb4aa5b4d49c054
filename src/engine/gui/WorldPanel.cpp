/*
 * Shows a UI component on a flat quad in the world and finds which of its elements lies under a
 * screen point. setUrl() builds the component, draw() paints it into an image and puts that image
 * on the quad, and hitTest() goes the other way, from the screen through the camera to panel
 * pixels and down the element tree. Drawing and hit-testing both rely on placement() and
 * pixelsPerUnit_, so the two must keep the same mapping.
 */
#include "engine/gui/WorldPanel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat4x4.hpp>

#include "engine/gui/Group.h"
#include "engine/gui/Package.h"
#include "engine/gui/Packages.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {
namespace {

// Topmost first, as drawn: later children over earlier ones. A masked part
// passes only inside its group's mask rect (outside it when reversed).
Element* hitIn(const Group& group, glm::vec2 local, int depth) {
    // The mask is tested once for the whole group. Equal flags mean that the point is on the
    // clipped side, for example outside (false) a normal mask (reversed false), and then no child
    // can be hit.
    if (const Element* mask = group.mask(); mask && mask->visible()) {
        const glm::vec2 inMask(glm::inverse(mask->localToParent()) * glm::vec3(local, 1.0f));
        const bool inside = mask->containsLocal(inMask);
        if (inside == group.maskReversed()) return nullptr;
    }
    for (int i = group.childCount() - 1; i >= 0; --i) {
        Element& child = *group.childAt(i);
        if (!child.visible() || !child.touchable() || &child == group.mask()) continue;
        const glm::vec2 inner(glm::inverse(child.localToParent()) * glm::vec3(local, 1.0f));
        // What lies inside a subgroup is tried before the subgroup itself; the depth limit bounds
        // the recursion.
        if (auto* sub = dynamic_cast<const Group*>(&child); sub && depth < Package::kMaxDepth * 4)
            if (Element* hit = hitIn(*sub, inner, depth + 1)) return hit;
        if (child.catchesTouches() && child.containsLocal(inner)) return &child;
    }
    return nullptr;
}

}  // namespace

void WorldPanel::setUrl(std::string url) {
    Element& made = Packages::instance().createObject(url);
    // Checked before the old content is disposed, so an address of the wrong kind leaves the panel
    // showing what it had.
    if (!dynamic_cast<Group*>(&made)) {
        made.dispose();
        throw PackageError("a world panel shows a component, not '" + url + "'");
    }
    if (content_) content_->dispose();
    content_ = Ref<Element>(made);
    url_ = std::move(url);
}

Group* WorldPanel::content() const {
    return content_ ? static_cast<Group*>(content_.get()) : nullptr;
}

void WorldPanel::setPixelsPerUnit(float pixels) {
    // Written as a negation so that NaN is refused as well.
    if (!(pixels > 0.0f)) throw std::invalid_argument("pixels per unit must be above 0");
    pixelsPerUnit_ = pixels;
}

glm::vec2 WorldPanel::screenToPanel(glm::vec2 screenPoint, const Camera& camera) const {
    // Where the ray through the point meets the panel's plane.
    const glm::mat4 toLocal = glm::inverse(placement().localToWorldMatrix());
    const glm::vec3 nearWorld = camera.screenToWorld({screenPoint, 0.0f});
    const glm::vec3 farWorld = camera.screenToWorld({screenPoint, 1.0f});
    const glm::vec3 a(toLocal * glm::vec4(nearWorld, 1.0f));
    const glm::vec3 b(toLocal * glm::vec4(farWorld, 1.0f));
    // With a.z = -2 and b.z = 8, t is 0.2 and z at the hit is 0. A ray parallel to the panel takes
    // t = 0 in place of a division by zero.
    const float t = (b.z != a.z) ? -a.z / (b.z - a.z) : 0.0f;
    const glm::vec3 on = a + (b - a) * t;
    const glm::vec2 size = content_ ? content_->size() : glm::vec2(0.0f);
    // The origin moves from the centre to the top left and y flips: on a 200 by 100 panel at 100
    // pixels per unit, (0.5, 0.25) becomes (150, 25).
    return {on.x * pixelsPerUnit_ + size.x * 0.5f, size.y * 0.5f - on.y * pixelsPerUnit_};
}

Element* WorldPanel::hitTest(glm::vec2 screenPoint, const Camera& camera) const {
    Group* root = content();
    if (!root || !root->visible() || !root->touchable() || !isRunning()) return nullptr;
    const glm::vec2 local = screenToPanel(screenPoint, camera);
    if (Element* hit = hitIn(*root, local, 0)) return hit;
    return root->catchesTouches() && root->containsLocal(local) ? root : nullptr;
}

Element* WorldPanel::hitTestAll(glm::vec2 screenPoint, const Camera& camera) {
    std::vector<WorldPanel*> panels;
    Runtime::current().scene().forEach(
        [&panels](SceneObject& object) {
            for (auto* panel : object.getComponents<WorldPanel>())
                panels.push_back(panel);
            return true;
        },
        false);
    // The stable sort keeps panels of equal order in the order the scene gave them.
    std::stable_sort(panels.begin(), panels.end(), [](const WorldPanel* a, const WorldPanel* b) {
        return a->sortingOrder() > b->sortingOrder();
    });
    for (WorldPanel* panel : panels)
        if (Element* hit = panel->hitTest(screenPoint, camera)) return hit;
    return nullptr;
}

void WorldPanel::draw(RenderContext& context) {
    Group* root = content();
    if (!root || !root->visible()) return;
    const int width = static_cast<int>(root->size().x), height = static_cast<int>(root->size().y);
    if (width <= 0 || height <= 0) return;
    RenderSystem* render = RenderSystem::currentOrNull();
    // -2 stands for no render system; being negative, it forces a repaint at each draw.
    const long long frame = render ? render->renderedFrames() : -2;
    if (!image_ || image_->width() != width || image_->height() != height) {
        image_ = RenderTarget::create(width, height, 0);
        paintedFrame_ = -1;
    }
    // Every camera of a rendered frame shows the same picture: painted once.
    if (paintedFrame_ != frame || frame < 0) {
        // Cleared first, or the previous picture would show through where the tree paints nothing.
        auto& pixels = image_->pixelsForWriting();
        std::memset(pixels.data(), 0, pixels.size());
        painter_.paintTree(*root, *image_);
        paintedFrame_ = frame;
    }
    const float w = width / pixelsPerUnit_ * 0.5f, h = height / pixelsPerUnit_ * 0.5f;
    const glm::mat4 toWorld = placement().localToWorldMatrix();
    auto corner = [&](float x, float y) { return glm::vec3(toWorld * glm::vec4(x, y, 0, 1)); };
    context.drawQuad({corner(-w, -h), corner(-w, h), corner(w, h), corner(w, -h)},
                     {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0)}, color,
                     image_.get(), baseMaterial().get());
}

void WorldPanel::onDestroy() {
    if (content_) content_->dispose();
    content_ = nullptr;
    image_ = nullptr;
    Drawable::onDestroy();
}

}  // namespace engine::gui
