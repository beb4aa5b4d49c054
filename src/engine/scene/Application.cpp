/*
 * Chooses the data directory from XDG_DATA_HOME, then HOME, then the working directory; an empty
 * variable counts as unset. It only builds the path.
 */
#include "engine/scene/Application.h"

#include <cstdlib>

namespace engine {

std::filesystem::path Application::defaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / "cityclient";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "cityclient";
    return std::filesystem::current_path() / "cityclient-data";
}

}  // namespace engine
