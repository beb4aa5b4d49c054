/*
 * Lays out a row of items that shrink and slow down towards both ends, and lets a finger drag it
 * sideways. Each item's place comes from its tag and the shared MoveOffset, so tags must be set
 * before MoveItem or Refresh runs. A drag changes the offset and lays the row out again until an
 * end item reaches its limit; lifting the finger snaps a row of more than three items. Items can
 * also be taken from and returned to a pool by url.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiPackageFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/ObjectPool.h"
#include "engine/gui/UiSwipe.h"
#include "ui/SweepList.h"

namespace city {
namespace {

using engine::gui::Element;
using engine::gui::Image;

struct Placed {
    float x;
    float scale;
};

class SweepRows : public UiPackageFixture {
protected:
    SweepRows() {
        list_ = &make<SweepList>("sweep", {0, 0}, {1136, 300});
        list_->setOpaque(true);
        stage().addChild(*list_);
        // construct() runs once the list has its size and its place on the stage; the zone borders
        // are computed from the width of 1136.
        list_->construct();
    }

    void fill(int count) {
        for (int i = 0; i < count; ++i) {
            auto& item = make<Image>("item", {0, 0}, {185, 100});
            // The tag is the item's index in the row, and the layout reads it from there.
            item.setTag(i);
            list_->addChild(item);
        }
        list_->MoveItem();
    }

    void expectRow(const std::vector<Placed>& want, const char* when) {
        // A wrong count ends this helper at once, so the loop cannot index past the end of want.
        ASSERT_EQ(list_->childCount(), static_cast<int>(want.size())) << when;
        for (int i = 0; i < list_->childCount(); ++i) {
            const Element& child = *list_->childAt(i);
            EXPECT_NEAR(child.position().x, want[i].x, 1e-3f) << when << ", child " << i;
            EXPECT_NEAR(child.scale().x, want[i].scale, 1e-4f) << when << ", child " << i;
            EXPECT_EQ(child.scale().x, child.scale().y) << when << ", child " << i;
        }
    }

    // A finger at x moves to each of the points, one frame each.
    void stroke(float from, const std::vector<float>& to,
                const std::vector<std::vector<Placed>>& frames) {
        // Each touch event is followed by a frame so that the list handles it before the next one.
        // The y of 150 is the middle of the 300-high list.
        runtime_.input().touchBegan(1, screen({from, 150}));
        runtime_.step(0.02);
        for (size_t f = 0; f < to.size(); ++f) {
            runtime_.input().touchMoved(1, screen({to[f], 150}));
            runtime_.step(0.02);
            // Only as many frames are checked as were given; an empty list just performs the drag.
            if (f < frames.size()) expectRow(frames[f], ("frame " + std::to_string(f)).c_str());
        }
        runtime_.input().touchEnded(1, screen({to.back(), 150}));
        runtime_.step(0.02);
    }

    SweepList* list_ = nullptr;
};

TEST_F(SweepRows, ZoneBordersFollowTheDefaultsAndTheWidth) {
    EXPECT_FLOAT_EQ(list_->MinScale, 0.9f);
    EXPECT_FLOAT_EQ(list_->MaxScale, 1.0f);
    EXPECT_FLOAT_EQ(list_->MinSpeed, 0.2f);
    EXPECT_FLOAT_EQ(list_->ItemWidth, 185.0f);
    EXPECT_FLOAT_EQ(list_->ChangeWidth, 166.5f);
    EXPECT_FLOAT_EQ(list_->MaxWidth, 370.0f);
    // The expected borders are ChangeWidth, MaxWidth and ChangeWidth apart: 101.5 + 166.5 = 268, +
    // 370 = 638, + 166.5 = 804.5.
    EXPECT_FLOAT_EQ(list_->p1, 101.5f);
    EXPECT_FLOAT_EQ(list_->p2, 268.0f);
    EXPECT_FLOAT_EQ(list_->p3, 638.0f);
    EXPECT_FLOAT_EQ(list_->p4, 804.5f);
    fill(6);
    // The scale changes linearly between borders: at x = 185 it is 0.9 + 0.1 * (185 - 101.5) /
    // 166.5 = 0.95015.
    expectRow({{101.5f, 0.9f}, {185, 0.95015f}, {370, 1}, {555, 1}, {740, 0.93874f}, {823, 0.9f}},
              "at rest");
}

TEST_F(SweepRows, ASwipeLeftMovesFrameByFrameStopsAtTheEndAndSnapsThreeToTheMiddle) {
    fill(6);
    stroke(
        600, {500, 400, 300, 200},
        {{{81.5f, 0.9f}, {118.5f, 0.91021f}, {270, 1}, {455, 1}, {640, 0.9988f}, {803, 0.90090f}},
         {{61.5f, 0.9f}, {98.5f, 0.9f}, {170, 0.94114f}, {355, 1}, {540, 1}, {725, 0.94775f}},
         {{41.5f, 0.9f}, {78.5f, 0.9f}, {115.5f, 0.90841f}, {255, 0.99219f}, {440, 1}, {625, 1}},
         // The last child stands left of p3: dragging further left is ignored.
         {{41.5f, 0.9f}, {78.5f, 0.9f}, {115.5f, 0.90841f}, {255, 0.99219f}, {440, 1}, {625, 1}}});
    // Four moves of -100 were made, but only three count: after the third the last child stands at
    // 925 - 300 = 625, short of 638.
    EXPECT_FLOAT_EQ(list_->MoveOffset, -300.0f);
    expectRow({{21.6f, 0.9f}, {54.9f, 0.9f}, {88.2f, 0.9f}, {268, 1}, {453, 1}, {638, 1}},
              "after the snap");
    EXPECT_FLOAT_EQ(list_->MoveOffset, -300.0f) << "the snap keeps the offset";
}

TEST_F(SweepRows, TheFirstChildPastP2BlocksDraggingRight) {
    fill(5);
    // The first child starts from 0 in the unscaled row, so offsets of 100 and 200 leave it before
    // 268 and 300 takes it past; the fourth move is then ignored.
    stroke(300, {400, 500, 600, 700}, {});
    // 100, 200, 300 were applied; at 300 the first child stands past p2.
    EXPECT_FLOAT_EQ(list_->MoveOffset, 300.0f);
    EXPECT_FLOAT_EQ(list_->beforeMoveX, 300.0f) << "an ignored move keeps the last x";
}

TEST_F(SweepRows, ThreeChildrenOrFewerAreNotSnapped) {
    fill(3);
    list_->MoveOffset = -50.0f;
    list_->MoveItem();
    const float before = list_->childAt(0)->position().x;
    list_->FixItemPos();
    EXPECT_FLOAT_EQ(list_->childAt(0)->position().x, before);
    // Left of the first border an item moves at MinSpeed, so an offset of -50 shifts it by only 50
    // * 0.2 = 10.
    EXPECT_NEAR(before, 101.5f - 10.0f, 1e-4f);
}

TEST_F(SweepRows, ItemsComeFromAndGoBackToThePoolByUrl) {
    addPackage("ui/ext");
    // The repeated 1 and the missing 2 show that positions follow the tag, not the child index.
    const std::vector<int> tags{0, 1, 1, 3, 4};
    for (int tag : tags) {
        Element& item = list_->AddItemFromPool("ui://Ext/Card");
        item.setTag(tag);
        EXPECT_EQ(item.pivot(), glm::vec2(0.5f, 0.5f));
    }
    list_->Refresh();
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(list_->childAt(i)->position().x, tags[i] * 185.0f + 268.0f) << i;
    EXPECT_EQ(list_->childAt(1)->position(), list_->childAt(2)->position()) << "equal tags overlap";

    Element* kept = list_->childAt(0);
    // The end index may lie beyond the last child: of five children, those at 2, 3 and 4 go to the
    // pool.
    list_->RemoveChildrenToPool(2, 100);
    EXPECT_EQ(list_->childCount(), 2);
    EXPECT_EQ(list_->itemPool().count("ui://Ext/Card"), 3u);
    list_->RemoveChildToPoolAt(0);
    EXPECT_EQ(list_->childCount(), 1);
    EXPECT_EQ(list_->itemPool().count("ui://Ext/Card"), 4u);
    // The next item is a kept one, shown again.
    kept->setVisible(false);
    Element& again = list_->AddItemFromPool("ui://Ext/Card");
    EXPECT_TRUE(again.visible());
    EXPECT_EQ(list_->itemPool().count("ui://Ext/Card"), 3u);
    // Without arguments every child goes back: the two in the list join the three in the pool.
    list_->RemoveChildrenToPool();
    EXPECT_EQ(list_->childCount(), 0);
    EXPECT_EQ(list_->itemPool().count("ui://Ext/Card"), 5u);
}

}  // namespace
}  // namespace city
