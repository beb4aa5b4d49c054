/*
 * Places elements one below another and resizes a background loader to fit. construct() has to run
 * first: it looks the background up and resets the margins. Insert fixes an item's position once,
 * while changes to width, margins or contents end in RefreshBackgroud(), which measures the items'
 * heights afresh.
 */
#include "ui/ExList.h"

#include <algorithm>

#include "engine/gui/Loader.h"

namespace city {

using engine::gui::Element;
using engine::gui::Loader;

void ExList::construct() {
    items_.clear();
    background_ = engine::Ref<Loader>(dynamic_cast<Loader*>(childByName(kBackgroundChild)));
    itemCount_ = 0.0f;
    itemWidth_ = background_ ? background_->size().x : 0.0f;
    boundTop_ = boundBottom_ = boundLeft_ = boundRight_ = 0.0f;
    RefreshBackgroud();
}

Loader* ExList::background() const {
    return background_.get();
}

void ExList::SetBackground(const std::string& url) {
    if (background_) background_->setUrl(url);
}

void ExList::SetWidth(float width) {
    itemWidth_ = width;
    RefreshBackgroud();
}

// Only the background follows new margins; items already inserted keep their positions.
void ExList::SetBound(float top, float bottom, float left, float right) {
    boundTop_ = top;
    boundBottom_ = bottom;
    boundLeft_ = left;
    boundRight_ = right;
    RefreshBackgroud();
}

float ExList::stackHeight(size_t count) const {
    float height = 0.0f;
    for (size_t i = 0; i < std::min(count, items_.size()); ++i)
        if (items_[i]) height += items_[i]->size().y;
    return height;
}

void ExList::Insert(Element& item) {
    addChild(item);
    // Measured before the item joins items_, so its own height is left out: with top margin 10 and
    // items 20 and 30 high, the third lands at y = 60.
    const float y = boundTop_ + stackHeight(items_.size());
    items_.emplace_back(&item);
    item.setPosition({boundLeft_, y});
    itemCount_ += 1.0f;
    RefreshBackgroud();
}

void ExList::Clear() {
    for (auto& item : items_)
        if (item) {
            removeChild(*item);
            item->dispose();
        }
    items_.clear();
    itemCount_ = 0.0f;
    RefreshBackgroud();
}

void ExList::RefreshBackgroud() {
    if (!background_) return;
    // The count is a float, and converting a negative one to size_t would be undefined, hence the
    // clamp.
    const float height =
        boundTop_ + boundBottom_ + stackHeight(static_cast<size_t>(std::max(0.0f, itemCount_)));
    background_->setSize({itemWidth_ + boundLeft_ + boundRight_, height});
}

}  // namespace city
