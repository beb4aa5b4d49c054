/*
 * Runs particle emission on simulated time. Each update ages and moves the live particles, drops
 * the expired ones, then emits what the bursts and the rate owe for the time just passed. Emitting
 * and playing are separate: a system that has ceased to emit keeps playing until its last particle
 * dies. Randomness comes from a seed set when emission first starts, so emission must begin
 * through play().
 */
#include "engine/anim/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Bursts at the very start of a cycle belong to it: the first window opens just before.
constexpr float kBeforeStart = -1e-6f;

}  // namespace

template <class F>
void ParticleEmitter::forSystems(bool withChildren, F f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleEmitter* system : sceneObject().getComponentsInChildren<ParticleEmitter>(true))
        f(*system);
}

void ParticleEmitter::play(bool withChildren) {
    forSystems(withChildren, [](ParticleEmitter& s) {
        // Resuming keeps the elapsed time and the particles, so the cycle goes on where it was.
        if (s.state_ == State::Paused) {
            s.state_ = State::Playing;
            return;
        }
        // A system already emitting is left alone; one only letting its last particles die starts
        // a new run and keeps them.
        if (s.state_ != State::Playing || !s.emitting_) s.restartEmission();
    });
}

void ParticleEmitter::pause(bool withChildren) {
    forSystems(withChildren, [](ParticleEmitter& s) {
        if (s.state_ == State::Playing) s.state_ = State::Paused;
    });
}

void ParticleEmitter::stop(bool withChildren, bool clearParticles) {
    forSystems(withChildren, [clearParticles](ParticleEmitter& s) {
        s.emitting_ = false;
        if (clearParticles) s.particles_.clear();
        // With particles left, a playing system stays playing so that simulate() can age them; it
        // sets Stopped after the last one.
        if (s.particles_.empty()) s.state_ = State::Stopped;
    });
}

void ParticleEmitter::clear(bool withChildren) {
    forSystems(withChildren, [](ParticleEmitter& s) {
        s.particles_.clear();
        if (!s.emitting_) s.state_ = State::Stopped;
    });
}

namespace {

// Seeded from where the emitter sits and the frame it starts on, not from the
// order objects were made in: a replay on the stepped clock then sprays the
// same way whatever else (a server's answers) made objects in between.
uint32_t placeSeed(const Placement& placement, uint64_t frame) {
    uint32_t hash = 2166136261u;
    auto mix = [&hash](uint32_t value) { hash = (hash ^ value) * 16777619u; };
    for (const Placement* at = &placement; at; at = at->parent()) {
        for (char c : at->sceneObject().name())
            mix(static_cast<uint8_t>(c));
        // A root's index depends on what else is at the root, so only children count theirs.
        mix(at->parent() ? static_cast<uint32_t>(at->siblingIndex()) : 0xffffffffu);
    }
    mix(static_cast<uint32_t>(frame));
    mix(static_cast<uint32_t>(frame >> 32));
    // Zero must not get out: the generator would stay at 0 for good, and restartEmission() reads 0
    // as "no seed yet".
    return hash ? hash : 0x9e3779b9u;
}

}  // namespace

void ParticleEmitter::restartEmission() {
    state_ = State::Playing;
    emitting_ = true;
    elapsed_ = 0.0f;
    emissionDebt_ = 0.0f;
    // Only the first run seeds; later runs continue the random sequence.
    if (seed_ == 0) seed_ = placeSeed(placement(), Runtime::current().frameTime().frame());
}

glm::vec3 ParticleEmitter::worldPosition(const Particle& particle) const {
    return placement().toWorld(particle.position);
}

float ParticleEmitter::nextRandom() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // 24 bits fit a float exactly, so the result can be 0 but stays below 1.
    return static_cast<float>(seed_ & 0xffffff) / static_cast<float>(0x1000000);
}

void ParticleEmitter::emit(int count) {
    // Particles beyond the capacity are dropped, not postponed. Each starts at the local origin
    // and flies off in the local xy plane.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < capacity; ++i) {
        const float angle = nextRandom() * 6.2831853f;
        Particle p;
        p.velocity = glm::vec3(std::cos(angle), std::sin(angle), 0.0f) * speed;
        p.lifetime = lifetime;
        p.size = size;
        p.color = color;
        particles_.push_back(p);
    }
}

// Emits what the rate and the bursts owe for cycle time (from, to].
void ParticleEmitter::emitOver(float from, float to) {
    if (duration <= 0.0f) return;
    const int lastCycle = loop ? static_cast<int>(std::floor(to / duration)) : 0;
    const int firstCycle = loop ? std::max(0, static_cast<int>(std::floor(from / duration))) : 0;
    // A step can straddle cycles: with duration 5, the window from 4.9 to 5.1 covers cycles 0 and
    // 1, so a burst at time 0 fires at 5. The limit of 64 bounds the work when a step spans very
    // many short cycles.
    for (int cycle = firstCycle; cycle <= lastCycle && cycle - firstCycle < 64; ++cycle) {
        for (glm::vec2 burst : bursts) {
            const float at = cycle * duration + burst.x;
            if (at > from && at <= to) emit(static_cast<int>(burst.y));
        }
    }
    const float end = loop ? to : std::min(to, duration);
    const float start = std::max(from, 0.0f);
    if (end > start) {
        // The fraction carries over between frames: at rate 10 and 0.016 s a frame adds 0.16, so
        // the seventh reaches 1.12, emits one and keeps 0.12.
        emissionDebt_ += rate * (end - start);
        const int owed = static_cast<int>(std::floor(emissionDebt_));
        emissionDebt_ -= static_cast<float>(owed);
        emit(owed);
    }
}

void ParticleEmitter::simulate(float seconds) {
    if (state_ != State::Playing) return;
    const float dt = seconds * timeScale;
    const float before = elapsed_;
    elapsed_ += dt;
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, which frees their room under the capacity; new ones
    // start with age 0 and do not move until the next step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (emitting_) {
        const float from = before == 0.0f ? kBeforeStart : before - delay;
        // Both ends are shifted by the delay: with delay 0.5, a step from 0.48 to 0.52 gives -0.02
        // to 0.02, so a burst at time 0 is inside.
        const float to = elapsed_ - delay;
        if (to >= 0.0f) emitOver(from, to);
        // Checked after emitOver(), so the last stretch up to the duration is still emitted.
        if (!loop && to >= duration) emitting_ = false;
    }
    if (!emitting_ && particles_.empty()) state_ = State::Stopped;
}

void ParticleEmitter::onEnable() {
    if (autoPlay) play(false);
}

void ParticleEmitter::onDisable() {
    // Clearing the particles as well makes the state Stopped at once, so a later play() starts
    // from time 0.
    stop(false, true);
}

void ParticleEmitter::update() {
    simulate(static_cast<float>(Runtime::current().frameTime().delta()));
}

}  // namespace engine
