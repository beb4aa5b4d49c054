/*
 * Plays a short generated video through the player and its manager, and checks pictures, timing,
 * sound, failures and the Lua bindings. Every picture has a colour of its own, so reading one
 * pixel of the texture tells which picture is on show. Time moves only when a test steps the
 * runtime, and frame() first waits for the decoder, so results do not hang on how fast its thread
 * runs. The fixture writes the video anew for each test. Loops that wait for an event have an
 * upper bound, so a lost event fails a check and does not hang.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "CaptureBackend.h"
#include "TestVideo.h"
#include "core/CoreBindings.h"
#include "engine/assets/AssetBindings.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sound.h"
#include "engine/audio/AudioBindings.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/lua/Lua.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneBindings.h"
#include "engine/scene/SceneObject.h"
#include "media/MediaBindings.h"
#include "media/VideoManager.h"
#include "media/VideoPlayer.h"
#include "resources/ResourceBindings.h"

namespace city {
namespace {

namespace fs = std::filesystem;
using test::Rgb;

constexpr int kFps = 24;
// MPEG-4 and the colour conversions keep solid colours this close.
constexpr int kColourTolerance = 12;

// Six hues at four brightnesses: every picture its own colour.
std::vector<Rgb> palette() {
    const Rgb hues[] = {{200, 30, 30},  {30, 200, 30},  {30, 30, 200},
                        {200, 200, 30}, {30, 200, 200}, {200, 30, 200}};
    const float brightness[] = {1.0f, 0.75f, 0.5f, 0.3f};
    std::vector<Rgb> colours;
    // The hue changes fastest, so index 7 is the second hue at 0.75: {22, 150, 22} after
    // truncation. The 24 colours at 24 fps make a video of one second.
    for (float b : brightness)
        for (const Rgb& hue : hues)
            colours.push_back({static_cast<uint8_t>(hue[0] * b), static_cast<uint8_t>(hue[1] * b),
                               static_cast<uint8_t>(hue[2] * b)});
    return colours;
}

// The palette index whose colour the texture's middle pixel shows, or -1.
int shownIndex(const engine::Texture& texture, const std::vector<Rgb>& colours) {
    const auto p = texture.pixel(texture.width() / 2, texture.height() / 2);
    // Starting at 37 accepts a summed difference of up to 36, that is 12 for each channel, and
    // leaves -1 for anything further away. The nearest palette colours are 51 apart, such as {60,
    // 9, 9} and {60, 60, 9}.
    int best = -1, bestDistance = 3 * kColourTolerance + 1;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int d = std::abs(p[0] - colours[i][0]) + std::abs(p[1] - colours[i][1]) +
                      std::abs(p[2] - colours[i][2]);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

class VideoTest : public ::testing::Test {
protected:
    VideoTest() {
        engine::log::setConsole(false);
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("city-video-" + std::to_string(random()));
        fs::create_directories(dir_);
        video_ = (dir_ / "colours.mkv").string();
        const std::string error = test::writeTestVideo(video_, colours_, kFps);
        EXPECT_EQ(error, "");
    }
    ~VideoTest() override {
        // The scene goes first, ending the players and their decoders before the directory with
        // their video is removed.
        runtime_.scene().clear();
        engine::AssetStore::instance().clear();
        std::error_code error;
        fs::remove_all(dir_, error);
    }

    VideoPlayer& player() {
        auto& object = engine::SceneObject::create("Video");
        return object.addComponent<VideoPlayer>();
    }
    // One frame of `seconds` once the decoder has `ahead` frames to give (or
    // has ended): the decoding a real frame of that length leaves time for.
    void frame(VideoPlayer& p, double seconds, size_t ahead = 1) {
        // There is no decoder before load() or once a failed one has been let go; the frame then
        // just advances the time.
        if (const VideoDecoder* decoder = p.decoder()) {
            decoder->waitForFrames(ahead);
            // The product is cut down to a whole number of samples, so one more is asked for to
            // cover the full step.
            decoder->sound()->waitForFrames(
                static_cast<size_t>(seconds * engine::AudioSystem::kOutputRate) + 1);
        }
        runtime_.step(seconds);
    }

    fs::path dir_;
    std::string video_;
    const std::vector<Rgb> colours_ = palette();
    engine::Runtime runtime_;
};

TEST_F(VideoTest, EveryPictureShowsInOrderBetweenReadyAndFinished) {
    VideoPlayer& p = player();
    std::vector<std::string> events;
    std::vector<int> shown;
    // The number of pictures shown goes into the event text, which fixes the order: ready comes
    // before the first picture and finished after the last.
    p.prepared = [&] { events.push_back("ready:" + std::to_string(p.shownFrames())); };
    p.endReached = [&] { events.push_back("finished:" + std::to_string(p.shownFrames())); };
    auto material = engine::Material::create("Unlit");
    p.targetMaterial = material;
    p.load(video_);
    for (int i = 0; i < 200 && events.size() < 2; ++i) {
        // Steps of half a picture's length mean that no picture is passed over, which the dropped
        // count of 0 confirms below.
        frame(p, 1.0 / (2 * kFps));
        // Two steps fall on each picture, so an index is recorded only when the count of shown
        // pictures has grown past the list.
        if (p.texture() && (shown.empty() || p.shownFrames() > shown.size()))
            shown.push_back(shownIndex(*p.texture(), colours_));
    }
    ASSERT_EQ(events, (std::vector<std::string>{"ready:0", "finished:24"}));
    std::vector<int> expected(colours_.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<int>(i);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(p.droppedFrames(), 0u);
    EXPECT_EQ(p.texture()->width(), 64);
    EXPECT_EQ(p.texture()->height(), 48);
    EXPECT_EQ(material->texture().get(), p.texture());
    EXPECT_LE(p.decoder()->mostBuffered(), VideoDecoder::kBufferedFrames);
}

// A handler of "ready" can put the texture on show before the first picture.
TEST_F(VideoTest, TheTextureExistsAtTheVideosSizeWhenReady) {
    VideoPlayer& p = player();
    // Without autoStart the player stays at ready with no picture shown, so the texture seen by
    // the handler exists by its size alone.
    p.autoStart = false;
    std::string seen = "not ready";
    p.prepared = [&] {
        const engine::Texture* t = p.texture();
        seen = t ? std::to_string(t->width()) + "x" + std::to_string(t->height()) : "none";
    };
    p.load(video_);
    for (int i = 0; i < 20 && !p.isPrepared(); ++i)
        frame(p, 1.0 / kFps);
    EXPECT_EQ(seen, "64x48");
    EXPECT_EQ(p.shownFrames(), 0u);
    p.play();
    // A single frame after play() brings the first picture, palette index 0, and no other.
    frame(p, 1.0 / kFps);
    ASSERT_EQ(p.shownFrames(), 1u);
    EXPECT_EQ(shownIndex(*p.texture(), colours_), 0);
}

TEST_F(VideoTest, SlowFramesDropLatePicturesAndShowTheOneTheClockIsAt) {
    VideoPlayer& p = player();
    bool finished = false;
    p.endReached = [&] { finished = true; };
    p.load(video_);
    std::vector<int> shown;
    for (int i = 0; i < 100 && !finished; ++i) {
        const size_t before = p.shownFrames();
        // Each step is three pictures long, and the queue is filled first, so pictures are late
        // because of the clock and not because of slow decoding.
        frame(p, 3.0 / kFps, VideoDecoder::kBufferedFrames);
        if (p.shownFrames() > before) {
            // The picture due is the clock times 24, cut to a whole number: at 0.125 s it is 3.
            // The added 1e-6 keeps a product such as 2.9999999 from becoming 2, and 23 caps the
            // index at the last picture.
            shown.push_back(shownIndex(*p.texture(), colours_));
            // The picture due at the clock: started, and the next one not yet.
            EXPECT_EQ(shown.back(), std::min<int>(23, static_cast<int>(p.clock() * kFps + 1e-6)))
                << "at " << p.clock();
        }
    }
    EXPECT_TRUE(finished);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LT(shown.size(), colours_.size());
    // Shown and dropped together make 24, so no picture is lost uncounted or counted twice.
    EXPECT_EQ(p.shownFrames() + p.droppedFrames(), colours_.size());
}

TEST_F(VideoTest, PausedPlaybackHoldsItsPicture) {
    VideoPlayer& p = player();
    p.load(video_);
    for (int i = 0; i < 5; ++i)
        frame(p, 1.0 / kFps);
    const size_t shown = p.shownFrames();
    const double at = p.clock();
    p.pause();
    for (int i = 0; i < 5; ++i)
        frame(p, 1.0 / kFps);
    EXPECT_EQ(p.shownFrames(), shown);
    // The clock is compared exactly, because a paused player must not add even a small step to it.
    EXPECT_EQ(p.clock(), at);
    p.play();
    // A step of one picture's length after the pause shows exactly one more; time spent paused
    // must not be caught up.
    frame(p, 1.0 / kFps);
    EXPECT_EQ(p.shownFrames(), shown + 1);
}

TEST_F(VideoTest, FilesThatCannotBePlayedAreLoggedAndNeverFinish) {
    std::ifstream in(video_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const auto write = [&](const std::string& name, const std::string& content) {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before a player opens the file.
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return (dir_ / name).string();
    };
    engine::Sound tone;
    tone.channels = 1;
    tone.frequency = 8000;
    tone.samples.assign(8000, 0.25f);
    const auto wav = tone.encodeWav16();
    struct Case {
        std::string file;
        const char* reason;  // the start of the logged reason
        bool mayBeReady;     // its first pictures decode
    };
    // The half file keeps its header and first pictures, so it may become ready before it fails.
    // The 64-byte file fails for a reason left open here, as an empty one matches any. The WAV
    // file is valid media but has no pictures.
    const Case cases[] = {
        {write("half.mkv", bytes.substr(0, bytes.size() / 2)), "the file ends at", true},
        {write("head.mkv", bytes.substr(0, 64)), "", false},
        {write("text.mkv", "this is not a video\n"), "cannot open", false},
        {write("sound.wav", std::string(wav.begin(), wav.end())), "no video stream", false},
        {(dir_ / "missing.mkv").string(), "cannot open", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        engine::log::ScopedCapture log;
        VideoPlayer& p = player();
        bool ready = false, finished = false;
        p.prepared = [&] { ready = true; };
        p.endReached = [&] { finished = true; };
        p.load(c.file);
        // A failure shows itself by the player letting go of its decoder, which also ends this
        // loop.
        for (int i = 0; i < 100 && p.decoder(); ++i)
            frame(p, 1.0 / kFps);
        EXPECT_FALSE(p.decoder()) << "the failed decoder is let go";
        EXPECT_FALSE(finished);
        // Ready is checked only where no picture can decode; for the half file either outcome is
        // accepted.
        if (!c.mayBeReady) {
            EXPECT_FALSE(ready);
        }
        const std::string prefix = "VideoPlayer: cannot play " + c.file + ": " + c.reason;
        const auto texts = log->texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            // rfind with position 0 can match only at the start, so this tests for the prefix
            // without searching the whole text.
            return t.rfind(prefix, 0) == 0;
        })) << (texts.empty() ? "nothing logged" : texts.back());
        engine::destroyNow(p.sceneObject());
    }
}

using test::CaptureBackend;

// Root mean square, the steady measure of a tone's level: the plain mean of a sine is about 0.
// Nothing captured counts as silence.
float rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / samples.size()));
}

TEST_F(VideoTest, TheSoundPlaysThroughTheMixerGroupOfThePlayersSource) {
    auto made = std::make_unique<CaptureBackend>();
    // The reference is taken before the backend is moved into the audio system, as the pointer is
    // empty afterwards.
    CaptureBackend& backend = *made;
    engine::AudioSystem audio(runtime_, std::move(made));
    auto mixer = engine::Mixer::create("video");
    engine::MixerGroup* group = mixer->addGroup("Master/Video");
    // The test tone: amplitude 8000 of 32768.
    const float toneRms = 8000.0f / 32768.0f / std::sqrt(2.0f);
    struct Case {
        float db, gain;
    };
    // The rows are full, half and practically no gain, so about 0.173, 0.086 and 0 are expected.
    for (const Case c : {Case{0.0f, 1.0f}, Case{-6.0206f, 0.5f}, Case{-80.0f, 0.0f}}) {
        SCOPED_TRACE(c.db);
        VideoPlayer& p = player();
        p.soundSource().group = group;
        group->setVolumeDb(c.db);
        bool finished = false;
        p.endReached = [&] { finished = true; };
        p.load(video_);
        std::vector<float> levels;
        for (int i = 0; i < 100 && !finished; ++i) {
            frame(p, 1.0 / kFps);
            // The ends of the one-second video are left out, since a frame there may be partly
            // silent. A frame of 1/24 s holds about 18.3 periods of the 440 Hz tone, not a whole
            // number, so the level varies slightly and the check allows 0.02.
            if (p.clock() > 0.1 && p.clock() < 0.8) levels.push_back(rms(backend.last));
        }
        EXPECT_TRUE(finished);
        ASSERT_FALSE(levels.empty());
        for (float level : levels)
            EXPECT_NEAR(level, c.gain * toneRms, 0.02f);
        // Another 1.25 s without a new video must leave the mix at exactly 0.
        for (int i = 0; i < 30; ++i)
            runtime_.step(1.0 / kFps);
        EXPECT_EQ(rms(backend.last), 0.0f) << "the sound ends with the video";
        engine::destroyNow(p.sceneObject());
    }
}

TEST_F(VideoTest, TheManagerStartsPlaybackFromTheReadyHandlerAndReportsTheEnd) {
    auto& object = engine::SceneObject::create("Videos");
    // The player sits on the same object as the manager, which is where the manager finds it; the
    // test below shows what happens without one.
    VideoPlayer& p = object.addComponent<VideoPlayer>();
    VideoManager& videos = object.addComponent<VideoManager>();
    std::vector<std::string> events;
    // The player is already playing when this handler runs, so the manager starts it before
    // passing the event on.
    videos.onEndPrepare = [&] { events.push_back(p.isPlaying() ? "ready:playing" : "ready"); };
    videos.onEndReached = [&] { events.push_back("end"); };
    videos.SetFullSceen(true);
    videos.SetUIScale(0.5f);
    EXPECT_TRUE(p.fullScreen);
    EXPECT_EQ(p.uiScale, 0.5f);
    // Both are set to true so that the checks after Play() prove that the manager turns them off
    // itself. With loop left on, the end would not be a real end.
    p.autoStart = true;
    p.loop = true;
    videos.Play(video_);
    EXPECT_FALSE(p.autoStart);
    EXPECT_FALSE(p.loop);
    for (int i = 0; i < 200 && events.size() < 2; ++i)
        frame(p, 1.0 / kFps);
    EXPECT_EQ(events, (std::vector<std::string>{"ready:playing", "end"}));
    ASSERT_TRUE(videos.texture());
    // This reference does not keep the texture alive: it reads as empty once the texture is
    // destroyed, which is how the test sees that Stop() gave it up.
    engine::Ref<engine::Texture> texture(videos.texture());
    videos.Stop();
    runtime_.step();
    EXPECT_FALSE(texture) << "the texture is destroyed";
    EXPECT_FALSE(videos.texture());
    EXPECT_TRUE(p.fileName.empty());
    EXPECT_FALSE(p.decoder());
}

TEST_F(VideoTest, WithoutAPlayerTheManagerDoesNothing) {
    auto& object = engine::SceneObject::create("Videos");
    VideoManager& videos = object.addComponent<VideoManager>();
    bool called = false;
    videos.onEndPrepare = [&] { called = true; };
    videos.Play(video_);
    videos.Pause();
    videos.SetFullSceen(true);
    videos.SetUIScale(2.0f);
    // Ten frames give a late callback the chance to arrive before the test checks that none did.
    runtime_.stepFrames(10);
    videos.Stop();
    EXPECT_FALSE(called);
    EXPECT_FALSE(videos.texture());
    EXPECT_EQ(videos.player(), nullptr);
}

TEST_F(VideoTest, ScriptsPlayAVideoAndHearItsEnd) {
    auto& object = engine::SceneObject::create("Videos");
    VideoPlayer& p = object.addComponent<VideoPlayer>();
    VideoManager& videos = object.addComponent<VideoManager>();
    engine::lua::State lua;
    engine::SceneBindings::bind(lua);
    CoreBindings::bind(lua);
    engine::AssetBindings::bind(lua);
    ResourceBindings::bind(lua);
    MediaBindings::bind(lua);
    // The end handler reads the texture's width, so the texture has to be still there when the end
    // is reported.
    lua.doString(R"(
        heard = {}
        function start(videos, file)
            videos.onEndPrepare = function() heard[#heard + 1] = "ready" end
            videos.onEndReached = function()
                heard[#heard + 1] = "end " .. videos.texture.width
            end
            videos:Play(file)
        end
    )");
    lua.call("start", &videos, video_);
    // The script's own list is polled for its two entries, since the events are recorded only on
    // the Lua side.
    for (int i = 0; i < 200 && lua.doString("return #heard").at(0).asInteger() < 2; ++i)
        frame(p, 1.0 / kFps);
    EXPECT_EQ(lua.doString("return table.concat(heard, ',')").at(0).asString(), "ready,end 64");
}

TEST_F(VideoTest, ScriptsDriveThePlayerItself) {
    VideoPlayer& p = player();
    auto material = engine::Material::create("Unlit");
    engine::lua::State lua;
    engine::SceneBindings::bind(lua);
    CoreBindings::bind(lua);
    engine::AssetBindings::bind(lua);
    engine::AudioBindings::bind(lua);
    MediaBindings::bind(lua);
    // The script turns autoStart off and starts playback from its ready handler, so isPlaying is
    // still false when "ready" is noted. Without the player:play() call there the end would not
    // come.
    lua.doString(R"(
        heard = {}
        function start(player, material, file)
            player.autoStart = false
            player.targetMaterial = material
            player.prepared = function()
                heard[#heard + 1] = "ready " .. tostring(player.isPlaying)
                player:play()
            end
            player.endReached = function()
                heard[#heard + 1] = "end " .. player.shownFrames .. " " .. player.texture.width
            end
            player:load(file)
        end
    )");
    lua.call("start", &p, material.get(), video_);
    // Half-length steps again, so that all 24 pictures are shown and the dropped count in the
    // report is 0.
    for (int i = 0; i < 200 && lua.doString("return #heard").at(0).asInteger() < 2; ++i)
        frame(p, 1.0 / (2 * kFps));
    EXPECT_EQ(lua.doString("return table.concat(heard, ',')").at(0).asString(),
              "ready false,end 24 64");
    EXPECT_EQ(material->texture().get(), p.texture());
    lua.doString(R"(
        function report(player)
            return table.concat({tostring(player.isPrepared), player.droppedFrames,
                                 tostring(player.soundSource ~= nil),
                                 tostring(player.fileName == file)}, " ")
        end
    )");
    // Sets the global `file` from the chunk's argument. report() compares it with the player's
    // fileName, so this has to run before the call.
    lua.doString("file = ...", "chunk", {video_});
    EXPECT_EQ(lua.call("report", &p).at(0).asString(), "true 0 true true");
}

}  // namespace
}  // namespace city
