/*
 * Checks a list that stacks its items downwards and sizes a background to fit them. Insert places
 * an item below the heights of those before it, and the margins and the width then set the
 * background's size. Margins apply to items at the moment they are inserted, so SetBound belongs
 * before Insert.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiPackageFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/Loader.h"
#include "ui/ExList.h"

namespace city {
namespace {

using engine::gui::Image;
using engine::gui::Loader;

// One layout with its expected result. The background is the width plus left and right, and the
// heights plus top and bottom: 100 + 7 + 9 = 116 by 40 + 60 + 4 + 6 = 110 in the second case.
struct StackCase {
    const char* name;
    std::vector<float> heights;
    float top, bottom, left, right, width;
    std::vector<float> ys;
    float backgroundWidth, backgroundHeight;
};

class ExLists : public UiPackageFixture {
protected:
    ExLists() {
        list_ = &make<ExList>("list", {0, 0}, {300, 300});
        auto& background = make<Loader>(ExList::kBackgroundChild, {0, 0}, {120, 8});
        list_->addChild(background);
        list_->construct();
    }
    // The start at (3, 3) matches no expected place, so an item that was never moved is noticed.
    Image& item(float height) { return make<Image>("item", {3, 3}, {50, height}); }

    ExList* list_ = nullptr;
};

TEST_F(ExLists, StackInsideTheMarginsAndSizeTheBackground) {
    const std::vector<StackCase> cases{
        {"three items", {40, 60, 20}, 10, 5, 0, 0, 120, {10, 50, 110}, 120, 135},
        {"margins all round", {40, 60}, 4, 6, 7, 9, 100, {4, 44}, 116, 110},
        {"empty", {}, 10, 5, 2, 3, 120, {}, 125, 15},
        {"no margins", {25}, 0, 0, 0, 0, 80, {0}, 80, 25},
    };
    for (const StackCase& c : cases) {
        // The cases share one list, so the items of the previous one must go first.
        list_->Clear();
        list_->SetBound(c.top, c.bottom, c.left, c.right);
        list_->SetWidth(c.width);
        std::vector<Image*> placed;
        for (float h : c.heights) {
            placed.push_back(&item(h));
            list_->Insert(*placed.back());
        }
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_FLOAT_EQ(placed[i]->position().y, c.ys[i]) << c.name << " item " << i;
            EXPECT_FLOAT_EQ(placed[i]->position().x, c.left) << c.name << " item " << i;
            EXPECT_FLOAT_EQ(placed[i]->size().x, 50.0f) << "widths stay: " << c.name;
        }
        EXPECT_FLOAT_EQ(list_->itemCount(), static_cast<float>(c.heights.size())) << c.name;
        EXPECT_EQ(list_->background()->size(), glm::vec2(c.backgroundWidth, c.backgroundHeight))
            << c.name;
    }
}

TEST_F(ExLists, StartFromTheBackgroundsWidth) {
    EXPECT_FLOAT_EQ(list_->itemWidth(), 120.0f);
    // The loader was made 120 x 8; its height is replaced by that of the empty stack, 0.
    EXPECT_EQ(list_->background()->size(), glm::vec2(120, 0));
}

TEST_F(ExLists, NewMarginsResizeTheBackgroundButLeavePlacedItems) {
    Image& a = item(40);
    Image& b = item(60);
    list_->Insert(a);
    list_->Insert(b);
    // The width becomes 120 + 4 + 4 = 128 and the height 10 + 40 + 60 + 5 = 115, while both items
    // stay where they were.
    list_->SetBound(10, 5, 4, 4);
    EXPECT_FLOAT_EQ(a.position().y, 0.0f);
    EXPECT_FLOAT_EQ(b.position().y, 40.0f);
    EXPECT_EQ(list_->background()->size(), glm::vec2(128, 115));
    // A later item goes under the margin and the heights read now.
    b.setSize({50, 10});
    Image& c = item(5);
    list_->Insert(c);
    // Heights are read afresh on insertion: 10 + 40 + 10 = 60, with b now 10 high. The background
    // then ends at 60 + 5 + 5 = 70.
    EXPECT_FLOAT_EQ(c.position().y, 60.0f);
    EXPECT_FLOAT_EQ(list_->background()->size().y, 70.0f);
}

TEST_F(ExLists, ClearDisposesEveryItem) {
    Image& a = item(40);
    // The reference a dangles after Clear, so the handle is what tells that the item is gone.
    engine::Ref<Image> handle(&a);
    list_->Insert(a);
    list_->Clear();
    EXPECT_FALSE(handle);
    EXPECT_EQ(list_->childCount(), 1) << "only the background is left";
    EXPECT_FLOAT_EQ(list_->itemCount(), 0.0f);
}

// Without the background child, background() is null and stacking still works: the second item
// lands at 2 + 30 = 32.
TEST_F(ExLists, StackWithoutABackground) {
    ExList& bare = engine::gui::Stage::create<ExList>();
    bare.construct();
    Image& a = item(30);
    Image& b = item(30);
    bare.SetBound(2, 0, 1, 0);
    bare.Insert(a);
    bare.Insert(b);
    EXPECT_EQ(bare.background(), nullptr);
    EXPECT_FLOAT_EQ(b.position().y, 32.0f);
}

}  // namespace
}  // namespace city
