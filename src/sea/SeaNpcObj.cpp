/*
 * Serves one NPC marker on the sea: its open state, its hit test and its name label. The collider,
 * panel and view are looked up on first use and kept; a lookup that finds nothing is tried again
 * on the next call.
 */
#include "sea/SeaNpcObj.h"

#include "engine/gui/TextField.h"

namespace city {

void SeaNpcObj::setNpcOpen(bool value) {
    _hasOpne = value;
    // Either state object may be unset; when both exist, exactly one is set active.
    if (notOpenState) notOpenState->setActive(!value);
    if (hasOpenState) hasOpenState->setActive(value);
}

bool SeaNpcObj::CheckPos(float x, float y) {
    if (!npcCollider)
        npcCollider =
            engine::Ref<engine::BoxCollider>(sceneObject().getComponent<engine::BoxCollider>());
    checkPoint = {x, y};
    return npcCollider && npcCollider->colliderAt(checkPoint);
}

engine::gui::Group* SeaNpcObj::getComponent() {
    if (_mainView) return _mainView.get();
    if (!_panel)
        _panel = engine::Ref<engine::gui::WorldPanel>(
            sceneObject().findComponent<engine::gui::WorldPanel>(true));
    if (_panel) _mainView = engine::Ref<engine::gui::Group>(_panel->content());
    return _mainView.get();
}

void SeaNpcObj::SetNpcName(const std::string& name) {
    engine::gui::Group* view = getComponent();
    if (!view) return;
    // A missing child or one of another type gives null, and the name is dropped.
    if (auto* title = dynamic_cast<engine::gui::TextField*>(view->childByName(kTitleChild)))
        title->setText(name);
}

}  // namespace city
