/*
 * Runs a horizontal carousel from one swipe gesture. The layout step derives the zone borders p1
 * to p4 from the list's width and the item fields; swipe moves then add to MoveOffset, which
 * MoveItem turns into a position and scale per child index. Lifting the finger snaps the row by
 * where the children stand at that moment. Pool calls add and remove items, and Refresh places
 * them by tag from p2, so the borders must be laid out before items are added.
 */
#include "ui/SweepList.h"

#include "engine/gui/Stage.h"
#include "engine/gui/UiSwipe.h"

namespace city {

using engine::gui::Element;

SweepList::SweepList() = default;
SweepList::~SweepList() = default;

// Can run again: the swipe is made once, as soon as a stage exists, while the layout starts over
// each time.
void SweepList::construct() {
    if (!swipe_)
        if (engine::gui::Stage* stage = engine::gui::Stage::currentOrNull()) {
            swipe_ = std::make_unique<engine::gui::UiSwipe>(stage->runtime(), *this);
            swipe_->setOnBegin([this] { swipeBegan(swipe_->position().x); });
            swipe_->setOnMove([this] { swipeMoved(swipe_->position().x); });
            swipe_->setOnEnd([this] { swipeEnded(); });
        }
    layout();
}

void SweepList::layout() {
    ChangeWidth = ItemWidth * MinScale;
    MoveOffset = 0.0f;
    beforeMoveX = 0.0f;
    MaxWidth = ItemWidth * 2.0f;
    // With width 1000 and the default fields, ChangeWidth is 166.5 and p1 to p4 are 33.5, 200, 570
    // and 736.5.
    p1 = size().x * 0.5f - MaxWidth * 0.5f - ChangeWidth - 115.0f;
    p2 = p1 + ChangeWidth;
    p3 = p2 + MaxWidth;
    p4 = p3 + ChangeWidth;
}

float SweepList::CalculateOffset(int index) const {
    // With those borders, index 0 at offset 0 gives b = 0, left of p1, so x is 33.5; index 1 keeps
    // its 185.
    const float b = static_cast<float>(index) * ItemWidth + MoveOffset;
    if (b < p1) return p1 + b * MinSpeed;
    if (b > p4) return b * MinSpeed + p3;
    return b;
}

float SweepList::CaculateScale(float x) const {
    if (x < p1) return MinScale;
    // For x = 185 this is 0.9 + 151.5 * 0.1 / 166.5, about 0.99.
    if (x <= p2) return MinScale + (x - p1) * (MaxScale - MinScale) / ChangeWidth;
    if (x < p3) return MaxScale;
    if (x <= p4) return MaxScale - (x - p3) * (MaxScale - MinScale) / ChangeWidth;
    return MinScale;
}

void SweepList::MoveItem() {
    for (int i = 0; i < childCount(); ++i) {
        Element& child = *childAt(i);
        const float x = CalculateOffset(i);
        child.setPosition({x, child.position().y});
        const float s = CaculateScale(x);
        child.setScale({s, s});
    }
}

void SweepList::swipeBegan(float x) {
    beforeMoveX = x;
}

void SweepList::swipeMoved(float x) {
    if (childCount() == 0) return;
    const float move = x - beforeMoveX;
    // A refused move leaves beforeMoveX alone, so the next accepted one covers the distance since
    // the last stored x.
    if (move > 0 && childAt(0)->position().x > p2) return;
    if (move < 0 && childAt(childCount() - 1)->position().x < p3) return;
    MoveOffset += move;
    MoveItem();
    beforeMoveX = x;
}

void SweepList::swipeEnded() {
    FixItemPos();
}

void SweepList::FixItemPos() {
    const int n = childCount();
    if (n <= 3) return;
    int first = 0;
    // The first child at most half an item left of p2 leads the middle three; if none qualifies,
    // child 0 does.
    for (int k = 0; k < n; ++k)
        if (childAt(k)->position().x >= p2 - ItemWidth * 0.5f) {
            first = k;
            break;
        }
    for (int k = 0; k < n; ++k) {
        Element& child = *childAt(k);
        float x = 0.0f;
        float s = MinScale;
        if (k < first) {
            x = p1 - static_cast<float>(first - k) * ItemWidth * MinScale * MinSpeed + 20.0f;
        } else if (k < first + 3) {
            x = p2 + static_cast<float>(k - first) * ItemWidth;
            s = 1.0f;
        } else {
            x = p4 + static_cast<float>(k - first - 3) * ItemWidth * MinScale * MinSpeed + 20.0f;
        }
        child.setScale({s, s});
        child.setPosition({x, child.position().y});
    }
}

void SweepList::Refresh() {
    for (int i = 0; i < childCount(); ++i) {
        Element& child = *childAt(i);
        child.setPosition({static_cast<float>(child.tag()) * ItemWidth + p2, 0.0f});
    }
}

Element& SweepList::GetFromPool(const std::string& url) {
    Element& element = pool_.get(url);
    element.setVisible(true);
    return element;
}

Element& SweepList::AddItemFromPool(const std::string& url) {
    Element& element = GetFromPool(url);
    element.setPivot({0.5f, 0.5f});
    addChild(element);
    Refresh();
    return element;
}

void SweepList::ReturnToPool(Element& obj) {
    // An element the pool did not hand out stays with the stage.
    if (!pool_.put(obj)) removeChild(obj);
}

void SweepList::RemoveChildToPoolAt(int index) {
    Element* child = childAt(index);
    if (!child) return;
    ReturnToPool(*child);
    Refresh();
}

void SweepList::RemoveChildToPool(Element& child) {
    if (childIndex(child) < 0) return;
    ReturnToPool(child);
}

void SweepList::RemoveChildrenToPool(int beginIndex, int endIndex) {
    const int count = childCount();
    if (endIndex < 0 || endIndex >= count) endIndex = count - 1;
    for (int i = beginIndex; i <= endIndex; ++i) {
        // Each return takes a child out, so the next one slides to beginIndex: 1 to 3 reads index
        // 1 three times.
        Element* child = childAt(beginIndex);
        if (!child) break;
        ReturnToPool(*child);
    }
}

void SweepList::teardown() {
    // The swipe goes first because its callbacks use this list.
    swipe_.reset();
    pool_.clear();
    Group::teardown();
}

}  // namespace city
