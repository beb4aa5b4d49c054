/*
 * Shows a decoder's pictures in step with a clock that update() advances on each frame while
 * playing. load() starts a decoder; update() then waits for its first picture, makes the texture,
 * announces it, and from there moves due pictures from the queue into the texture. Pixel buffers
 * circulate between texture and decoder. stop() rewinds the clock but keeps the decoder, whereas
 * unload() drops both decoder and texture.
 */
#include "media/VideoPlayer.h"

#include <algorithm>
#include <utility>

#include "engine/audio/AudioSystem.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace city {

void VideoPlayer::load(const std::string& file) {
    // finish() passes fileName itself as the argument, so unload() must leave that field
    // unchanged.
    unload();
    fileName = file;
    // Sound is decoded only for a mixer that will take it.
    decoder_ = std::make_unique<VideoDecoder>(file, engine::AudioSystem::currentOrNull() != nullptr,
                                              engine::AudioSystem::kOutputRate);
}

engine::SoundSource& VideoPlayer::soundSource() {
    if (auto* found = sceneObject().getComponent<engine::SoundSource>()) return *found;
    auto& added = sceneObject().addComponent<engine::SoundSource>();
    added.autoPlay = false;
    return added;
}

void VideoPlayer::play() {
    if (!decoder_ || playing_) return;
    playing_ = true;
    if (!decoder_->hasSound()) return;
    engine::SoundSource& sound = soundSource();
    // True on the first play of a file; after a pause the stream is already attached and is only
    // resumed.
    if (sound.stream != decoder_->sound()) {
        sound.stream = decoder_->sound();
        sound.play();
    }
    sound.resume();
}

void VideoPlayer::pause() {
    playing_ = false;
    if (auto* sound = sceneObject().getComponent<engine::SoundSource>()) sound->pause();
}

void VideoPlayer::stop() {
    playing_ = false;
    clock_ = 0.0;
    if (auto* sound = sceneObject().getComponent<engine::SoundSource>(); sound && sound->stream) {
        sound->stop();
        sound->stream = nullptr;
    }
}

void VideoPlayer::unload() {
    stop();
    decoder_.reset();
    notified_ = false;
    shown_ = dropped_ = 0;
    // A different texture set on the material in the meantime is left in place.
    if (targetMaterial && targetMaterial->texture() == texture_)
        targetMaterial->setTexture(nullptr);
    if (texture_) engine::destroy(*texture_);
    texture_ = nullptr;
}

void VideoPlayer::onDestroy() {
    unload();
}

void VideoPlayer::makeTexture(int width, int height) {
    if (texture_ && texture_->width() == width && texture_->height() == height) return;
    if (texture_) engine::destroy(*texture_);
    texture_ = engine::Texture::create(width, height, "video");
}

void VideoPlayer::show(VideoFrame frame) {
    makeTexture(frame.width, frame.height);
    // The picture becomes the texture's pixels; the ones it had are decoded into next.
    std::swap(texture_->pixelsForWriting(), frame.rgba);
    decoder_->recycle(std::move(frame.rgba));
    if (targetMaterial) targetMaterial->setTexture(texture_);
    ++shown_;
}

void VideoPlayer::finish() {
    playing_ = false;
    if (loop) {
        load(fileName);
        // No ready handler need call play() for the next round, so the reloaded file has to start
        // by itself.
        autoStart = true;
        return;
    }
    // Called last, as the handler may load another file or unload this one.
    if (endReached) endReached();
}

void VideoPlayer::update() {
    if (!decoder_) return;
    const VideoDecoder::State state = decoder_->state();
    if (state == VideoDecoder::State::Failed) {
        engine::log::error("VideoPlayer: cannot play {}: {}", fileName, decoder_->error());
        decoder_.reset();
        playing_ = false;
        return;
    }
    if (!notified_) {
        const auto size = decoder_->nextSize();
        if (!size) return;
        notified_ = true;
        // Made now so a ready handler can put it on show.
        makeTexture(size->first, size->second);
        // Playback starts before the handler runs, so a handler that calls pause() has the last
        // word.
        if (autoStart) play();
        if (prepared) prepared();
        if (!decoder_) return;  // the handler unloaded it
    }
    if (!playing_) return;
    // The first picture shows on the frame playback starts.
    if (shown_ > 0) clock_ += engine::Runtime::current().frameTime().realDelta();
    std::optional<VideoFrame> due;
    // Takes pictures until the next one lies ahead of the clock. At 0.10 s with pictures at 0.04,
    // 0.08 and 0.12, the first is dropped, the second shown and the third left waiting. The very
    // first picture is taken even if it starts later than the clock.
    while (auto next = decoder_->nextSeconds()) {
        if (*next > clock_ && (due || shown_ > 0)) break;
        if (due) {
            ++dropped_;
            decoder_->recycle(std::move(due->rgba));
        }
        due = decoder_->pop();
    }
    if (due) show(std::move(*due));
    // Ended is tested before the count, because nothing is queued after it. Requiring no due
    // picture puts the end off to a later update, so the last picture gets its frame on screen.
    if (decoder_->state() == VideoDecoder::State::Ended && decoder_->buffered() == 0 && !due)
        finish();
}

}  // namespace city
