#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "core/startup/Manager.h"
#include "engine/assets/SoundClip.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundSource.h"
#include "engine/settings/SettingsStore.h"

namespace engine {
class SceneObject;
}

namespace city {

// Music, effects and UI sounds through the groups of one mixer. Music loops on
// the manager's own source (group 1, "Master/Music"); effects play once under
// "Master/Effects", whose categories the three exposed volumes switch; UI
// sounds (UI package items) play on the stage's source in "Master/Effects/UI". The stored switches
// mute music and effects from the start and whenever a script changes them.
class SoundManager : public Manager {
public:
    static constexpr const char* kBackSoundKey = "CityClient_BackSound";
    static constexpr const char* kSoundEffectKey = "CityClient_SoundEffect";
    static constexpr const char* kEffectParameters[] = {"ArmySound", "EffectSound", "OtherSound"};
    static constexpr const char* kMusicGroup = "Master/Music";
    static constexpr const char* kEffectsGroup = "Master/Effects";
    static constexpr const char* kPlayGroup = "Master/Effects/Effect";
    static constexpr const char* kUiGroup = "Master/Effects/UI";
    static constexpr float kOnDb = 0.0f;
    static constexpr float kOffDb = engine::MixerGroup::kSilentDb;

    using ClipCallback = std::function<void(engine::Ref<engine::SoundClip>)>;

    // The mixer every source of the manager plays through, made once.
    static engine::Ref<engine::Mixer> makeMixer();

    void awake() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return 0; }

    engine::SoundSource* MainAudioSource() const { return m_audioSource.get(); }
    const std::vector<engine::Ref<engine::MixerGroup>>& mixerGroups() const {
        return m_audioMixerGroups;
    }

    // func(clip) with the clip at the bundle-asset address; not called when
    // the load brings no clip.
    void LoadAudioClip(const std::string& path, ClipCallback func);
    void PlayBacksound(const std::string& path, float delayTime);
    void StopBacksound();
    bool IsBackSound(const std::string& path) const;
    static bool CanPlayBackSound();
    static bool CanPlaySoundEffect();

    // Once, from a new object at `position` that goes when the clip has ended.
    void Play(engine::Ref<engine::SoundClip> clip, const glm::vec3& position);
    // The clip's length in seconds, or 0 when nothing was played.
    float PlaySoundByUI(const std::string& url, float volumeScale, bool reLoad);
    void RemoveSoundByUI(const std::string& url);
    void StopSoundByUI();

    // Routes `unit`'s source (added when missing) to group number `channel`.
    void SetOutputAudioMixer(engine::SceneObject& unit, int channel);
    void SwtichBGM(bool bState);
    void SwtichEff(bool bState);
    bool GetBattleSoundEffectIsPlaying() const { return SoundEffectIsPlaying; }

    void Add(const std::string& key, engine::Ref<engine::SoundClip> value);
    engine::Ref<engine::SoundClip> Get(const std::string& key) const;

    // The UI stage's source, routed to the UI group; the manager's own UI
    // source while there is no stage.
    engine::SoundSource* stageSource() const;

private:
    engine::MixerGroup* groupAt(const char* path) const;
    // Mutes the music and effect groups the stored switches turn off.
    void applySettings();
    void watchSettings();

    engine::Ref<engine::SoundSource> m_audioSource;
    std::vector<engine::Ref<engine::MixerGroup>> m_audioMixerGroups;
    std::map<std::string, engine::Ref<engine::SoundClip>> sounds;
    std::map<std::string, engine::Ref<engine::SoundClip>> m_audioClipMap;
    bool SoundEffectIsPlaying = true;

    engine::Ref<engine::SoundSource> ownUiSource_;
    engine::SettingsStore::Watch watch_;
};

}  // namespace city
