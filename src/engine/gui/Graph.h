#pragma once

#include <memory>

#include "engine/gui/Element.h"
#include "engine/gui/ObjectHolder.h"

namespace engine::gui {

// An element that shows a scene object (through its holder) across its rect.
class Graph : public Element {
public:
    Graph();
    ~Graph() override;

    ObjectHolder* holder() const { return holder_.get(); }
    // Shows the object (null shows nothing); the previous holder goes.
    ObjectHolder& hold(Ref<SceneObject> object);
    void release();

    // Draws the held object's image for this frame; the painter calls it
    // before it shares out rows.
    void prepare();
    bool paintSource(PaintSource& out) const override;

private:
    std::unique_ptr<ObjectHolder> holder_;
    RenderTarget* image_ = nullptr;
};

}  // namespace engine::gui
