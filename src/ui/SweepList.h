#pragma once

#include <memory>
#include <string>

#include "engine/gui/Group.h"
#include "engine/gui/ObjectPool.h"

namespace engine::gui {
class UiSwipe;
}

namespace city {

// A sideways carousel: children stand side by side, a swipe drags them, the
// three in the middle show at full size and those towards either edge shrink
// and bunch up; when the finger lifts the row snaps three items into the
// middle. Items come from and go back to a pool keyed by item URL.
class SweepList : public engine::gui::Group {
public:
    SweepList();
    ~SweepList() override;

    // The swipe (once on a stage's runtime) and the layout.
    void construct();
    // Zone borders from the list's width and the item fields; the offset starts again.
    void layout();

    float ChangeWidth = 0.0f;
    float p1 = 0.0f, p2 = 0.0f, p3 = 0.0f, p4 = 0.0f;
    float MinScale = 0.9f;
    float MaxScale = 1.0f;
    float MinSpeed = 0.2f;
    float ItemWidth = 185.0f;
    float MaxWidth = 0.0f;
    float beforeMoveX = 0.0f;
    float MoveOffset = 0.0f;

    engine::gui::ObjectPool& itemPool() { return pool_; }
    engine::gui::UiSwipe* gesture() const { return swipe_.get(); }

    void MoveItem();
    void RemoveChildToPoolAt(int index);
    void RemoveChildToPool(engine::gui::Element& child);
    void RemoveChildrenToPool(int beginIndex = 0, int endIndex = -1);
    engine::gui::Element& AddItemFromPool(const std::string& url);
    engine::gui::Element& GetFromPool(const std::string& url);

    void FixItemPos();
    float CalculateOffset(int index) const;
    float CaculateScale(float pos) const;
    void Refresh();

    // The swipe's steps, with the gesture's x (the sum of its moves).
    void swipeBegan(float x);
    void swipeMoved(float x);
    void swipeEnded();

protected:
    void teardown() override;

private:
    void ReturnToPool(engine::gui::Element& obj);

    engine::gui::ObjectPool pool_;
    std::unique_ptr<engine::gui::UiSwipe> swipe_;
};

}  // namespace city
