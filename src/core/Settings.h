#pragma once

namespace engine {
class Prefs;
}

namespace city {

// The player's settings store for code that has no owner to ask (the
// language choice, sound switches). The store's owner installs it for as long
// as it lives.
class Settings {
public:
    // The installed store, or null when none is.
    static engine::Prefs* store();

    class Use {
    public:
        explicit Use(engine::Prefs& prefs);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        engine::Prefs* previous_;
    };
};

}  // namespace city
