/*
 * Plays music, positioned effects and interface sounds, and routes them through the groups of one
 * mixer. awake() has to run first: it finds or builds the mixer and fills the group list that
 * groupAt() and SetOutputAudioMixer() depend on. Music clips are loaded asynchronously and cached
 * by path, while interface clips come from the GUI packages and are cached by url in a separate
 * map. The stored switches act on group volumes, so a changed setting also reaches sounds that are
 * already playing.
 */
#include "media/SoundManager.h"

#include <algorithm>

#include "core/config/Settings.h"
#include "core/startup/Services.h"
#include "core/util/MemoryCollector.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {
namespace {

using engine::Ref;
using engine::SoundClip;
using engine::SoundSource;

// Without a settings store the switch reads as 1, so sound starts out enabled.
int storedSwitch(const char* key) {
    const engine::SettingsStore* store = Settings::store();
    return store ? store->getInt(key, 1) : 1;
}

// Only a newly added source has autoPlay turned off; one already on the object keeps its own
// setup.
SoundSource& sourceOf(engine::SceneObject& object) {
    if (auto* found = object.getComponent<SoundSource>()) return *found;
    auto& added = object.addComponent<SoundSource>();
    added.autoPlay = false;
    return added;
}

}  // namespace

Ref<engine::Mixer> SoundManager::makeMixer() {
    auto mixer = engine::Mixer::create("CityClient");
    // Creation order is the group numbering scripts use: 0 Master, 1 Music.
    for (const char* path : {kMusicGroup, kEffectsGroup, "Master/Effects/Army", kPlayGroup,
                             "Master/Effects/Other", kUiGroup})
        mixer->addGroup(path);
    mixer->exposeParameter("ArmySound", "Master/Effects/Army");
    mixer->exposeParameter("EffectSound", kPlayGroup);
    mixer->exposeParameter("OtherSound", "Master/Effects/Other");
    return mixer;
}

void SoundManager::awake() {
    SoundSource& music = sourceOf(sceneObject());
    // A source that already has a group brings its own mixer, and a new one is built only when
    // there is none.
    if (!music.group) music.group = makeMixer()->group(kMusicGroup);
    m_audioSource = music;
    m_audioMixerGroups.clear();
    if (music.group) {
        for (engine::MixerGroup* group : music.group->mixer().findGroups(engine::Mixer::kMaster))
            m_audioMixerGroups.emplace_back(group);
    }
    // groupAt() finds the mixer through the first entry of the list, so this lookup and
    // applySettings() must come after the list is filled.
    SoundSource& ui = sourceOf(engine::SceneObject::create("UISound", &placement()));
    if (auto* group = groupAt(kUiGroup)) ui.group = group;
    ownUiSource_ = ui;
    watchSettings();
    applySettings();
}

void SoundManager::onDestroy() {
    // The watch callback holds a bare `this`, so the watch must not outlive the manager.
    watch_ = {};
}

void SoundManager::watchSettings() {
    engine::SettingsStore* store = Settings::store();
    if (!store) return;
    watch_ = store->watch([this](std::string_view key) {
        if (key == kBackSoundKey || key == kSoundEffectKey) applySettings();
    });
}

// Returns null until awake() has filled the list, so callers check the result and otherwise leave
// routing and volume as they are.
engine::MixerGroup* SoundManager::groupAt(const char* path) const {
    if (m_audioMixerGroups.empty() || !m_audioMixerGroups.front()) return nullptr;
    return m_audioMixerGroups.front()->mixer().group(path);
}

void SoundManager::applySettings() {
    if (auto* music = groupAt(kMusicGroup)) music->setVolumeDb(CanPlayBackSound() ? kOnDb : kOffDb);
    if (auto* effects = groupAt(kEffectsGroup))
        effects->setVolumeDb(CanPlaySoundEffect() ? kOnDb : kOffDb);
}

// Falls back to the manager's own UISound source while there is no stage. The group is set on
// every call because the stage's source may be a new one.
SoundSource* SoundManager::stageSource() const {
    auto* stage = engine::gui::Stage::currentOrNull();
    if (!stage) return ownUiSource_.get();
    // Asked each time: the stage makes its camera object again after a scene change.
    SoundSource& source = stage->soundSource();
    if (auto* ui = groupAt(kUiGroup)) source.group = ui;
    return &source;
}

// A cached clip reaches `func` before this returns, a loaded one later, and after a failed load
// `func` is not called at all. Callers must cope with all three.
void SoundManager::LoadAudioClip(const std::string& path, ClipCallback func) {
    if (Ref<SoundClip> cached = Get(path)) {
        if (func) func(cached);
        return;
    }
    auto* resources = Services::get<ResourceManager>();
    if (!resources) {
        engine::log::error("SoundManager: no ResourceManager to load {}", path);
        return;
    }
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(path, bundle, asset);
    // The load may finish after the manager is gone, so the callback tests this reference before
    // caching. `func` runs either way and has to check its own objects.
    Ref<SoundManager> self(*this);
    resources->LoadAsset(
        engine::AssetType::SoundClip, bundle, {asset}, "",
        [self, path, func = std::move(func)](Ref<engine::AssetBundle>, const LoadedObjects* objects,
                                             const std::string&) {
            if (!objects || objects->empty()) return;
            Ref<SoundClip> clip = objects->front().as<SoundClip>();
            if (!clip) return;
            if (func) func(clip);
            if (self) self->Add(path, clip);
        },
        false);
}

void SoundManager::PlayBacksound(const std::string& path, float) {
    // Asking for the track that is already set leaves it playing instead of restarting it.
    if (IsBackSound(path)) return;
    StopBacksound();
    Ref<SoundManager> self(*this);
    LoadAudioClip(path, [self](Ref<SoundClip> clip) {
        if (!self || !self->m_audioSource) return;
        // Channel 1 is the music group, whose volume carries the stored switch. That is why the
        // switch is not tested here: music started while it is off becomes audible once it is
        // turned on.
        self->SetOutputAudioMixer(self->sceneObject(), 1);
        SoundSource& music = *self->m_audioSource;
        music.loop = true;
        music.clip = clip;
        music.play();
    });
}

void SoundManager::StopBacksound() {
    if (!m_audioSource || !m_audioSource->clip) return;
    m_audioSource->stop();
    // With the clip cleared IsBackSound() returns false, so the same path can be started again.
    m_audioSource->clip = nullptr;
    MemoryCollector::ClearMemory();
}

bool SoundManager::IsBackSound(const std::string& path) const {
    if (!m_audioSource || !m_audioSource->clip) return false;
    // The clip's name only has to occur somewhere in the path: a clip named "town" matches
    // "sounds/town.ogg".
    return path.find(m_audioSource->clip->name()) != std::string::npos;
}

bool SoundManager::CanPlayBackSound() {
    return storedSwitch(kBackSoundKey) == 1;
}

bool SoundManager::CanPlaySoundEffect() {
    return storedSwitch(kSoundEffectKey) == 1;
}

void SoundManager::Play(Ref<SoundClip> clip, const glm::vec3& position) {
    if (!clip || !CanPlaySoundEffect()) return;
    // Each shot gets an object of its own, so effects can overlap and keep separate positions. The
    // object is destroyed after the clip's length, for example 2.5 seconds for a clip of 2.5
    // seconds.
    auto& shot = engine::SceneObject::create("One shot audio");
    shot.placement().setPosition(position);
    SoundSource& source = sourceOf(shot);
    if (auto* group = groupAt(kPlayGroup)) source.group = group;
    source.playOnce(clip);
    engine::destroy(shot, static_cast<float>(clip->seconds()));
}

// Returns the clip's length in seconds, or 0 when nothing was played. `reLoad` drops the cached
// entry first, so the package is asked again.
float SoundManager::PlaySoundByUI(const std::string& url, float volumeScale, bool reLoad) {
    if (reLoad) m_audioClipMap.erase(url);
    auto entry = m_audioClipMap.find(url);
    if (entry == m_audioClipMap.end()) {
        Ref<SoundClip> found = engine::gui::Packages::instance().itemAsset(url).as<SoundClip>();
        // A failed lookup is not cached, so the next call tries the package again.
        if (!found) return 0.0f;
        entry = m_audioClipMap.emplace(url, found).first;
    }
    // Gone with its package.
    Ref<SoundClip> clip = entry->second;
    SoundSource* stage = stageSource();
    if (!clip || !stage) return 0.0f;
    stage->playOnce(clip, volumeScale);
    return static_cast<float>(clip->seconds());
}

void SoundManager::RemoveSoundByUI(const std::string& url) {
    m_audioClipMap.erase(url);
}

void SoundManager::StopSoundByUI() {
    // Stops the source shared by the interface sounds, not the sound of a single url.
    if (SoundSource* stage = stageSource()) stage->stop();
}

void SoundManager::SetOutputAudioMixer(engine::SceneObject& unit, int channel) {
    if (m_audioMixerGroups.empty()) return;
    // Valid channels run from 0 to the group count less one: with seven groups, 6 is accepted and
    // 7 is logged. The test comes before sourceOf(), so a bad channel adds no source to the unit.
    if (channel < 0 || static_cast<size_t>(channel) >= m_audioMixerGroups.size()) {
        engine::log::error("SoundManager: no mixer group {} (there are {})", channel,
                           m_audioMixerGroups.size());
        return;
    }
    sourceOf(unit).group = m_audioMixerGroups[static_cast<size_t>(channel)];
}

void SoundManager::SwtichBGM(bool bState) {
    // Changes the source's own volume, not the group's, so it neither alters nor overrides the
    // stored music switch.
    if (m_audioSource) m_audioSource->volume = bState ? 1.0f : 0.0f;
}

void SoundManager::SwtichEff(bool bState) {
    // Recorded before the mixer check, so the flag follows the call even when there are no groups
    // yet.
    SoundEffectIsPlaying = bState;
    if (m_audioMixerGroups.empty() || !m_audioMixerGroups.front()) return;
    engine::Mixer& mixer = m_audioMixerGroups.front()->mixer();
    for (const char* parameter : kEffectParameters)
        mixer.setParameter(parameter, bState ? kOnDb : kOffDb);
}

void SoundManager::Add(const std::string& key, Ref<SoundClip> value) {
    // emplace() keeps an existing entry, so when two loads of one path overlap, the first to
    // finish stays cached.
    sounds.emplace(key, std::move(value));
}

Ref<SoundClip> SoundManager::Get(const std::string& key) const {
    auto found = sounds.find(key);
    return found == sounds.end() ? nullptr : found->second;
}

}  // namespace city
