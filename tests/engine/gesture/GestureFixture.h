#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gesture/Gestures.h"
#include "engine/scene/Runtime.h"

namespace engine::gesture::testing {

inline const char* stateName(GestureState state) {
    switch (state) {
        case GestureState::Possible:
            return "possible";
        case GestureState::Began:
            return "began";
        case GestureState::Executing:
            return "executing";
        case GestureState::Ended:
            return "ended";
        case GestureState::Cancelled:
            return "cancelled";
        case GestureState::Failed:
            return "failed";
    }
    return "?";
}

inline std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

inline std::string point(glm::vec2 p) {
    return "(" + number(p.x) + "," + number(p.y) + ")";
}

// A runtime on the stepped clock with a hub on its player loop. Touches go
// in through the engine's input as a little script, one line per frame:
//   "down F X Y", "move F X Y", "up F X Y", "cancel F X Y" (events joined by
//   ';' happen in the same frame), "wait N" (N frames without events).
// Every report of a watched recogniser is written to `log`.
class GestureFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void play(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            playLine(line);
    }

    void playLine(const std::string& line) {
        std::istringstream events(line);
        std::string event;
        while (std::getline(events, event, ';')) {
            std::istringstream words(event);
            std::string op;
            words >> op;
            if (op == "wait") {
                int frames = 0;
                words >> frames;
                runtime.stepFrames(frames, kFrame);
                return;
            }
            int finger = 0;
            float x = 0, y = 0;
            words >> finger >> x >> y;
            Input& input = runtime.input();
            if (op == "down") {
                input.touchBegan(finger, {x, y});
            } else if (op == "move") {
                input.touchMoved(finger, {x, y});
            } else if (op == "up") {
                input.touchEnded(finger, {x, y});
            } else if (op == "cancel") {
                input.touchCancelled(finger, {x, y});
            } else {
                ADD_FAILURE() << "unknown touch event '" << op << "'";
            }
        }
        runtime.step(kFrame);
    }

    // Logs "name state" plus what `detail` adds for updates that are not failures.
    template <class G, class Detail>
    std::shared_ptr<G> watch(std::shared_ptr<G> gesture, std::string name, Detail detail) {
        G* raw = gesture.get();
        gesture->setUpdateHandler([this, raw, name, detail](GestureRecogniser& g) {
            log.push_back(name + " " + stateName(g.state()) + detail(*raw));
        });
        gesture->setFailHandler(
            [this, name](GestureRecogniser&) { log.push_back(name + " failed"); });
        hub.add(gesture);
        return gesture;
    }
    template <class G>
    std::shared_ptr<G> watch(std::shared_ptr<G> gesture, std::string name) {
        return watch(std::move(gesture), std::move(name), [](const G&) { return std::string(); });
    }

    Runtime runtime;
    GestureHub hub{runtime};
    std::vector<std::string> log;
};

}  // namespace engine::gesture::testing
