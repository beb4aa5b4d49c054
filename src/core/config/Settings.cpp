/*
 * Keeps one unowned pointer to the current settings store. Each Use saves the pointer it replaces,
 * so nested Uses must end in reverse order.
 */
#include "core/config/Settings.h"

namespace city {
namespace {

engine::SettingsStore* installed = nullptr;

}  // namespace

engine::SettingsStore* Settings::store() {
    return installed;
}

Settings::Use::Use(engine::SettingsStore& prefs) : previous_(installed) {
    installed = &prefs;
}

Settings::Use::~Use() {
    installed = previous_;
}

}  // namespace city
