#pragma once

namespace engine {
class SettingsStore;
}

namespace city {

// The player's settings store for code that has no owner to ask (the
// language choice, sound switches). The store's owner installs it for as long
// as it lives.
class Settings {
public:
    // The installed store, or null when none is.
    static engine::SettingsStore* store();

    class Use {
    public:
        explicit Use(engine::SettingsStore& prefs);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        engine::SettingsStore* previous_;
    };
};

}  // namespace city
