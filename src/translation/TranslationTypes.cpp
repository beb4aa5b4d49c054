/*
 * Adds the two translation classes to the type registry, each with its base type's name; a static
 * flag makes later calls return before adding anything.
 */
#include "translation/TranslationTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "translation/GoogleTranslationHelper.h"
#include "translation/GoogleTranslationManager.h"

namespace city {

void registerTranslationTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    types.add<GoogleTranslationManager>("GoogleTranslationManager", "Manager");
    types.add<GoogleTranslationHelper>("GoogleTranslationHelper", "Component");
}

}  // namespace city
