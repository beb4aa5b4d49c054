/*
 * Shows the image its holder draws: prepare() must run before paintSource(), which has nothing to
 * give until then.
 */
#include "engine/gui/Graph.h"

#include <cmath>

namespace engine::gui {

Graph::Graph() = default;
Graph::~Graph() = default;

ObjectHolder& Graph::hold(Ref<SceneObject> object) {
    holder_ = std::make_unique<ObjectHolder>(std::move(object));
    // The image came from the previous holder, so it is forgotten with it.
    image_ = nullptr;
    changed();
    return *holder_;
}

void Graph::release() {
    holder_.reset();
    image_ = nullptr;
    changed();
}

void Graph::prepare() {
    // Rounds up so that a fractional size is fully covered: 100.2 asks for 101 pixels.
    image_ = holder_ ? holder_->draw(static_cast<int>(std::ceil(size().x)),
                                     static_cast<int>(std::ceil(size().y)))
                     : nullptr;
}

bool Graph::paintSource(PaintSource& out) const {
    if (!image_ || !holder_) return false;
    out = {image_,
           {0.0f, 0.0f, float(image_->width()), float(image_->height())},
           glm::vec4(1.0f),
           BlendMode::Normal,
           holder_->clippedByMasks()};
    return true;
}

}  // namespace engine::gui
