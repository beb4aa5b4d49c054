/*
 * Checks a bounded stereo sample queue: reads mix into a block, a full queue holds the writer
 * back, and closing it wakes whoever waits. Sizes are in frames of two floats.
 */
#include "engine/audio/SoundStream.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace engine {
namespace {

TEST(SoundStream, ReadsAddWhatWasWrittenAtTheGainAndAnEmptyBlockSkips) {
    SoundStream stream(8);
    ASSERT_TRUE(stream.write(std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f, 1.0f, 1.0f}));
    // Starts at 0.1 to show that reading adds to the block: 0.1 + 0.5 * 0.5 = 0.35.
    std::vector<float> mix(4, 0.1f);
    EXPECT_EQ(stream.read(2, 0.5f, mix), 2u);
    const float expected[] = {0.35f, -0.15f, 0.225f, -0.025f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(mix[i], expected[i]) << i;
    // Asks for five frames, but only one of the three written is left.
    EXPECT_EQ(stream.read(5, 1.0f, {}), 1u) << "skipped without a block";
    EXPECT_EQ(stream.frames(), 0u);
}

TEST(SoundStream, AWriterWaitsForRoomAndCloseReleasesIt) {
    SoundStream stream(2);
    std::vector<float> four(4, 1.0f);
    ASSERT_TRUE(stream.write(four));
    bool second = true, third = true;
    std::thread writer([&] {
        second = stream.write(four);  // waits until read below
        third = stream.write(four);   // waits until closed
    });
    stream.waitForFrames(2);
    EXPECT_EQ(stream.read(2, 1.0f, {}), 2u);
    stream.waitForFrames(2);
    // Must come before the join: the third write waits on a full queue and would never return
    // otherwise.
    stream.close();
    writer.join();
    EXPECT_TRUE(second);
    EXPECT_FALSE(third);
    EXPECT_EQ(stream.frames(), 2u) << "what was written stays readable";
    stream.waitForFrames(10);  // closed: returns at once
}

}  // namespace
}  // namespace engine
