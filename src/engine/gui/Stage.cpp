/*
 * Keeps the UI root as large as the display and runs its timers, sound, touch lookup and drawing.
 * The constructor makes the stage current and hooks it to the player loop and, if there is one,
 * the render system. Touch lookup is lazy: markChanged only raises a flag, and the next hitTest
 * has collectHits flatten the element tree into a list in drawing order and rebuildGrid sort that
 * list into cells. Cells, wide_ and clip links hold indices into hitList_ and clips_, so all of
 * them are rebuilt together.
 */
#include "engine/gui/Stage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/SoundSource.h"
#include "engine/gui/StagePainter.h"
#include "engine/render/Camera.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {
namespace {

// Returns the slot itself by reference, so the constructor and destructor can assign to it; it
// holds null until a stage exists.
Stage*& currentStage() {
    static Stage* stage = nullptr;
    return stage;
}

// Transforms all four corners, because a rotation can make any of them the extreme one. A 100 by
// 50 element under a turn that sends (x, y) to (-y, x) gets the bounds (-50, 0, 0, 100).
glm::vec4 boundsOf(const glm::mat3& toStage, glm::vec2 size) {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (glm::vec2 corner : {glm::vec2(0), glm::vec2(size.x, 0), glm::vec2(0, size.y), size}) {
        const glm::vec2 p(toStage * glm::vec3(corner, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi};
}

}  // namespace

Stage::Stage(Runtime& runtime)
    : runtime_(runtime), previous_(currentStage()), painter_(std::make_unique<StagePainter>()) {
    currentStage() = this;
    setName("Stage");
    followScreen();
    makeCamera();
    earlySystem_ = runtime.loop().addSystem(engine::Stage::EarlyUpdate, [this] { followScreen(); });
    timerSystem_ = runtime.loop().addSystem(engine::Stage::Update, [this] { runTimers(); });
    render_ = RenderSystem::currentOrNull();
    if (render_) overlay_ = render_->addOverlay([this](RenderTarget& screen) { draw(screen); });
}

Stage::~Stage() {
    // Done here because virtual calls made from the base destructors would no longer reach Stage's
    // overrides.
    if (!isDestroyed()) destroyNow(*this);
    // The render system or the runtime may have gone before the stage, so each is compared by
    // address with the current one before it is used. The callbacks hold `this` and must not
    // outlive it.
    if (render_ && RenderSystem::currentOrNull() == render_) render_->removeOverlay(overlay_);
    if (Runtime::currentOrNull() == &runtime_) {
        runtime_.loop().removeSystem(earlySystem_);
        runtime_.loop().removeSystem(timerSystem_);
    }
    if (currentStage() == this) currentStage() = previous_;
}

Stage& Stage::current() {
    if (!currentStage()) throw std::logic_error("no UI stage exists");
    return *currentStage();
}

Stage* Stage::currentOrNull() {
    return currentStage();
}

void Stage::teardown() {
    Group::teardown();
    // A loose element going may dispose others (a pool's, say), which take
    // themselves out of the map: each leaves the map before it is destroyed.
    while (!loose_.empty()) {
        // begin() is read afresh on each pass, since the reset below may erase other entries, and
        // with them any iterator kept from before.
        auto it = loose_.begin();
        std::unique_ptr<Element> element = std::move(it->second);
        loose_.erase(it);
        element.reset();
    }
}

glm::vec2 Stage::screenToStage(glm::vec2 screenPoint) const {
    // On a display 1080 high, a screen y of 1000 becomes a stage y of 80.
    return {screenPoint.x, static_cast<float>(runtime_.display().height()) - screenPoint.y};
}

void Stage::followScreen() {
    const glm::vec2 screen(runtime_.display().width(), runtime_.display().height());
    if (screen != size()) setSize(screen);
}

void Stage::setFocus(Element* element, Callback onBlur) {
    // Setting the same element again only replaces its blur callback; nothing is blurred.
    if (focus_.get() == element) {
        onBlur_ = std::move(onBlur);
        return;
    }
    // The old callback is moved out and runs last, when the new focus is in place, so it sees the
    // new holder and may itself call setFocus.
    Callback blur = std::move(onBlur_);
    focus_ = Ref<Element>(element);
    onBlur_ = std::move(onBlur);
    if (blur) blur();
}

void Stage::setRightToLeft(bool on) {
    rightToLeft_ = on;
    markChanged();
}

// Const, with the result kept in a mutable member, so that the const accessors can make the object
// again when it is gone.
SceneObject& Stage::makeCamera() const {
    SceneObject& object = SceneObject::create(kCameraName);
    runtime_.scene().dontDestroyOnLoad(object);
    auto& cam = object.addComponent<Camera>();
    cam.setOrthographic(true);
    cam.setOrthographicSize(static_cast<float>(runtime_.display().height()) / 2.0f);
    // The stage draws itself after every camera; this one only tells scripts the UI's view.
    cam.setEnabled(false);
    object.addComponent<SoundSource>().autoPlay = false;
    cameraObject_ = Ref<SceneObject>(object);
    return object;
}

SceneObject& Stage::cameraObject() const {
    return cameraObject_ ? *cameraObject_ : makeCamera();
}

Camera& Stage::camera() const {
    return *cameraObject().getComponent<Camera>();
}

SoundSource& Stage::soundSource() const {
    return *cameraObject().getComponent<SoundSource>();
}

void Stage::playOnce(Ref<SoundClip> clip, float volumeScale) {
    soundSource().playOnce(std::move(clip), volumeScale);
}

void Stage::stopSound() {
    soundSource().stop();
}

Stage::TimerId Stage::everyFrame(Callback callback) {
    if (!callback) throw std::invalid_argument("a UI timer needs a callback");
    // The negative due time marks a timer that runs every frame.
    timers_.push_back({nextTimer_, -1.0, std::make_shared<Callback>(std::move(callback))});
    return nextTimer_++;
}

Stage::TimerId Stage::after(float seconds, Callback callback) {
    if (!callback) throw std::invalid_argument("a UI timer needs a callback");
    // A negative delay counts as zero. Otherwise a delay of -2 at 0.5 seconds would be due at
    // -1.5, which runTimers would take for an every-frame timer.
    const double due = runtime_.frameTime().elapsed() + std::max(0.0f, seconds);
    timers_.push_back({nextTimer_, due, std::make_shared<Callback>(std::move(callback))});
    return nextTimer_++;
}

bool Stage::cancelTimer(TimerId id) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [id](const Timer& t) { return t.id == id && t.run; });
    if (it == timers_.end()) return false;
    // Only the callback is dropped, so that indices stay valid if runTimers is walking the list;
    // it erases the empty entry at its end.
    it->run.reset();
    return true;
}

void Stage::cancelTimers() {
    // Dropped in place: runTimers may be walking the list.
    for (Timer& timer : timers_)
        timer.run.reset();
}

size_t Stage::timerCount() const {
    return static_cast<size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.run; }));
}

void Stage::runTimers() {
    const double now = runtime_.frameTime().elapsed();
    // Timers added by a callback wait for the next frame.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        Timer& timer = timers_[i];
        if (!timer.run || (timer.due >= 0.0 && timer.due > now)) continue;
        // This second owner keeps the callback alive if it cancels its own timer. A callback may
        // also add timers and so reallocate the list, so `timer` must not be used after the call.
        std::shared_ptr<Callback> run = timer.run;
        // A one-shot timer is spent before it runs, so it does not run again if the callback
        // throws, and cancelTimer finds nothing to cancel from inside it.
        if (timer.due >= 0.0) timer.run.reset();
        try {
            (*run)();
        } catch (const std::exception& e) {
            log::error(std::string("UI timer failed: ") + e.what());
        }
    }
    std::erase_if(timers_, [](const Timer& t) { return !t.run; });
}

void Stage::keepLoose(std::unique_ptr<Element> element) {
    Element* key = element.get();
    loose_[key] = std::move(element);
}

// Hands ownership to the caller; null means the stage was not keeping the element.
std::unique_ptr<Element> Stage::releaseLoose(Element& element) {
    auto it = loose_.find(&element);
    if (it == loose_.end()) return nullptr;
    auto owned = std::move(it->second);
    loose_.erase(it);
    return owned;
}

bool Stage::hits(const HitEntry& entry, glm::vec2 p) const {
    const glm::vec4& b = entry.bounds;
    // A cheap rejection before the matrix work. The right and bottom edges are outside, so two
    // elements that share an edge do not both claim a point on it.
    if (p.x < b.x || p.y < b.y || p.x >= b.z || p.y >= b.w) return false;
    if (!entry.element->containsLocal(glm::vec2(entry.toLocal * glm::vec3(p, 1.0f)))) return false;
    // Walks from the innermost mask outwards until -1, and the point must pass each one: a plain
    // mask rejects points outside it, a reversed mask those inside.
    for (int at = entry.clip; at >= 0; at = clips_[at].outer) {
        const HitClip& clip = clips_[at];
        const bool inside = clip.mask->containsLocal(glm::vec2(clip.toLocal * glm::vec3(p, 1.0f)));
        if (inside == clip.reversed) return false;
    }
    return true;
}

Element& Stage::hitTest(glm::vec2 stagePoint) {
    if (hitListDirty_) rebuildHitList();
    const int cx = static_cast<int>(std::floor(stagePoint.x / kCellPixels));
    const int cy = static_cast<int>(std::floor(stagePoint.y / kCellPixels));
    // Elements may reach beyond the stage, where there are no cells, so the whole list is searched
    // from the top down.
    if (cx < 0 || cy < 0 || cx >= cellsX_ || cy >= cellsY_) {
        for (auto it = hitList_.rbegin(); it != hitList_.rend(); ++it)
            if (hits(*it, stagePoint)) return *it->element;
        return *this;
    }
    // Both lists ascend in drawing order: walk them back together, topmost first.
    const std::vector<uint32_t>& cell = cells_[static_cast<size_t>(cy) * cellsX_ + cx];
    // With 2 and 5 in the cell and 3 in wide_, the order tried is 5, 3, 2.
    auto i = cell.rbegin();
    auto j = wide_.crbegin();
    while (i != cell.rend() || j != wide_.crend()) {
        uint32_t index;
        if (j == wide_.crend() || (i != cell.rend() && *i > *j))
            index = *i++;
        else
            index = *j++;
        if (hits(hitList_[index], stagePoint)) return *hitList_[index].element;
    }
    return *this;
}

void Stage::rebuildHitList() {
    hitList_.clear();
    clips_.clear();
    collectHits(*this, glm::mat3(1.0f), -1);
    rebuildGrid();
    hitListDirty_ = false;
}

void Stage::rebuildGrid() {
    // Rounded up so that a partial cell at the edge counts: 1920 by 1080 gives 30 by 17 cells. An
    // empty stage still has one.
    cellsX_ = std::max(1, static_cast<int>(std::ceil(size().x / kCellPixels)));
    cellsY_ = std::max(1, static_cast<int>(std::ceil(size().y / kCellPixels)));
    cells_.assign(static_cast<size_t>(cellsX_) * cellsY_, {});
    wide_.clear();
    for (uint32_t index = 0; index < hitList_.size(); ++index) {
        const glm::vec4& b = hitList_[index].bounds;
        const int x0 = std::max(0, static_cast<int>(std::floor(b.x / kCellPixels)));
        const int y0 = std::max(0, static_cast<int>(std::floor(b.y / kCellPixels)));
        const int x1 = std::min(cellsX_ - 1, static_cast<int>(std::floor(b.z / kCellPixels)));
        const int y1 = std::min(cellsY_ - 1, static_cast<int>(std::floor(b.w / kCellPixels)));
        if (x1 < x0 || y1 < y0) continue;  // wholly off the stage: the outside walk finds it
        // From the origin, a 500 by 500 element covers 8 by 8 cells, exactly 64, and is listed in
        // each; at 512 by 512 it touches 9 by 9 and goes to wide_ once.
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kWideCells) {
            wide_.push_back(index);
            continue;
        }
        // Indices are added in rising order, which the merge in hitTest relies on.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                cells_[static_cast<size_t>(y) * cellsX_ + x].push_back(index);
    }
}

void Stage::collectHits(Group& group, const glm::mat3& toStage, int clip) {
    // What a mask hides is not there to touch; a hidden mask clips nothing,
    // as when drawn.
    if (const Element* mask = group.mask(); mask && mask->visible()) {
        const glm::mat3 maskToStage = toStage * mask->localToParent();
        // The new clip links to the enclosing one, then takes its place for this group's children.
        // Links are indices because clips_ may reallocate as it grows.
        clips_.push_back({mask, glm::inverse(maskToStage), group.maskReversed(), clip});
        clip = static_cast<int>(clips_.size()) - 1;
    }
    for (int i = 0; i < group.childCount(); ++i) {
        Element& child = *group.childAt(i);
        // Skipping a hidden or untouchable child skips everything below it too.
        if (!child.visible() || !child.touchable() || &child == group.mask()) continue;
        const glm::mat3 childToStage = toStage * child.localToParent();
        if (child.catchesTouches() && child.size().x > 0.0f && child.size().y > 0.0f)
            hitList_.push_back(
                {&child, glm::inverse(childToStage), boundsOf(childToStage, child.size()), clip});
        // Done even when the group itself was not listed, as its children can still be touched.
        // They come after it in the list, so they win over it.
        if (auto* inner = dynamic_cast<Group*>(&child)) collectHits(*inner, childToStage, clip);
    }
}

void Stage::draw(RenderTarget& target) {
    // Without a render system the painter gets no workers.
    painter_->paint(*this, target, render_ ? &render_->workers() : nullptr);
}

}  // namespace engine::gui
