#pragma once

#include <map>
#include <string>

#include "core/startup/View.h"
#include "engine/lua/LuaFunction.h"

namespace city {

// The panel component: its module is named after its scene object, which
// gets Awake and Start; click handlers are script functions per button object.
class LuaBehaviour : public View {
public:
    void awake() override;
    void start() override;
    void onDestroy() override;

    // Ignored when either is null. A click on the object then calls func(go).
    void AddClick(engine::SceneObject* go, engine::lua::LuaFunction func);
    void RemoveClick(engine::SceneObject* go);
    void ClearClick();
    // A click on the button object of that name; false when none is recorded.
    bool Click(engine::SceneObject& go);
    // The module's OnClick, with the clicked object when there is one.
    void OnClick(engine::SceneObject* go = nullptr);

    const std::map<std::string, engine::lua::LuaFunction>& buttons() const { return buttons_; }
    // The panel's bundle: the name lower-cased without "panel".
    static std::string bundleName(const std::string& objectName);

    unsigned frameHooks() const override { return 0; }

private:
    std::map<std::string, engine::lua::LuaFunction> buttons_;
};

}  // namespace city
