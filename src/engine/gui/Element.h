#pragma once

#include <functional>
#include <string>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "engine/gui/PaintSource.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine::gui {

class Group;
class Stage;

// Base of everything the UI shows. Coordinates are stage pixels with y down;
// `position` is the top-left corner in the parent before scale and rotation,
// which both turn around the pivot (a fraction of the size). An element is
// owned by its parent group, or by the stage while it has none.
class Element : public Object {
public:
    using Callback = std::function<void()>;

    Element();
    ~Element() override;

    glm::vec2 position() const { return position_; }
    void setPosition(glm::vec2 position);
    glm::vec2 size() const { return size_; }
    void setSize(glm::vec2 size);
    glm::vec2 pivot() const { return pivot_; }
    void setPivot(glm::vec2 pivot);
    glm::vec2 scale() const { return scale_; }
    void setScale(glm::vec2 scale);
    // Degrees, clockwise on screen.
    float rotation() const { return rotation_; }
    void setRotation(float degrees);
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    // An untouchable element and everything under it are skipped by hit tests.
    bool touchable() const { return touchable_; }
    void setTouchable(bool touchable);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& userData() const { return userData_; }
    void setUserData(std::string data) { userData_ = std::move(data); }

    Group* parent() const { return parent_; }
    // The stage this element is shown on, or null while it is not on one.
    Stage* stage() const;
    bool onStage() const { return stage() != nullptr; }
    // Leaves the parent and frees the element and its children; handles read null.
    void dispose();

    // Local pixels (0..size) to the parent's pixels.
    glm::mat3 localToParent() const;
    // Local pixels to stage pixels, through every parent.
    glm::mat3 localToStage() const;
    glm::vec2 stageToLocal(glm::vec2 stagePoint) const;
    bool containsLocal(glm::vec2 local) const;

    // Whether the element itself (not its children) takes touches inside its rect.
    virtual bool catchesTouches() const { return true; }
    // What the element draws across its rect; false when it draws nothing itself.
    virtual bool paintSource(PaintSource& out) const { return false; }
    // Brings what it draws up to date; the painter calls it on the main thread
    // before the rows are shared out.
    virtual void prepareToPaint() {}

    void setOnAddedToStage(Callback callback) { onAdded_ = std::move(callback); }
    void setOnRemovedFromStage(Callback callback) { onRemoved_ = std::move(callback); }

protected:
    // Tells the stage that what it shows or hit-tests has changed.
    void changed();
    virtual void stageChanged(bool added);
    void teardown() override;

private:
    friend class Group;

    glm::vec2 position_{0.0f};
    glm::vec2 size_{0.0f};
    glm::vec2 pivot_{0.0f};
    glm::vec2 scale_{1.0f};
    float rotation_ = 0.0f;
    float alpha_ = 1.0f;
    bool visible_ = true;
    bool touchable_ = true;
    int tag_ = 0;
    std::string userData_;
    Group* parent_ = nullptr;
    Callback onAdded_;
    Callback onRemoved_;
};

}  // namespace engine::gui
