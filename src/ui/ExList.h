#pragma once

#include <string>
#include <vector>

#include "engine/gui/Group.h"
#include "engine/scene/Ref.h"

namespace engine::gui {
class Loader;
}

namespace city {

// Stacks inserted components top to bottom inside margins and keeps the
// child loader "background" sized to the stack. Heights are read when an
// item goes in: an item that grows later does not push the ones after it.
class ExList : public engine::gui::Group {
public:
    static constexpr const char* kBackgroundChild = "background";

    // Finds the background among the children (the package's, once built).
    void construct();

    engine::gui::Loader* background() const;
    const std::vector<engine::Ref<engine::gui::Element>>& items() const { return items_; }
    float itemWidth() const { return itemWidth_; }
    float itemCount() const { return itemCount_; }
    float boundTop() const { return boundTop_; }
    float boundBottom() const { return boundBottom_; }
    float boundLeft() const { return boundLeft_; }
    float boundRight() const { return boundRight_; }

    void SetBackground(const std::string& url);
    void SetWidth(float width);
    void SetBound(float top, float bottom, float left, float right);
    void Insert(engine::gui::Element& item);
    void Clear();
    void RefreshBackgroud();

private:
    float stackHeight(size_t count) const;

    engine::Ref<engine::gui::Loader> background_;
    std::vector<engine::Ref<engine::gui::Element>> items_;
    float itemWidth_ = 0.0f;
    float itemCount_ = 0.0f;
    float boundTop_ = 0.0f;
    float boundBottom_ = 0.0f;
    float boundLeft_ = 0.0f;
    float boundRight_ = 0.0f;
};

}  // namespace city
