/*
 * Sets the game up in one call: it registers the types of several areas, then hands LuaManager the
 * function that binds the script classes and GameManager its services object.
 */
#include "game/GameApp.h"

#include <memory>

#include "core/CoreTypes.h"
#include "core/GameManager.h"
#include "game/GameBindings.h"
#include "game/ScriptedGameServices.h"
#include "media/MediaTypes.h"
#include "net/NetTypes.h"
#include "platform/PlatformTypes.h"
#include "resources/ResourceTypes.h"
#include "script/LuaManager.h"
#include "script/ScriptTypes.h"
#include "translation/TranslationTypes.h"

namespace city {

void GameApp::install() {
    registerCoreTypes();
    registerScriptTypes();
    registerResourceTypes();
    registerNetTypes();
    registerMediaTypes();
    registerPlatformTypes();
    registerTranslationTypes();
    // Passed as a function pointer, so bindSystem() has to keep the signature the binder expects.
    LuaManager::setClassBinder(&GameBindings::bindSystem);
    GameManager::setServices(std::make_unique<ScriptedGameServices>());
}

}  // namespace city
