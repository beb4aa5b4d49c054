/*
 * Opens the SDL audio backend under drivers chosen through environment variables and checks both
 * its output and its failures. The fixture selects the dummy driver, and the failure tests
 * override that before opening. The success test hands the backend to an audio system, steps the
 * runtime and reads the last mix. The ALSA test also captures stderr, to tell what was printed
 * from what was logged. Built only when SDL is enabled.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/audio/SoundSource.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

#if CITY_WITH_SDL
namespace {

using namespace engine;

// SDL's dummy driver takes queued audio like a device would, without one.
class SdlBackend : public ::testing::Test {
protected:
    // The variable must be set before a backend is opened, because SDL reads it when its audio
    // starts.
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
    // The step below mixes 480 frames for 0.01 s, which is 48000 a second. The clip has the same
    // rate, so its samples map one to one onto the output.
    sound.frequency = 48000;
    sound.samples.assign(48000 * 2, 0.0f);
    for (size_t i = 0; i < sound.samples.size(); i += 2)
        sound.samples[i] = 0.25f;  // left only
    auto& source = SceneObject::create("speaker").addComponent<SoundSource>();
    source.clip = SoundClip::create(sound);
    source.play();
    runtime.step(0.01);
    ASSERT_EQ(audio.lastMix().size(), 480u * 2);
    // Samples are interleaved: even indices are left and odd ones right, so the silent right
    // channel shows that the sides are not blended.
    EXPECT_FLOAT_EQ(audio.lastMix()[10], 0.25f);
    EXPECT_FLOAT_EQ(audio.lastMix()[11], 0.0f);
}

TEST_F(SdlBackend, AnUnknownDriverFailsWithSdlsReason) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string error;
    EXPECT_FALSE(SdlAudioBackend::open(AudioSystem::kOutputRate, &error));
    EXPECT_FALSE(error.empty());
}

// What the process writes to stderr while `run` runs.
std::string stderrOf(const std::function<void()>& run) {
    // Swaps file descriptor 2 itself, so output from C libraries is caught as well. The flush
    // before each swap sends buffered text to the side it belongs to, and the `dup` keeps the real
    // stderr to put back.
    std::FILE* file = std::tmpfile();
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fileno(file), 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(file);
    // `c` is an int so that EOF differs from every byte value.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// libasound writes each step of a failed device lookup to stderr; the backend
// hands them to the log in one line, and SDL's reason still names the fault.
TEST_F(SdlBackend, AlsasMessagesOnAFailedOpenGoToTheLogInOneLine) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "cityclient-no-such-device", 1);
    log::ScopedCapture log;
    std::string error;
    std::unique_ptr<SdlAudioBackend> backend;
    const std::string printed =
        stderrOf([&] { backend = SdlAudioBackend::open(AudioSystem::kOutputRate, &error); });
    // Cleared before the skip below can leave the test, so later tests do not inherit the device
    // name.
    unsetenv("AUDIODEV");
    if (error.find("not available") != std::string::npos)
        GTEST_SKIP() << "SDL has no ALSA driver here: " << error;
    EXPECT_FALSE(backend);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    int lines = 0;
    // `rfind` with position 0 matches only at the start of the text, so this counts the log lines
    // that begin with the prefix.
    for (const std::string& text : log->texts())
        lines += text.rfind("ALSA while opening the sound device: ", 0) == 0;
    EXPECT_EQ(lines, 1) << printed;
}

}  // namespace
#endif
