#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/startup/View.h"
#include "engine/lua/LuaFunction.h"
#include "engine/scene/Ref.h"

namespace engine::gui {
class Button;
class Element;
}  // namespace engine::gui

namespace city {

// The panel component: its module is named after its scene object, which
// gets Awake and Start; click handlers are script functions per button object.
class LuaBehaviour : public View {
public:
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDestroy() override;

    // Ignored when either is null. A click on the object's button (its world
    // panel's, see buttonOf) then calls func(go).
    void AddClick(engine::SceneObject* go, engine::lua::LuaFunction func);
    // The same for a button of the UI itself (or the button inside the
    // element): a click calls func(element).
    void AddUiClick(engine::gui::Element* element, engine::lua::LuaFunction func);
    void RemoveClick(engine::SceneObject* go);
    void RemoveUiClick(engine::gui::Element* element);
    void ClearClick();
    // A click on the button object of that name; false when none is recorded.
    bool Click(engine::SceneObject& go);
    bool ClickUi(engine::gui::Element& element);
    // The module's OnClick, with the clicked object when there is one.
    void OnClick(engine::SceneObject* go = nullptr);
    // Makes a click on the object's button call the module's OnClick, with
    // the object when `passObject`; false when the object has no button.
    bool HandleClick(engine::SceneObject* go, bool passObject);

    // The button a scene object shows: its world panel's component when that
    // is a button, else the first button inside it (nearest the top first).
    static engine::gui::Button* buttonOf(engine::SceneObject& go);
    static engine::gui::Button* buttonIn(engine::gui::Element& element);

    const std::map<std::string, engine::lua::LuaFunction>& buttons() const { return buttons_; }
    // The panel's bundle: the name lower-cased without "panel".
    static std::string bundleName(const std::string& objectName);

    unsigned frameHooks() const override { return 0; }

private:
    void wire(const std::string& name, engine::gui::Button* button, std::function<void()> onClick);
    void unwire(const std::string& name);
    static bool scriptsUp();
    void awaitScripts();
    void wakeLate();

    std::map<std::string, engine::lua::LuaFunction> buttons_;
    // The toolkit buttons whose clicks call the recorded functions.
    std::map<std::string, engine::Ref<engine::gui::Button>> wired_;
    bool awaitingScripts_ = false;
    bool startPassed_ = false;
    engine::RoutineHandle waiting_;
};

}  // namespace city
