#include "engine/gui/TextSettings.h"

#include <atomic>

namespace engine::gui {
namespace {

// Read by text rendering on any thread, written on the main thread.
std::atomic<bool> turkish{false};
std::atomic<bool> russian{false};

}  // namespace

bool TextSettings::canTurkis() {
    return turkish.load();
}

void TextSettings::setCanTurkis(bool enabled) {
    turkish.store(enabled);
}

bool TextSettings::canRussian() {
    return russian.load();
}

void TextSettings::setCanRussian(bool enabled) {
    russian.store(enabled);
}

}  // namespace engine::gui
