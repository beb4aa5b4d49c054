/*
 * Holds the installed store; each Use puts back its predecessor, so nested ones must end in
 * reverse order.
 */
#include "core/Settings.h"

namespace city {
namespace {

engine::Prefs* installed = nullptr;

}  // namespace

engine::Prefs* Settings::store() {
    return installed;
}

Settings::Use::Use(engine::Prefs& prefs) : previous_(installed) {
    installed = &prefs;
}

Settings::Use::~Use() {
    installed = previous_;
}

}  // namespace city
