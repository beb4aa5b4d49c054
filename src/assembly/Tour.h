#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace city {

// A scripted walk through the game that leaves one picture per stop. The
// player starts it; the game's scripts visit their stops and ask for each
// picture; the player writes it once the frame is drawn.
class Tour {
public:
    static Tour& instance();

    // Starts a tour writing into `folder` (which exists); forgets an earlier one.
    void begin(std::filesystem::path folder);
    // Ends it: scripts see no tour any more.
    void end();

    bool active() const { return active_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Asks for a picture of this frame named after the stop; returns its file.
    // Throws std::invalid_argument for a name that is not 1 to 40 of a-z,
    // 0-9 and '-', or when no tour runs.
    std::string shot(const std::string& name);
    // The picture asked for since the last call, if any.
    std::optional<std::filesystem::path> takeShot();
    int shots() const { return shots_; }

    // Keeps game time still for the next frame, while a stop waits for
    // something outside the game (a server's answer).
    void hold() { held_ = true; }
    bool takeHold();

    // The last stop is done; the player ends the run after this frame.
    void finish() { finished_ = true; }
    bool finished() const { return finished_; }

private:
    Tour() = default;

    bool active_ = false;
    bool held_ = false;
    bool finished_ = false;
    int shots_ = 0;
    std::filesystem::path folder_;
    std::optional<std::filesystem::path> pending_;
};

}  // namespace city
