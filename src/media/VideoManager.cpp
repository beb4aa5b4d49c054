/*
 * Drives the VideoPlayer found on the same object and passes its two events on to the manager's
 * own callbacks. awake() has to run first, since it looks the player up.
 */
#include "media/VideoManager.h"

#include "engine/scene/SceneObject.h"

namespace city {

void VideoManager::awake() {
    _mediaPlayer = sceneObject().getComponent<VideoPlayer>();
}

void VideoManager::Play(const std::string& fileName) {
    VideoPlayer* player = _mediaPlayer.get();
    if (!player) return;
    // Playback is started by the prepared handler below, so the player must not start by itself.
    player->autoStart = false;
    player->loop = false;
    // The handlers stay in the player, which may outlive this manager, so they test the reference
    // before using it.
    engine::Ref<VideoManager> self(*this);
    player->prepared = [self] {
        if (!self || !self->_mediaPlayer) return;
        self->_mediaPlayer->play();
        if (self->onEndPrepare) self->onEndPrepare();
    };
    player->endReached = [self] {
        if (self && self->onEndReached) self->onEndReached();
    };
    player->load(fileName);
}

void VideoManager::Stop() {
    VideoPlayer* player = _mediaPlayer.get();
    if (!player) return;
    player->fileName.clear();
    player->targetMaterial = nullptr;
    player->stop();
    player->unload();
}

void VideoManager::Pause() {
    if (VideoPlayer* player = _mediaPlayer.get()) player->pause();
}

void VideoManager::SetFullSceen(bool value) {
    if (VideoPlayer* player = _mediaPlayer.get()) player->fullScreen = value;
}

void VideoManager::SetUIScale(float value) {
    if (VideoPlayer* player = _mediaPlayer.get()) player->uiScale = value;
}

engine::Texture* VideoManager::texture() const {
    VideoPlayer* player = _mediaPlayer.get();
    return player ? player->texture() : nullptr;
}

}  // namespace city
