/*
 * Takes one camera from its effects' first hook to their last. The drawables it sees are sorted
 * and record their calls into a DrawList, which is then trimmed and executed in bands on the
 * render system's workers. Without image steps the drawing goes straight to the destination;
 * otherwise it goes into a borrowed image that is passed from step to step until the last one
 * writes the destination. The effects are gathered once at the start, and every later stage works
 * from that list.
 */
#include "engine/render/CameraRenderer.h"

#include <algorithm>
#include <vector>

#include "engine/render/BandWorkers.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraEffect.h"
#include "engine/render/Drawable.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// The sort keys of one drawable, worked out once so that comparing two items needs no scene
// lookups. The pointer is borrowed for the length of one render.
struct DrawItem {
    Drawable* renderer;
    int queue;
    int order;
    float distance;
    uint64_t sceneOrder;
};

std::vector<CameraEffect*> effectsOf(Camera& camera) {
    std::vector<CameraEffect*> effects;
    for (auto& component : camera.sceneObject().components()) {
        // CameraEffect is an interface apart from Component, so only a dynamic cast finds it.
        // Effects are called in the order of the object's components.
        auto* effect = dynamic_cast<CameraEffect*>(component.get());
        if (effect && component->isRunning()) effects.push_back(effect);
    }
    return effects;
}

std::vector<DrawItem> collect(const Camera& camera, const glm::mat4& worldToCamera) {
    Scene& scene = Runtime::current().scene();
    const std::vector<Component*>& running = scene.roster(RosterKind::Drawables).members();
    std::vector<DrawItem> items;
    items.reserve(running.size());
    for (Component* member : running) {
        // Relies on the Drawables roster holding nothing but Drawable components.
        auto* renderer = static_cast<Drawable*>(member);
        if (!camera.seesLayer(renderer->sceneObject().layer())) continue;
        const glm::vec3 p = renderer->placement().position();
        const float distance = (worldToCamera * glm::vec4(p, 1.0f)).z;
        items.push_back({renderer, renderer->materialOrder(), renderer->drawOrder(), distance,
                         scene.orderKey(*renderer)});
    }
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.order != b.order) return a.order < b.order;
        // Larger distance first: of two items at 12 and 4 with equal queue and order, the one at
        // 12 is drawn first and the nearer one paints over it. The scene order settles exact ties,
        // so the sort need not be stable.
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sceneOrder < b.sceneOrder;
    });
    return items;
}

// `takers` are handed each band of the image once it is drawn.
void drawInto(Camera& camera, RenderTarget& image, BandWorkers* workers,
              const std::vector<CameraEffect*>& takers = {}) {
    // An image without depth bits is drawn with no depth buffer at all.
    std::vector<float>* depth = image.depthBits() > 0 ? &image.depthBuffer() : nullptr;
    const PixelTarget target = PixelTarget::of(image, depth);
    DrawList list;
    switch (camera.clearFlags()) {
        case Camera::ClearFlags::SolidColor:
            list.clear(camera.backgroundColor());
            list.clearDepth();
            break;
        case Camera::ClearFlags::Depth:
            list.clearDepth();
            break;
        case Camera::ClearFlags::Nothing:
            break;
    }
    RenderContext context(camera, list, target.width, target.height);
    for (const DrawItem& item : collect(camera, context.worldToCamera())) {
        // One failing drawable does not cost the frame: its error is reported, the calls it had
        // already recorded stay in the list, and the rest still draw.
        try {
            item.renderer->draw(context);
        } catch (...) {
            item.renderer->reportHookError("draw");
        }
    }
    // Sprite-only views never touch depth: leave an already clear buffer be.
    const bool clearsDepth = camera.clearFlags() != Camera::ClearFlags::Nothing;
    // Can only be decided after every draw() call, since usesDepth() grows as triangles are
    // recorded.
    if (clearsDepth && !list.usesDepth() && !image.depthWritten()) list.skipDepthClears();
    // The image is passed along so that sprites which sample the very image being drawn are never
    // taken as covering others.
    list.dropHidden(target.width, target.height, &image);
    DrawList::BandDone bandDone;
    // Left empty when there are no takers, which lets execute() return at once for an empty list.
    // Capturing by reference is fine because execute() returns only after all bands are done.
    if (!takers.empty())
        bandDone = [&](int begin, int end) {
            for (CameraEffect* effect : takers)
                effect->onRowsDrawn(image, begin, end);
        };
    list.execute(target, workers, bandDone);
    // If the camera neither cleared nor used depth, the buffer is as it was before, so its flag is
    // left alone.
    if (list.usesDepth()) {
        image.setDepthWritten(true);
    } else if (clearsDepth) {
        image.setDepthWritten(false);
    }
}

}  // namespace

void CameraRenderer::render(Camera& camera) {
    RenderSystem* system = RenderSystem::currentOrNull();
    if (!system) {
        log::warning("Camera '{}' cannot render without a render system", camera.name());
        return;
    }
    const std::vector<CameraEffect*> effects = effectsOf(camera);
    for (CameraEffect* effect : effects)
        effect->onPreCull(camera);

    // Read only after the onPreCull() calls, because an effect may have switched the camera's
    // target there.
    Ref<RenderTarget> target = camera.target();
    RenderTarget& destination = target ? *target : system->screen();
    std::vector<CameraEffect*> imageSteps;
    for (CameraEffect* effect : effects)
        if (effect->wantsRenderImage()) imageSteps.push_back(effect);

    if (imageSteps.empty()) {
        std::vector<CameraEffect*> takers;
        // Asked only on this path: with image steps the camera draws into a temporary image and no
        // bands are handed out.
        for (CameraEffect* effect : effects)
            if (effect->takesRowsAsDrawn(camera, destination)) takers.push_back(effect);
        drawInto(camera, destination, &system->workers(), takers);
    } else {
        // Each step reads the previous image; the last one writes the target.
        Ref<RenderTarget> source = system->borrow(destination.width(), destination.height(), 24);
        drawInto(camera, *source, &system->workers());
        // With two steps, the first reads the drawn image and writes a borrowed one; the first
        // image is then given back and the borrowed one becomes the source. The second step writes
        // the target and borrows nothing, so after the loop no image is left to return.
        for (size_t i = 0; i < imageSteps.size(); ++i) {
            const bool last = i + 1 == imageSteps.size();
            Ref<RenderTarget> next =
                last ? nullptr : system->borrow(destination.width(), destination.height(), 0);
            RenderTarget* out = last ? (target ? target.get() : nullptr) : next.get();
            imageSteps[i]->onRenderImage(camera, *source, out);
            // Only after the step has run, since it reads from the source until then.
            system->giveBack(source);
            source = next;
        }
    }
    for (CameraEffect* effect : effects)
        effect->onPostRender(camera);
}

}  // namespace engine
