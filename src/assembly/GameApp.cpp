/*
 * Registers component types with the engine and connects scripts and game services to it. Engine
 * layers come first, then the game's own subsystems. The last two steps set static hooks on
 * LuaManager and GameManager, so no object of either class is needed yet.
 */
#include "assembly/GameApp.h"

#include <memory>

#include "assembly/GameBindings.h"
#include "assembly/ScriptedGameServices.h"
#include "core/CoreTypes.h"
#include "core/startup/GameManager.h"
#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/gui/GuiTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "map/MapTypes.h"
#include "media/MediaTypes.h"
#include "net/NetTypes.h"
#include "platform/PlatformTypes.h"
#include "racing/RacingTypes.h"
#include "resources/ResourceTypes.h"
#include "script/LuaManager.h"
#include "script/ScriptTypes.h"
#include "sea/SeaTypes.h"
#include "traffic/TrafficTypes.h"
#include "translation/TranslationTypes.h"
#include "ui/EffectTypes.h"
#include "ui/UiTypes.h"

namespace city {

void GameApp::install() {
    engine::registerRenderTypes();
    engine::registerAudioTypes();
    engine::registerPhysicsTypes();
    engine::registerAnimTypes();
    engine::gui::registerGuiTypes();
    registerCoreTypes();
    registerScriptTypes();
    registerResourceTypes();
    registerNetTypes();
    registerMediaTypes();
    registerPlatformTypes();
    registerTranslationTypes();
    registerSeaTypes();
    registerMapTypes();
    registerUiTypes();
    registerTrafficTypes();
    registerEffectTypes();
    registerRacingTypes();
    // Passes the function itself, not a script state; running it is left to LuaManager.
    LuaManager::setClassBinder(&GameBindings::bindSystem);
    // Ownership moves to GameManager. A repeated install hands over a new object, and as
    // ScriptedGameServices declares no data fields, none are lost.
    GameManager::setServices(std::make_unique<ScriptedGameServices>());
}

}  // namespace city
