/*
 * Forwards each script line unchanged to the engine log function of the matching level, keeping no
 * state.
 */
#include "core/util/ScriptLogging.h"

#include "engine/scene/Log.h"

namespace city {

void ScriptLogging::Log(const std::string& str) {
    engine::log::info(str);
}

void ScriptLogging::LogWarning(const std::string& str) {
    engine::log::warning(str);
}

void ScriptLogging::LogError(const std::string& str) {
    engine::log::error(str);
}

}  // namespace city
