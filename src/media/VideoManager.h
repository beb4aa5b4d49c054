#pragma once

#include <functional>

#include "engine/scene/SwitchableComponent.h"
#include "media/VideoPlayer.h"

namespace city {

// Plays one video file at a time through the video player on its object:
// playback starts from the player's ready handler, then onEndPrepare runs;
// onEndReached runs after the last picture. Without a player every
// operation does nothing.
class VideoManager : public engine::SwitchableComponent {
public:
    std::function<void()> onEndPrepare;
    std::function<void()> onEndReached;

    void awake() override;
    unsigned frameHooks() const override { return 0; }

    void Play(const std::string& fileName);
    void Stop();
    void Pause();
    void SetFullSceen(bool value);
    void SetUIScale(float value);
    engine::Texture* texture() const;
    VideoPlayer* player() const { return _mediaPlayer.get(); }

private:
    engine::Ref<VideoPlayer> _mediaPlayer;
};

}  // namespace city
