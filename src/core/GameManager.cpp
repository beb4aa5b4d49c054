/*
 * Applies the application-wide settings when the component awakes, which needs a current Runtime;
 * the frame rate comes from AppConst.
 */
#include "core/GameManager.h"

#include "core/AppConst.h"
#include "engine/scene/Runtime.h"

namespace city {

void GameManager::awake() {
    engine::Runtime& runtime = engine::Runtime::current();
    runtime.scene().dontDestroyOnLoad(gameObject());
    runtime.application().setSleepTimeout(engine::Application::kNeverSleep);
    runtime.application().setTargetFrameRate(AppConst::GameFrameRate);
}

}  // namespace city
