/*
 * Runs Lua chunks against a live audio system and checks their effect from both sides. The C++
 * side creates the speaker, clip and mixer; the script finds the speaker by name and reaches the
 * clip and mixer through its component. Stepping the runtime then moves the play position that a
 * later chunk reads back.
 */
#include <gtest/gtest.h>

#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioBindings.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundSource.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneBindings.h"
#include "engine/scene/SceneObject.h"

using namespace engine;

namespace {

class AudioScripts : public ::testing::Test {
protected:
    // The base scripts are installed before the engine types are bound, and started only once both
    // sets of bindings are in place.
    AudioScripts() {
        lua::BaseScripts::install(state);
        engine::SceneBindings::bind(state);
        AudioBindings::bind(state);
        lua::BaseScripts::start(state);
    }
    ~AudioScripts() override {
        runtime.scene().clear();
        AssetStore::instance().clear();
    }
    // Returns the chunk's first result, so each chunk passed in ends with a `return`.
    lua::Value run(const std::string& chunk) { return std::move(state.doString(chunk)[0]); }

    Runtime runtime;
    AudioSystem audio{runtime};
    lua::State state;
};

TEST_F(AudioScripts, PlaySourcesAndSetMixerLevels) {
    Sound sound;
    sound.channels = 1;
    sound.frequency = 1000;
    // 2000 mono samples at 1000 Hz last 2 s, the length the last script reads from the clip.
    sound.samples.assign(2000, 0.1f);
    auto clip = SoundClip::create(sound, "beep");
    auto& object = SceneObject::create("speaker");
    auto& source = object.addComponent<SoundSource>();
    source.autoPlay = false;
    source.clip = clip;
    auto mixer = Mixer::create("mix");
    mixer->addGroup("Master/Music");
    mixer->exposeParameter("MusicVolume", "Master/Music");
    source.group = mixer->group("Master/Music");

    // Setting an unknown parameter returns false, and that is the chunk's result. Lua counts from
    // one, so `groups[2]` is the first group below Master.
    EXPECT_FALSE(run(R"(
        local s = SceneObject.Find("speaker"):GetComponent("SoundSource")
        s.loop = true
        s:Play()
        s:PlayOnce(s.clip, 0.5)
        local mixer = s.group.mixer
        local groups = mixer:FindGroups("Master")
        assert(#groups == 2 and groups[2].name == "Music")
        mixer:SetParameter("MusicVolume", -80)
        return mixer:SetParameter("Nothing", 0))")
                     .asBool());
    EXPECT_TRUE(source.loop);
    EXPECT_TRUE(source.playing());
    EXPECT_EQ(source.oneShotCount(), 1u);
    EXPECT_FLOAT_EQ(*mixer->getParameter("MusicVolume"), -80.0f);
    // Five frames of 0.1 s bring the source to 0.5 s, well before the 2 s clip loops.
    runtime.stepFrames(5, 0.1);
    EXPECT_NEAR(
        run("return SceneObject.Find('speaker'):GetComponent('SoundSource').position").asNumber(),
        0.5, 1e-3);
    EXPECT_DOUBLE_EQ(
        run("return SceneObject.Find('speaker'):GetComponent('SoundSource').clip.seconds")
            .asNumber(),
        2.0);
}

}  // namespace
