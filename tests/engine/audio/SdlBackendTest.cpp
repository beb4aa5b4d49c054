#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/audio/SoundSource.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

#if CITY_WITH_SDL
namespace {

using namespace engine;

// SDL's dummy driver takes queued audio like a device would, without one.
class SdlBackend : public ::testing::Test {
protected:
    SdlBackend() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    ~SdlBackend() override {
        unsetenv("SDL_AUDIODRIVER");
        runtime.scene().clear();
        AssetStore::instance().clear();
    }
    Runtime runtime;
};

TEST_F(SdlBackend, MixesPlayingSourcesEveryFrame) {
    std::string error;
    auto backend = SdlAudioBackend::open(AudioSystem::kOutputRate, &error);
    ASSERT_TRUE(backend) << error;
    AudioSystem audio(runtime, std::move(backend));
    EXPECT_STREQ(audio.backend().name(), "sdl");

    Sound sound;
    sound.channels = 2;
    sound.frequency = 48000;
    sound.samples.assign(48000 * 2, 0.0f);
    for (size_t i = 0; i < sound.samples.size(); i += 2)
        sound.samples[i] = 0.25f;  // left only
    auto& source = SceneObject::create("speaker").addComponent<SoundSource>();
    source.clip = SoundClip::create(sound);
    source.play();
    runtime.step(0.01);
    ASSERT_EQ(audio.lastMix().size(), 480u * 2);
    EXPECT_FLOAT_EQ(audio.lastMix()[10], 0.25f);
    EXPECT_FLOAT_EQ(audio.lastMix()[11], 0.0f);
}

TEST_F(SdlBackend, AnUnknownDriverFailsWithSdlsReason) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string error;
    EXPECT_FALSE(SdlAudioBackend::open(AudioSystem::kOutputRate, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
#endif
