/*
 * Registers the types of seven modules with one call, so a test that needs the full set does not
 * have to list the modules itself.
 */
#pragma once

#include "core/CoreTypes.h"
#include "media/MediaTypes.h"
#include "net/NetTypes.h"
#include "platform/PlatformTypes.h"
#include "resources/ResourceTypes.h"
#include "script/ScriptTypes.h"
#include "translation/TranslationTypes.h"

namespace city::test {

inline void registerAllTypes() {
    registerCoreTypes();
    registerScriptTypes();
    registerResourceTypes();
    registerNetTypes();
    registerMediaTypes();
    registerPlatformTypes();
    registerTranslationTypes();
}

}  // namespace city::test
