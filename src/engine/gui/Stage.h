#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/gui/Group.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/PlayerLoop.h"

namespace engine {
class Camera;
class Runtime;
class SceneObject;
class SoundClip;
class SoundSource;
}  // namespace engine

namespace engine::gui {

class StagePainter;

// The root of the UI: as large as the screen, drawn over the cameras' image,
// hit-tested for touches. It owns the elements that have no parent yet, runs
// the UI's timers, and has the UI camera object ("Stage Camera") with the
// sound source UI clicks play through. One stage per runtime; current() finds it.
class Stage : public Group {
public:
    using TimerId = uint32_t;
    static constexpr const char* kCameraName = "Stage Camera";

    explicit Stage(Runtime& runtime);
    ~Stage() override;

    static Stage& current();
    static Stage* currentOrNull();

    // A new element kept by the current stage until it is added to a group.
    template <class T>
    static T& create() {
        auto owned = std::make_unique<T>();
        T& element = *owned;
        current().keepLoose(std::move(owned));
        return element;
    }

    // Screen points have y up from the bottom edge; stage points y down from the top.
    glm::vec2 screenToStage(glm::vec2 screenPoint) const;
    // The topmost visible, touchable element under the point, or the stage itself.
    Element& hitTest(glm::vec2 stagePoint);
    Element& hitTestScreen(glm::vec2 screenPoint) { return hitTest(screenToStage(screenPoint)); }

    // Lays texts and lists out from the right.
    bool rightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool on);

    // The element typed text goes to, or null. Giving the focus to another
    // runs the previous holder's blur callback.
    Element* focus() const { return focus_.get(); }
    void setFocus(Element* element, Callback onBlur = {});
    Runtime& runtime() const { return runtime_; }

    // Made again should a scene change have taken it.
    SceneObject& cameraObject() const;
    Camera& camera() const;
    SoundSource& soundSource() const;
    void playOnce(Ref<SoundClip> clip, float volumeScale = 1.0f);
    void stopSound();

    // Runs the callback every frame until cancelled.
    TimerId everyFrame(Callback callback);
    // Runs the callback once, after `seconds` of frame time.
    TimerId after(float seconds, Callback callback);
    // False when no such timer is waiting.
    bool cancelTimer(TimerId id);
    size_t timerCount() const;
    // Cancels every waiting timer (a screen being closed).
    void cancelTimers();

    // Draws the UI into the target (the render layer calls this after the cameras).
    void draw(RenderTarget& target);
    StagePainter& painter() { return *painter_; }

    // Elements the stage keeps while they have no parent.
    size_t looseCount() const { return loose_.size(); }
    void markChanged() { hitListDirty_ = true; }

protected:
    void teardown() override;

private:
    friend class Element;
    friend class Group;

    // A mask the entries under its group must pass: inside its rect, or
    // outside it when reversed; `outer` is the enclosing group's clip.
    struct HitClip {
        const Element* mask;
        glm::mat3 toLocal;
        bool reversed;
        int outer;
    };
    struct HitEntry {
        Element* element;
        glm::mat3 toLocal;
        glm::vec4 bounds;  // stage pixels: min x, min y, max x, max y
        int clip;          // index in clips_, -1 when unmasked
    };
    struct Timer {
        TimerId id;
        double due;  // frame-time seconds; negative for every frame
        std::shared_ptr<Callback> run;
    };

    void keepLoose(std::unique_ptr<Element> element);
    std::unique_ptr<Element> releaseLoose(Element& element);
    void followScreen();
    SceneObject& makeCamera() const;
    void runTimers();
    void rebuildHitList();
    void rebuildGrid();
    bool hits(const HitEntry& entry, glm::vec2 stagePoint) const;
    void collectHits(Group& group, const glm::mat3& toStage, int clip);

    Runtime& runtime_;
    Stage* previous_;
    mutable Ref<SceneObject> cameraObject_;
    std::unordered_map<Element*, std::unique_ptr<Element>> loose_;
    std::vector<HitEntry> hitList_;
    std::vector<HitClip> clips_;
    // Hit entries by square cell of the stage, in list order; entries that
    // span many cells are kept once, in wide_.
    static constexpr int kCellPixels = 64;
    static constexpr int kWideCells = 64;
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> wide_;
    int cellsX_ = 0;
    int cellsY_ = 0;
    bool hitListDirty_ = true;
    bool rightToLeft_ = false;
    Ref<Element> focus_;
    Callback onBlur_;
    std::vector<Timer> timers_;
    TimerId nextTimer_ = 1;
    std::unique_ptr<StagePainter> painter_;
    PlayerLoop::SystemId earlySystem_ = 0;
    PlayerLoop::SystemId timerSystem_ = 0;
    RenderSystem* render_ = nullptr;
    RenderSystem::OverlayId overlay_ = 0;
};

}  // namespace engine::gui
