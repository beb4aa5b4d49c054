/*
 * Checks that picture buffers given back to the shared pool are handed out again by exact size,
 * that the pool keeps to its limits on count and bytes, and that video decoders both fill it and
 * draw from it. The pool is a single instance that outlives a test, so the fixture empties it on
 * both sides of a case and the kept() counts start from zero. Reuse is proved by comparing data
 * addresses, since contents alone could match by chance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TestVideo.h"
#include "media/PictureBufferPool.h"
#include "media/VideoDecoder.h"

namespace city {
namespace {

namespace fs = std::filesystem;

engine::PixelBuffer filled(size_t size, uint8_t value) {
    return engine::PixelBuffer(size, value);
}

class PictureBufferPoolTest : public ::testing::Test {
protected:
    PictureBufferPoolTest() { pool_.clear(); }
    ~PictureBufferPoolTest() override { pool_.clear(); }
    PictureBufferPool& pool_ = PictureBufferPool::instance();
};

TEST_F(PictureBufferPoolTest, ABufferGivenBackIsTakenAgainOnlyAtItsOwnSize) {
    engine::PixelBuffer given = filled(16, 7);
    const uint8_t* memory = given.data();
    pool_.give(std::move(given));

    // The 16-byte buffer does not serve a request for 32, so a zeroed one is made and the kept
    // count stays at 1.
    const engine::PixelBuffer other = pool_.take(32);
    EXPECT_EQ(other.size(), 32u);
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(pool_.kept(), 1u);

    const engine::PixelBuffer again = pool_.take(16);
    EXPECT_EQ(again.data(), memory);
    // A reused buffer comes back with its old bytes, so whoever takes one must overwrite all of
    // it.
    EXPECT_EQ(again[0], 7);
    EXPECT_EQ(pool_.kept(), 0u);

    // The first memory is still owned by `again`, so a new allocation cannot land on the same
    // address.
    const engine::PixelBuffer fresh = pool_.take(16);
    EXPECT_NE(fresh.data(), memory);
    EXPECT_EQ(fresh.size(), 16u);
    EXPECT_EQ(fresh[15], 0);
}

TEST_F(PictureBufferPoolTest, PastItsLimitsThePoolDropsTheOldest) {
    const size_t extra = 2;
    for (size_t i = 0; i < PictureBufferPool::kKept + extra; ++i)
        pool_.give(filled(8, static_cast<uint8_t>(i)));
    ASSERT_EQ(pool_.kept(), PictureBufferPool::kKept);
    // With two extra buffers, those filled with 0 and 1 are gone and the smallest value left is 2.
    // A set makes the check independent of the order they are taken in.
    std::set<int> values;
    for (size_t i = 0; i < PictureBufferPool::kKept; ++i)
        values.insert(pool_.take(8)[0]);
    EXPECT_EQ(*values.begin(), static_cast<int>(extra));
    EXPECT_EQ(values.size(), PictureBufferPool::kKept);

    // Two buffers of this size exceed the byte limit together, so giving the second pushes out the
    // first although the count limit is far off.
    const size_t large = PictureBufferPool::kKeptBytes / 2 + 1;
    pool_.give(filled(large, 1));
    pool_.give(filled(large, 2));
    ASSERT_EQ(pool_.kept(), 1u);
    EXPECT_EQ(pool_.take(large)[0], 2);
    pool_.give(engine::PixelBuffer(PictureBufferPool::kKeptBytes + 1));
    pool_.give(engine::PixelBuffer());
    EXPECT_EQ(pool_.kept(), 0u);
}

// A later decoder converts into the pictures an earlier one gave back, and a
// decoder stopped with pictures waiting gives those back too.
TEST_F(PictureBufferPoolTest, DecodersShareThePicturesGivenBack) {
    const fs::path dir =
        fs::temp_directory_path() / ("city-pool-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    const std::string video = (dir / "colours.mkv").string();
    const std::vector<test::Rgb> colours(12, test::Rgb{200, 30, 30});
    ASSERT_EQ(test::writeTestVideo(video, colours, 24), "");

    std::set<const uint8_t*> first;
    {
        VideoDecoder decoder(video);
        for (;;) {
            decoder.waitForFrames(1);
            auto frame = decoder.pop();
            if (!frame) break;
            // Addresses repeat as buffers are recycled, so the set counts distinct buffers and not
            // the 12 pictures.
            first.insert(frame->rgba.data());
            decoder.recycle(std::move(frame->rgba));
        }
        EXPECT_EQ(decoder.state(), VideoDecoder::State::Ended);
    }
    ASSERT_FALSE(first.empty());
    ASSERT_LE(first.size(), VideoDecoder::kBufferedFrames + 1);
    EXPECT_EQ(pool_.kept(), first.size());

    size_t reused = 0;
    {
        VideoDecoder decoder(video);
        decoder.waitForFrames(VideoDecoder::kBufferedFrames);
        ASSERT_EQ(decoder.buffered(), VideoDecoder::kBufferedFrames);
        auto frame = decoder.pop();
        ASSERT_TRUE(frame);
        reused += first.count(frame->rgba.data());
        decoder.recycle(std::move(frame->rgba));
        // Stopped with pictures waiting: those come back.
        pool_.clear();
        decoder.waitForFrames(VideoDecoder::kBufferedFrames);
        // The popped frame is destroyed without recycle(), so its buffer does not reach the pool
        // and the count stays 0 until the decoder ends.
        ASSERT_TRUE(decoder.pop());
        decoder.waitForFrames(VideoDecoder::kBufferedFrames);
        ASSERT_EQ(decoder.buffered(), VideoDecoder::kBufferedFrames);
        EXPECT_EQ(pool_.kept(), 0u);
    }
    EXPECT_EQ(reused, 1u);
    EXPECT_EQ(pool_.kept(), VideoDecoder::kBufferedFrames);
    std::error_code error;
    fs::remove_all(dir, error);
}

}  // namespace
}  // namespace city
