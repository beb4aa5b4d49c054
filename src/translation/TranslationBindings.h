#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of chat translation: GoogleTranslationManager and
// GoogleTranslationHelper's statics.
class TranslationBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
