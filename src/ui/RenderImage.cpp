/*
 * Draws models and an optional textured quad off screen and shows the result in a GUI image laid
 * over a graph. The constructor makes only the image; InitCamera or setUp has to follow, since it
 * builds the nodes that models and background hang under and hooks the image's stage events.
 * Entering the stage creates the target and starts a per-frame timer, and leaving cancels it.
 * Dispose, which the destructor also runs, releases the models, camera and image.
 */
#include "ui/RenderImage.h"

#include <algorithm>
#include <random>

#include <glm/mat3x3.hpp>

#include "core/startup/Services.h"
#include "engine/anim/Animator.h"
#include "engine/gui/Graph.h"
#include "engine/gui/Group.h"
#include "engine/gui/Image.h"
#include "engine/gui/PaintSource.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/MeshHolder.h"
#include "engine/render/Shader.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {

using engine::Ref;
using engine::SceneObject;

namespace {

ResourceManager* resources() {
    return Services::get<ResourceManager>();
}

// A null or unrelated original fails both casts and gives null, so callers need no check of their
// own first.
SceneObject* instanceOf(const engine::Object* original) {
    if (auto* objectTemplate = dynamic_cast<const engine::ObjectTemplate*>(original))
        return objectTemplate->instantiate();
    if (auto* live = dynamic_cast<const SceneObject*>(original)) return &engine::instantiate(*live);
    return nullptr;
}

// The first template of a bundle load, or null.
void loadTemplate(const std::string& uri, std::function<void(const engine::Object*)> done) {
    ResourceManager* manager = resources();
    if (!manager) {
        // Without a manager the callback still runs, at once and with null, so the caller's own
        // callback is told of the failure.
        done(nullptr);
        return;
    }
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(uri, bundle, asset);
    manager->LoadPrefab(
        bundle, asset,
        [done](Ref<engine::AssetBundle>, const LoadedObjects* objects, const std::string&) {
            // Only the front object counts: if it is no template, done gets null even when a later
            // one is.
            const engine::Object* first =
                objects && !objects->empty() ? objects->front().get() : nullptr;
            done(dynamic_cast<const engine::ObjectTemplate*>(first) ? first : nullptr);
        });
}

// The clamp on t keeps the result between a and b, so a fraction below 0 or above 1 yields the
// nearer end.
float lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// n / d, or 0 for an empty span.
float fraction(float n, float d) {
    // Covers images of zero size and nine-slice images too small to have a stretched centre, where
    // d is zero or negative.
    return d > 0.0f ? n / d : 0.0f;
}

// The face of an image: its texture and texel rect (left, top, right, bottom).
struct Face {
    engine::Ref<engine::Texture> texture;
    glm::vec4 uvRect{0.0f};  // x, y, width, height, v up
    glm::vec2 pixels{0.0f};  // the texel rect's size
};

Face faceOf(const engine::gui::Element& image) {
    engine::gui::PaintSource source;
    if (!image.paintSource(source) || !source.texture || source.texture->width() <= 0 ||
        source.texture->height() <= 0)
        throw std::invalid_argument("a render image background must show a texture");
    const float tw = static_cast<float>(source.texture->width());
    const float th = static_cast<float>(source.texture->height());
    const glm::vec4 t = source.texels;
    const float left = std::min(t.x, t.z), right = std::max(t.x, t.z);
    const float top = std::min(t.y, t.w), bottom = std::max(t.y, t.w);
    Face face;
    // The material only samples it.
    face.texture = engine::Ref<engine::Texture>(const_cast<engine::Texture*>(source.texture));
    // Texels count down from the top but v runs up, so the bottom edge gives the lower v. On a 100
    // x 200 texture, texels (10, 20, 60, 120) give x 0.1, y 1 - 120/200 = 0.4, width 0.5 and
    // height 0.5.
    face.uvRect = {left / tw, 1.0f - bottom / th, (right - left) / tw, (bottom - top) / th};
    face.pixels = {right - left, bottom - top};
    return face;
}

// Corners (xMin, yMin), (xMin, yMax), (xMax, yMax), (xMax, yMin).
std::array<glm::vec2, 4> corners(glm::vec4 r) {
    return {glm::vec2(r.x, r.y), glm::vec2(r.x, r.y + r.w), glm::vec2(r.x + r.z, r.y + r.w),
            glm::vec2(r.x + r.z, r.y)};
}

}  // namespace

glm::vec4 RenderImage::imageUVRect(glm::vec4 local, glm::vec2 imageSize, glm::vec4 uvRect,
                                   glm::vec2 textureSize, std::optional<glm::vec4> grid) {
    const float sw = imageSize.x, sh = imageSize.y;
    // The local rect clipped to the image.
    const float lx0 = std::clamp(local.x, 0.0f, sw);
    // Using lx0 as the lower limit keeps the width from going negative; a rect wholly beside the
    // image shrinks to zero width at its edge.
    const float lx1 = std::clamp(local.x + local.z, lx0, sw);
    const float ly0 = std::clamp(local.y, 0.0f, sh);
    const float ly1 = std::clamp(local.y + local.w, ly0, sh);
    const float ux0 = uvRect.x, ux1 = uvRect.x + uvRect.z;
    const float uy0 = uvRect.y, uy1 = uvRect.y + uvRect.w;
    float x0, y0, x1, y1;
    if (!grid) {
        // On a 100 x 100 image showing the full texture, local (25, 10, 50, 20) spans y 10 to 30,
        // which flips to v 0.7 to 0.9; the result is (0.25, 0.7, 0.5, 0.2).
        x0 = lerp(ux0, ux1, fraction(lx0, sw));
        y0 = lerp(uy0, uy1, fraction(sh - ly1, sh));
        x1 = lerp(ux0, ux1, fraction(lx1, sw));
        y1 = lerp(uy0, uy1, fraction(sh - ly0, sh));
    } else {
        const glm::vec4 g = *grid;
        const float tw = textureSize.x, th = textureSize.y;
        // The grid's own edges in texture coordinates, with y flipped as above.
        const float gx0 = lerp(ux0, ux1, fraction(g.x, tw));
        const float gy0 = lerp(uy0, uy1, fraction(th - (g.y + g.w), th));
        const float gx1 = lerp(ux0, ux1, fraction(g.x + g.z, tw));
        const float gy1 = lerp(uy0, uy1, fraction(th - g.y, th));
        // Size of the stretched centre: the image less its fixed borders. With a texture 30 wide,
        // a grid from 10 to 20 and an image 100 wide, w is 100 - 20 = 80, so local x 50 gives (50
        // - 10) / 80 = 0.5, the middle of the grid's u range.
        const float w = sw - (tw - g.z), h = sh - (th - g.w);
        x0 = lerp(gx0, gx1, fraction(lx0 - g.x, w));
        y0 = lerp(gy0, gy1, fraction(sh - ly1 - (th - (g.y + g.w)), h));
        x1 = lerp(gx0, gx1, fraction(lx1 - g.x, w));
        y1 = lerp(gy0, gy1, fraction(sh - ly0 - g.y, h));
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

RenderImage::RenderImage(engine::gui::Graph& holder) {
    // Fractions are dropped, so a holder 99.6 wide gives a target 99 pixels wide. The size is
    // taken once; later changes to the holder don't reach it.
    width_ = static_cast<int>(holder.size().x);
    height_ = static_cast<int>(holder.size().y);
    // The image lies over the graph, in its place among its siblings.
    auto& image = engine::gui::Stage::create<engine::gui::Image>();
    image.setName("RenderImage");
    image.setPosition(holder.position());
    image.setSize(holder.size());
    image.setBlendMode(engine::gui::BlendMode::None);
    if (engine::gui::Group* parent = holder.parent())
        parent->addChildAt(image, parent->childIndex(holder) + 1);
    image_ = Ref<engine::gui::Image>(&image);
}

RenderImage::~RenderImage() {
    Dispose();
}

SceneObject* RenderImage::modelAt(int index) const {
    if (index < 0 || index >= kSlots) return nullptr;
    return modelList_[static_cast<size_t>(index)].get();
}

void RenderImage::setLayers(SceneObject& object, int layer) {
    object.setLayer(layer);
    for (const auto& child : object.children())
        setLayers(*child, layer);
}

// The load callback uses this object, so it must still exist when the load finishes. func runs
// after setUp, and gets null if no instance could be made.
void RenderImage::InitCamera(const std::string& uri, ObjectCallback func) {
    loadTemplate(uri, [this, func](const engine::Object* original) {
        SceneObject* made = instanceOf(original);
        if (made) setUp(*made);
        if (func) func(made);
    });
}

void RenderImage::setUp(SceneObject& cameraObject) {
    camera_ = Ref<engine::Camera>(cameraObject.getComponent<engine::Camera>());
    if (!camera_) throw std::invalid_argument("a render image's camera template has no camera");
    cameraObject.placement().setPosition({0, 0, 0});
    // The mask has one bit per layer, so 1 << 8 selects the render layer alone.
    camera_->setLayerMask(1 << RENDER_LAYER);
    // Drawing goes through explicit calls in render(), not through the camera being enabled.
    camera_->setEnabled(false);
    engine::Runtime::current().scene().dontDestroyOnLoad(cameraObject);

    // Hung under the camera's object, so the models and the background move with it.
    SceneObject& root = SceneObject::create("RenderImage", &cameraObject.placement());
    root_ = Ref<SceneObject>(root);
    modelRoot_ = Ref<SceneObject>(SceneObject::create("model_root", &root.placement()));
    background_ = Ref<SceneObject>(SceneObject::create("background", &root.placement()));
    // Has to come after the child nodes are made, because setLayers reaches only children that
    // exist when it runs.
    setLayers(root, HIDDEN_LAYER);

    image_->setOnAddedToStage([this] { addedToStage(); });
    image_->setOnRemovedFromStage([this] { removedFromStage(); });
    // An image already on stage has had its added event before the handler was set, so the
    // handler's work is done here directly. Otherwise the camera object stays inactive until the
    // event comes.
    if (image_->onStage())
        addedToStage();
    else
        cameraObject.setActive(false);
}

void RenderImage::addedToStage() {
    if (!camera_ || !image_) return;
    // A target kept by removedFromStage is used again instead of being created anew.
    if (!renderTexture_) {
        renderTexture_ = engine::RenderTarget::create(width_, height_, 24, "RenderImage");
        image_->setTexture(Ref<engine::Texture>(renderTexture_.get()));
    }
    if (engine::gui::Stage* stage = image_->stage()) {
        // The flag prevents a second timer if this runs twice without a removal in between; timer_
        // holds just one id to cancel.
        if (!rendering_) timer_ = stage->everyFrame([this] { render(); });
        rendering_ = true;
    }
    camera_->sceneObject().setActive(true);
    // Draws at once, so the image has a picture without waiting for the timer's first tick.
    render();
}

void RenderImage::removedFromStage() {
    // With caching on, as by default, the target and the last picture outlive a spell off stage;
    // with it off, both the member and the image let go of the texture.
    if (!cacheTexture_) {
        renderTexture_ = nullptr;
        if (image_) image_->setTexture(nullptr);
    }
    // Dispose may call this when no stage is left, hence the lookup that can return null.
    if (rendering_ && engine::gui::Stage::currentOrNull())
        engine::gui::Stage::currentOrNull()->cancelTimer(timer_);
    rendering_ = false;
    if (camera_) camera_->sceneObject().setActive(false);
}

void RenderImage::render() {
    if (!renderTexture_ || !camera_ || !root_) return;
    // Repeated for each render, so models added since the last one also reach the layer that the
    // camera's mask selects.
    setLayers(*root_, RENDER_LAYER);
    camera_->setTarget(renderTexture_);
    // Clearing acts on the active target, so ours must be active first; the previous one is put
    // back afterwards so that other drawing isn't redirected into this texture.
    const Ref<engine::RenderTarget> previous = engine::RenderTarget::active();
    engine::RenderTarget::setActive(renderTexture_);
    engine::Graphics::clear(true, true, glm::vec4(0.0f));
    camera_->render();
    engine::RenderTarget::setActive(previous);
    setLayers(*root_, 0);
    if (image_) image_->setTexture(Ref<engine::Texture>(renderTexture_.get()));  // new pixels
}

void RenderImage::AddModelAt(const std::string& uri, int index, ObjectCallback func) {
    if (index < 0 || index >= kSlots) throw std::out_of_range("a render image has six model slots");
    // The old model goes before the load starts, so the slot is empty while loading and stays so
    // if the load fails.
    RemoveModelAt(index);
    loadTemplate(uri, [this, index, func](const engine::Object* original) {
        SceneObject* made = original ? addModelFrom(*original, index) : nullptr;
        if (func) func(made);
    });
}

SceneObject* RenderImage::addModelFrom(const engine::Object& original, int index) {
    if (index < 0 || index >= kSlots) throw std::out_of_range("a render image has six model slots");
    // Until setUp has run there is no node to hold models, and the call returns null.
    if (!modelRoot_) return nullptr;
    SceneObject* made = instanceOf(&original);
    if (!made) return nullptr;
    made->setParent(modelRoot_.get(), true);
    // Cleared again because another load for the same slot may have finished in the meantime.
    // Doing it after the instance is made also keeps the current model when that fails, and lets
    // the original be the very model in this slot.
    RemoveModelAt(index);
    modelList_[static_cast<size_t>(index)] = Ref<SceneObject>(made);
    return made;
}

void RenderImage::RemoveModelAt(int index) {
    if (index < 0 || index >= kSlots) return;
    auto& slot = modelList_[static_cast<size_t>(index)];
    // The object is destroyed explicitly; clearing the slot alone would only drop this reference.
    if (slot) engine::destroyNow(*slot);
    slot = nullptr;
}

void RenderImage::RemoveAllModel() {
    for (int i = 0; i < kSlots; ++i)
        RemoveModelAt(i);
}

void RenderImage::SetModelState(int state) {
    for (const auto& model : modelList_) {
        if (!model) continue;
        std::mt19937 draw{std::random_device{}()};
        // Drawn once per model, so all animators within a model share a pace. Values 1 to 4 of the
        // ten give speed 1.1, the other six 0.85, and each call draws anew.
        const int value = std::uniform_int_distribution<int>(0, 9)(draw);
        for (engine::Animator* animator : model->getComponentsInChildren<engine::Animator>(true)) {
            animator->setInteger("state", state);
            animator->setSpeed(value >= 1 && value <= 4 ? 1.1f : 0.85f);
        }
    }
}

void RenderImage::isOver() {
    for (const auto& model : modelList_) {
        if (!model || model->children().size() < 2) continue;
        // The animator is expected on the third child of the model's second child; models built
        // otherwise are skipped.
        const auto& inner = model->children()[1]->children();
        if (inner.size() < 3) continue;
        auto* animator = inner[2]->getComponent<engine::Animator>();
        if (!animator || animator->currentStateName() != "Show") continue;
        // Normalized time counts whole plays, so 1.2 means the state has played once and is a
        // fifth into the next pass.
        if (animator->currentPlayback().normalizedTime > 1.0f) animator->setInteger("state", 0);
    }
}

void RenderImage::SetBackground(engine::gui::Element& image1, engine::gui::Element* image2) {
    // setUp creates the background node, so it has to come before this call.
    if (!background_ || !image_) throw std::logic_error("a render image needs its camera first");
    glm::vec3 at = background_->placement().localPosition();
    background_->placement().setLocalPosition({at.x, at.y, 0.0f});

    // The render image's rect in an image's own pixels.
    const glm::mat3 toStage = image_->localToStage();
    auto coveredOn = [&](const engine::gui::Element& image, const Face& face) {
        // Starts inverted so that the first corner sets both limits. Taking all four corners gives
        // the enclosing box even if one of the images is rotated.
        glm::vec2 lo{1e30f}, hi{-1e30f};
        for (glm::vec2 c : corners({0, 0, float(width_), float(height_)})) {
            const glm::vec3 s = toStage * glm::vec3(c, 1.0f);
            const glm::vec2 p = image.stageToLocal({s.x, s.y});
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return imageUVRect({lo, hi - lo}, image.size(), face.uvRect, face.pixels);
    };

    const Face first = faceOf(image1);
    const glm::vec4 r = coveredOn(image1, first);
    auto mesh = engine::Mesh::create("background");
    for (glm::vec2 uv : corners(r)) {
        mesh->uv.push_back(uv);
        // Rescales each corner to -1..1 whatever part of the texture is covered: with r.x 0.25 and
        // r.z 0.5, u 0.25 becomes -1 and u 0.75 becomes 1.
        mesh->vertices.push_back(
            {fraction(uv.x - r.x, r.z) * 2 - 1, fraction(uv.y - r.y, r.w) * 2 - 1, 0.0f});
        mesh->colors.push_back(glm::vec4(1.0f));
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    mesh->triangles = {0, 1, 2, 2, 3, 0};
    auto material = engine::Material::create(engine::ShaderLibrary::kFullScreen, "background");
    material->setTexture(first.texture);
    // Behind the models, which draw in the default queue.
    material->setDrawOrder(engine::Material::kDefaultRenderQueue - 1000);
    if (image2) {
        const Face second = faceOf(*image2);
        // Pushed in the same corner order as the vertices, so each vertex gets its matching second
        // coordinate.
        for (glm::vec2 uv : corners(coveredOn(*image2, second)))
            mesh->uv2.push_back(uv);
        material->setTexture("_Tex2", second.texture);
    }

    // Existing components are reused, so a repeated call replaces the quad. They are touched only
    // now, with mesh and material complete, so an image without a texture throws while the old
    // background is still in place.
    auto* holder = background_->getComponent<engine::MeshHolder>();
    if (!holder) holder = &background_->addComponent<engine::MeshHolder>();
    holder->mesh = mesh;
    auto* drawable = background_->getComponent<engine::MeshDrawable>();
    if (!drawable) drawable = &background_->addComponent<engine::MeshDrawable>();
    drawable->setMaterial(material);
}

void RenderImage::Dispose() {
    RemoveAllModel();
    // Has to run while camera_ and image_ are still set, as it switches the one off and may clear
    // the other's texture.
    removedFromStage();
    // Needed as well, because removedFromStage keeps the target when caching is on.
    renderTexture_ = nullptr;
    if (camera_) engine::destroyNow(camera_->sceneObject());
    camera_ = nullptr;
    if (image_) image_->dispose();
    // With the references cleared, a second Dispose, such as the destructor's after an explicit
    // call, finds nothing left to destroy.
    image_ = nullptr;
}

}  // namespace city
