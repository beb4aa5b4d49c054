#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/anim/Particle.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {

// Emits and ages particles from its template's settings. Particles live in
// the object's local space, so the object's scale, rotation and placement
// (its parents' included) apply to them when drawn. States: playing (emitting
// and/or with live particles), paused, stopped. A system that does not loop
// stops by itself once its duration has passed and its last particle died.
class ParticleEmitter : public SwitchableComponent {
public:
    // Settings (template fields).
    float duration = 5.0f;  // seconds of one emission cycle
    bool loop = true;
    float delay = 0.0f;
    float rate = 10.0f;  // particles per second
    float lifetime = 5.0f;
    float size = 1.0f;
    glm::vec4 color{1.0f};
    float speed = 5.0f;
    float timeScale = 1.0f;
    bool autoPlay = true;
    int capacity = 1000;
    std::vector<glm::vec2> bursts;  // (time in the cycle, count)

    // The controls act on the systems below too unless `withChildren` is false.
    void play(bool withChildren = true);
    void pause(bool withChildren = true);
    // Stops emitting; with `clearParticles` the live particles go at once.
    void stop(bool withChildren = true, bool clearParticles = false);
    void clear(bool withChildren = true);

    bool playing() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool stopped() const { return state_ == State::Stopped; }
    bool isEmitting() const { return state_ == State::Playing && emitting_; }
    // Seconds since play, delay included, in simulated time.
    float time() const { return elapsed_; }
    int count() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Where a particle is drawn.
    glm::vec3 worldPosition(const Particle& particle) const;

    // Advances by `seconds` of game time (scaled by timeScale).
    void simulate(float seconds);

    void onEnable() override;
    void onDisable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    enum class State { Stopped, Playing, Paused };
    template <class F>
    void forSystems(bool withChildren, F f);
    void restartEmission();
    void emit(int count);
    void emitOver(float from, float to);
    float nextRandom();

    State state_ = State::Stopped;
    bool emitting_ = false;
    float elapsed_ = 0.0f;
    float emissionDebt_ = 0.0f;  // fractional particles owed by the rate
    std::vector<Particle> particles_;
    uint32_t seed_ = 0;
};

}  // namespace engine
