/*
 * Drives value motions with frames of fixed length and watches their callbacks: which completion
 * callback counts, which values arrive, and what happens when the target goes away. The frames
 * always run past the motion's length, so a missing call is not just a late one.
 */
#include "GuiFixture.h"

#include <vector>

#include "engine/gui/Image.h"
#include "engine/gui/Motion.h"

namespace engine::gui {
namespace {

using Motions = GuiFixture;

TEST_F(Motions, ASecondCompletionCallbackReplacesTheFirst) {
    int first = 0, second = 0;
    auto motion = FloatMotion::start(0.0f, 10.0f, 0.1f);
    motion->onComplete([&] { ++first; });
    motion->onComplete([&] { ++second; });
    runtime_.stepFrames(10, 0.02);
    EXPECT_TRUE(motion->isComplete());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(Motions, HandsEveryStepsValueToTheUpdateCallbackAfterTheDelay) {
    std::vector<glm::vec2> seen;
    auto motion = Vector2Motion::start({0, 0}, {10, -20}, 0.1f);
    // The delay equals the first two frames of 0.02 s, so by then nothing but the start value may
    // have been reported.
    motion->setDelay(0.04f).setEase(tween::Ease::Linear);
    motion->onValue([&](const glm::vec2& v) { seen.push_back(v); });
    runtime_.stepFrames(2, 0.02);
    EXPECT_TRUE(seen.empty() || seen.back() == glm::vec2(0, 0));
    runtime_.stepFrames(10, 0.02);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), glm::vec2(10, -20));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].x, seen[i - 1].x);
    EXPECT_GT(seen[seen.size() / 2].x, 0.0f);
    EXPECT_LT(seen[seen.size() / 2].x, 10.0f);
}

TEST_F(Motions, EndsQuietlyWithItsTarget) {
    auto& image = make<Image>("fading", {}, {10, 10});
    int completed = 0;
    std::vector<glm::vec3> seen;
    auto motion = Vector3Motion::start({1, 1, 1}, {0, 0, 0}, 0.2f);
    motion->setTarget(Ref<Object>(image));
    motion->onValue([&](const glm::vec3& v) { seen.push_back(v); });
    motion->onComplete([&] { ++completed; });
    runtime_.stepFrames(2, 0.02);
    const size_t before = seen.size();
    EXPECT_GT(before, 0u);
    // Only 0.04 s of the 0.2 s have passed. The 20 frames that follow would finish the motion, yet
    // neither callback runs again.
    image.dispose();
    runtime_.stepFrames(20, 0.02);
    EXPECT_EQ(seen.size(), before);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(motion->isActive());
}

}  // namespace
}  // namespace engine::gui
