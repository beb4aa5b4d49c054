/*
 * Plays finger strokes on a scratch card and compares the reported share with a brush model worked
 * out independently on the CPU. A stroke goes through the runtime's touch input, the card paints
 * stamps into a render texture, and lifting the finger reports how much of the opaque picture is
 * wiped. The fixture collects these reports and the sound names in vectors, so a case can check
 * both values and number of calls. Shares are not cleared between strokes, so their indices run on
 * within a case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "UiPackageFixture.h"
#include "engine/assets/Material.h"
#include "engine/gui/Image.h"
#include "engine/gui/Loader.h"
#include "engine/render/Shader.h"
#include "ui/ExDrawImage.h"

namespace city {
namespace {

using engine::gui::Loader;

// A 64 x 32 picture, opaque on its left half only, on a scratch card at
// (100, 50) whose brush reaches 8 pixels (a quarter of the height).
class ScratchCards : public UiPackageFixture {
protected:
    static constexpr float kRadius = 0.25f;

    ScratchCards() {
        picture_ = engine::Texture::create(64, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                picture_->setPixel(x, y, {200, 100, 50, static_cast<uint8_t>(x < 32 ? 255 : 0)});
        // The hook answers any address with picture_, so the icon's address below is just a label.
        // It has to be set before the icon is loaded.
        Loader::setExternalLoad([this](Loader& loader, const std::string& url) {
            loader.setExternal(url, Loader::wrapExternal(picture_));
        });
        card_ = &make<ExDrawImage>("card", {100, 50}, {64, 32});
        card_->setOpaque(true);
        card_->icon().setSize({64, 32});
        card_->setIconUrl("card-picture");
        stage().addChild(*card_);
        brush_ = engine::Material::create(engine::ShaderLibrary::kPaintBrush);
        brush_->setFloat("_Radius", kRadius);
        card_->setSoundPlayer([this](const std::string& name) { sounds_.push_back(name); });
    }

    void init(float finish, const std::string& sound = "") {
        card_->InitMark(
            finish, sound, [this](float share) { shares_.push_back(share); }, brush_);
    }

    // A finger down at the first point, moved through the rest, lifted; in card pixels.
    void swipe(const std::vector<glm::vec2>& path) {
        // Card pixels become stage positions by adding the card's corner (100, 50) before the
        // conversion to screen coordinates.
        const auto at = [](glm::vec2 p) { return screen(p + glm::vec2(100, 50)); };
        runtime_.input().touchBegan(4, at(path.front()));
        // A frame after every touch event lets the card handle it before the next one arrives.
        runtime_.step(0.02);
        for (size_t i = 1; i < path.size(); ++i) {
            runtime_.input().touchMoved(4, at(path[i]));
            runtime_.step(0.02);
        }
        runtime_.input().touchEnded(4, at(path.back()));
        runtime_.step(0.02);
    }

    // Opaque pixels the documented brush leaves non-zero red on around the stamps.
    static int expectedWiped(const std::vector<glm::vec2>& stamps) {
        int wiped = 0;
        const float r = kRadius * 32;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int best = 0;
                for (glm::vec2 s : stamps) {
                    // Distances are measured from the pixel's centre. With r = 8 the brush is at
                    // full strength up to 4 pixels and fades to nothing at 8: at d = 6, t is 0.5,
                    // the strength 0.5 and the stored red 128.
                    const float d = std::hypot(x + 0.5f - s.x, y + 0.5f - s.y);
                    float t = std::clamp((d - 0.5f * r) / (0.5f * r), 0.0f, 1.0f);
                    const float strength = 1.0f - t * t * (3 - 2 * t);
                    // Overlapping stamps keep the strongest value and do not add up. Rounding to 8
                    // bits matters: a strength below 1/510 becomes 0 and the pixel does not count
                    // as wiped.
                    best = std::max(best, static_cast<int>(strength * 255.0f + 0.5f));
                }
                wiped += best > 0;
            }
        return wiped;
    }

    engine::Ref<engine::Texture> picture_;
    engine::Ref<engine::Material> brush_;
    ExDrawImage* card_ = nullptr;
    std::vector<float> shares_;
    std::vector<std::string> sounds_;
};

TEST_F(ScratchCards, CountTheWipedShareOfAKnownBrushPath) {
    init(0.9f);
    swipe({{4, 16}, {8, 16}, {16, 16}, {24, 16}});
    ASSERT_NE(card_->renderTexture(), nullptr);
    EXPECT_EQ(card_->renderTexture()->width(), 64);
    EXPECT_EQ(card_->renderTexture()->height(), 32);
    EXPECT_EQ(card_->renderTexture()->depthBits(), 24);
    EXPECT_EQ(card_->allPic(), 32 * 32);
    ASSERT_EQ(shares_.size(), 1u);
    // The path began at (4, 16), but touching down leaves no stamp, so that point is missing here.
    const int wiped = expectedWiped({{8, 16}, {16, 16}, {24, 16}});
    EXPECT_GT(wiped, 300);
    EXPECT_FLOAT_EQ(shares_[0], wiped / 1024.0f);
    EXPECT_FALSE(card_->isFinish());
    // The mask hides the icon where it was painted.
    ASSERT_NE(card_->maskImage(), nullptr);
    EXPECT_TRUE(card_->maskImage()->isMask());
    EXPECT_TRUE(card_->maskReversed());
    EXPECT_FALSE(card_->maskImage()->touchable());

    // Strokes over the see-through half or outside the card wipe nothing more.
    swipe({{40, 16}, {50, 16}, {60, 10}});
    // Points outside the card leave no stamp at all. One at (30, -5) would otherwise reach about 3
    // pixels into the opaque half and raise the share.
    swipe({{30, 16}, {-20, 16}, {70, 40}, {30, -5}});
    ASSERT_EQ(shares_.size(), 3u);
    EXPECT_FLOAT_EQ(shares_[1], shares_[0]);
    EXPECT_FLOAT_EQ(shares_[2], shares_[0]);
}

TEST_F(ScratchCards, TheThresholdIsCappedAndTheFinishReportedOnce) {
    init(1.0f);
    EXPECT_FLOAT_EQ(card_->finishPer(), 0.99f);
    // The radius is a share of the height, so 10 means 320 pixels, far more than the card's
    // diagonal. It is changed after InitMark and still takes effect.
    brush_->setFloat("_Radius", 10.0f);  // one stamp wipes everything
    swipe({{1, 1}, {2, 2}});
    ASSERT_EQ(shares_, std::vector<float>{1.0f});
    EXPECT_TRUE(card_->isFinish());
    swipe({{1, 1}, {2, 2}});
    EXPECT_EQ(shares_.size(), 1u) << "nothing is reported after the finish";
}

TEST_F(ScratchCards, APictureWithoutOpaquePixelsNeverFinishes) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            picture_->setPixel(x, y, {0, 0, 0, 0});
    init(0.5f);
    brush_->setFloat("_Radius", 10.0f);
    swipe({{1, 1}, {2, 2}});
    ASSERT_EQ(shares_.size(), 1u);
    // Nothing wiped out of nothing opaque is 0 / 0. NaN does not equal even itself, hence isnan,
    // and it does not count as reaching the threshold.
    EXPECT_TRUE(std::isnan(shares_[0]));
    EXPECT_FALSE(card_->isFinish());
}

TEST_F(ScratchCards, OnlySoundNamesLongerThanFiveCharactersPlay) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"", false}, {"ui://", false}, {"scrape", true}, {"ui://Ext/scratch", true}};
    for (const auto& [name, plays] : cases) {
        sounds_.clear();
        init(0.9f, name);
        swipe({{1, 1}, {2, 2}});
        EXPECT_EQ(sounds_.size(), plays ? 1u : 0u) << name;
    }
}

// Fractions are cut off and not rounded, so 12.7 gives 12. The upper bound is inclusive: 99 gives
// 64 itself. NaN becomes 0.
TEST_F(ScratchCards, ValuesAreClampedIntoThePicture) {
    const std::vector<std::tuple<float, int, int>> cases{
        {12.7f, 64, 12}, {-3.0f, 64, 0}, {99.0f, 64, 64}, {NAN, 64, 0}};
    for (const auto& [value, max, want] : cases)
        EXPECT_EQ(ExDrawImage::getValue(value, max), want) << value;
}

}  // namespace
}  // namespace city
