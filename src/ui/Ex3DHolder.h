#pragma once

#include <functional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/gui/Group.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {
class Graph;
}

namespace city {

// Shows one 3D model inside the UI: the model hangs in the child graph
// "holder", drawn with the UI and clipped by UI masks. Models come from
// bundle addresses ("bundle@asset") or the built-in resources; each load
// replaces the model, so the last completion wins.
class Ex3DHolder : public engine::gui::Group {
public:
    using ModelCallback = std::function<void(engine::SceneObject*)>;
    static constexpr const char* kHolderChild = "holder";
    static constexpr float kModelZ = 1000.0f;

    // Finds the holder graph among the children.
    void construct();

    engine::gui::Graph* holder() const;
    engine::SceneObject* Model() const { return model_.get(); }
    void setModel(engine::SceneObject* model) { model_ = engine::Ref<engine::SceneObject>(model); }
    glm::vec3 ModelPosition() const;
    void setModelPosition(glm::vec3 position);
    glm::vec3 ModelScale() const;
    void setModelScale(glm::vec3 scale);
    glm::vec3 ModelEulerAngles() const;
    void setModelEulerAngles(glm::vec3 degrees);

    void SetModel(const std::string& uri, glm::vec3 scale, glm::vec3 eulerAngles, bool isListModel,
                  ModelCallback func, bool check, const std::string& defaultUrl);
    void SetModelFromResource(const std::string& uri, glm::vec3 scale, glm::vec3 eulerAngles,
                              bool isListModel, ModelCallback func);
    void SetZ(float z);
    void ModelVisible(bool visible);
    void DisposeModel();
    void Release();

    // Makes an instance of the template (an object template or a live object
    // to copy) the shown model; null when the template makes nothing.
    engine::SceneObject* show(const engine::Object& original, glm::vec3 scale,
                              glm::vec3 eulerAngles);

protected:
    void teardown() override;

private:
    void loaded(const engine::Object* original, const std::string& uri, glm::vec3 scale,
                glm::vec3 eulerAngles, const ModelCallback& func, bool anyLoaded);

    engine::Ref<engine::gui::Graph> holder_;
    engine::Ref<engine::SceneObject> model_;
};

}  // namespace city
