#include "ui/RenderImage.h"

#include <random>

#include "core/startup/Services.h"
#include "engine/anim/Animator.h"
#include "engine/gui/Graph.h"
#include "engine/gui/Group.h"
#include "engine/gui/Image.h"
#include "engine/render/Graphics.h"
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
        done(nullptr);
        return;
    }
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(uri, bundle, asset);
    manager->LoadPrefab(
        bundle, asset,
        [done](Ref<engine::AssetBundle>, const LoadedObjects* objects, const std::string&) {
            const engine::Object* first =
                objects && !objects->empty() ? objects->front().get() : nullptr;
            done(dynamic_cast<const engine::ObjectTemplate*>(first) ? first : nullptr);
        });
}

}  // namespace

RenderImage::RenderImage(engine::gui::Graph& holder) {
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
    camera_->setLayerMask(1 << RENDER_LAYER);
    camera_->setEnabled(false);
    engine::Runtime::current().scene().dontDestroyOnLoad(cameraObject);

    SceneObject& root = SceneObject::create("RenderImage", &cameraObject.placement());
    root_ = Ref<SceneObject>(root);
    modelRoot_ = Ref<SceneObject>(SceneObject::create("model_root", &root.placement()));
    background_ = Ref<SceneObject>(SceneObject::create("background", &root.placement()));
    setLayers(root, HIDDEN_LAYER);

    image_->setOnAddedToStage([this] { addedToStage(); });
    image_->setOnRemovedFromStage([this] { removedFromStage(); });
    if (image_->onStage())
        addedToStage();
    else
        cameraObject.setActive(false);
}

void RenderImage::addedToStage() {
    if (!camera_ || !image_) return;
    if (!renderTexture_) {
        renderTexture_ = engine::RenderTarget::create(width_, height_, 24, "RenderImage");
        image_->setTexture(Ref<engine::Texture>(renderTexture_.get()));
    }
    if (engine::gui::Stage* stage = image_->stage()) {
        if (!rendering_) timer_ = stage->everyFrame([this] { render(); });
        rendering_ = true;
    }
    camera_->sceneObject().setActive(true);
    render();
}

void RenderImage::removedFromStage() {
    if (!cacheTexture_) {
        renderTexture_ = nullptr;
        if (image_) image_->setTexture(nullptr);
    }
    if (rendering_ && engine::gui::Stage::currentOrNull())
        engine::gui::Stage::currentOrNull()->cancelTimer(timer_);
    rendering_ = false;
    if (camera_) camera_->sceneObject().setActive(false);
}

void RenderImage::render() {
    if (!renderTexture_ || !camera_ || !root_) return;
    setLayers(*root_, RENDER_LAYER);
    camera_->setTarget(renderTexture_);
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
    RemoveModelAt(index);
    loadTemplate(uri, [this, index, func](const engine::Object* original) {
        SceneObject* made = original ? addModelFrom(*original, index) : nullptr;
        if (func) func(made);
    });
}

SceneObject* RenderImage::addModelFrom(const engine::Object& original, int index) {
    if (index < 0 || index >= kSlots) throw std::out_of_range("a render image has six model slots");
    if (!modelRoot_) return nullptr;
    SceneObject* made = instanceOf(&original);
    if (!made) return nullptr;
    made->setParent(modelRoot_.get(), true);
    RemoveModelAt(index);
    modelList_[static_cast<size_t>(index)] = Ref<SceneObject>(made);
    return made;
}

void RenderImage::RemoveModelAt(int index) {
    if (index < 0 || index >= kSlots) return;
    auto& slot = modelList_[static_cast<size_t>(index)];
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
        const int value = std::uniform_int_distribution<int>(0, 9)(draw);
        for (engine::Animator* animator : model->getComponentsInChildren<engine::Animator>(true)) {
            animator->setInteger("state", state);
            animator->setSpeed(value >= 1 && value <= 4 ? 1.1f : 0.85f);
        }
    }
}

void RenderImage::Dispose() {
    RemoveAllModel();
    removedFromStage();
    renderTexture_ = nullptr;
    if (camera_) engine::destroyNow(camera_->sceneObject());
    camera_ = nullptr;
    if (image_) image_->dispose();
    image_ = nullptr;
}

}  // namespace city
