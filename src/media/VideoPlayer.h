#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Material.h"
#include "engine/assets/Texture.h"
#include "engine/audio/SoundSource.h"
#include "engine/scene/SwitchableComponent.h"
#include "media/VideoDecoder.h"

namespace city {

// Plays a video file into a texture. Decoding runs on the decoder's thread;
// each frame the picture due on the player's clock (real time since play,
// paused time excluded) is shown and the frames it has passed are dropped.
// The file's sound plays through the object's sound source while it plays.
// `prepared` fires once the first picture waits (the texture then exists at
// the picture's size), `endReached` after the last has been shown; a file
// that fails logs why and fires neither.
class VideoPlayer : public engine::SwitchableComponent {
public:
    std::string fileName;
    bool autoStart = true;
    bool loop = false;
    bool fullScreen = false;
    float uiScale = 1.0f;
    // Shows the video's texture when set.
    engine::Ref<engine::Material> targetMaterial;
    std::function<void()> prepared;
    std::function<void()> endReached;

    // Opens the file and starts decoding it; plays when ready if autoStart.
    void load(const std::string& file);
    void play();
    void pause();
    void stop();
    // Stops, lets the file go and destroys the texture.
    void unload();

    bool isPlaying() const { return playing_; }
    bool isPrepared() const { return notified_; }
    double clock() const { return clock_; }
    engine::Texture* texture() const { return texture_.get(); }
    size_t shownFrames() const { return shown_; }
    size_t droppedFrames() const { return dropped_; }
    const VideoDecoder* decoder() const { return decoder_.get(); }

    // The source on the player's object the video's sound plays through
    // (added when missing); route it to a mixer group as any other.
    engine::SoundSource& soundSource();

    void update() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void makeTexture(int width, int height);
    void show(VideoFrame frame);
    void finish();

    std::unique_ptr<VideoDecoder> decoder_;
    engine::Ref<engine::Texture> texture_;
    bool notified_ = false;
    bool playing_ = false;
    double clock_ = 0.0;
    size_t shown_ = 0;
    size_t dropped_ = 0;
};

}  // namespace city
