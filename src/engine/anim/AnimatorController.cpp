/*
 * Builds an animator controller from JSON text and finds its states and parameters afterwards.
 * Parsing fills the parameters first, then the states with their clips, then picks the default
 * state and last resolves the transitions, because the later steps turn names into indexes into
 * lists filled before them. Those indexes hold only while the lists keep their order. Malformed
 * input ends in AnimatorError, whether the checks here or the JSON library notice it. Controllers
 * read from the same text asset are shared through a cache that does not keep them alive.
 */
#include "engine/anim/AnimatorController.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <unordered_map>

#include "engine/assets/TextFile.h"
#include "engine/io/JsonText.h"

namespace engine {
namespace {

using nlohmann::json;

// Being noreturn lets the lookups below end in a call to it without returning a value.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw AnimatorError("animator " + where + ": " + what);
}

AnimatorParameterType parameterType(const std::string& text, const std::string& where) {
    if (text == "int") return AnimatorParameterType::Int;
    if (text == "float") return AnimatorParameterType::Float;
    if (text == "bool") return AnimatorParameterType::Bool;
    if (text == "trigger") return AnimatorParameterType::Trigger;
    fail(where, "unknown parameter type '" + text + "'");
}

ConditionMode conditionMode(const std::string& text, const std::string& where) {
    static const std::pair<const char*, ConditionMode> kModes[] = {
        {"if", ConditionMode::If},           {"ifNot", ConditionMode::IfNot},
        {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less},
        {"equals", ConditionMode::Equals},   {"notEqual", ConditionMode::NotEqual}};
    for (auto& [name, mode] : kModes)
        if (text == name) return mode;
    fail(where, "unknown condition mode '" + text + "'");
}

// Defaults become floats whatever the parameter's type: true gives 1, 7 gives 7, and a string,
// null or list gives 0 instead of an error.
float defaultOf(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    if (value.is_number()) return value.get<float>();
    return 0.0f;
}

// An event's number as an int; one past the int range is refused, since
// converting it would not give a number at all.
int intOf(const json& node, const char* key) {
    auto found = node.find(key);
    if (found == node.end()) return 0;
    if (!found->is_number()) return found->get<int>();  // the library refuses it
    const double value = found->get<double>();
    // Both bounds lie one past the int range and are exact in a double, so 2147483647.5 passes and
    // truncates to 2147483647 while 2147483648 is refused. The negated test would refuse a NaN
    // too.
    if (!(value > INT_MIN - 1.0 && value < INT_MAX + 1.0))
        fail("event", std::string("'") + key + "' is out of range");
    return static_cast<int>(value);
}

}  // namespace

int animatorStringToHash(std::string_view name) {
    // FNV-1a; 0 stays free for "the default state".
    uint32_t hash = 2166136261u;
    // Bytes are taken as unsigned so that names outside ASCII hash alike whether the platform's
    // char is signed or not.
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    if (hash == 0) hash = 1;
    // Hashes in the upper half of the unsigned range come out negative, so a value below 0 is as
    // valid as any other.
    return static_cast<int>(hash);
}

std::shared_ptr<AnimatorController> AnimatorController::parse(std::string_view text,
                                                              std::string name) {
    std::string problem;
    std::optional<json> parsed = io::JsonText::parse(text, &problem);
    if (!parsed) fail("document", "not valid JSON (" + problem + ")");
    const json& doc = *parsed;
    if (!doc.is_object()) fail("document", "not a JSON object");
    // A value of the wrong type (a list where a flag belongs) is a malformed
    // document like any other, not an error of the library's kind.
    try {
        auto controller = std::make_shared<AnimatorController>();
        controller->setName(std::move(name));
        AnimatorController& c = *controller;

        for (const json& p : doc.value("parameters", json::array())) {
            const std::string where = "parameter";
            // The check must precede the read: indexing a const JSON object with a missing key is
            // undefined in the library. An entry that is not an object contains nothing and is
            // refused here as well.
            if (!p.contains("name") || !p["name"].is_string()) fail(where, "needs a name");
            c.parameters_.push_back({p["name"].get<std::string>(),
                                     parameterType(p.value("type", std::string("int")), where),
                                     defaultOf(p.value("default", json(0)))});
        }
        for (const json& s : doc.value("states", json::array())) {
            if (!s.contains("name") || !s["name"].is_string()) fail("state", "needs a name");
            AnimatorState state;
            state.name = s["name"].get<std::string>();
            state.nameHash = animatorStringToHash(state.name);
            state.speed = s.value("speed", 1.0f);
            const std::string clipName = s.value("clip", state.name);
            for (auto& clip : c.clips_)
                if (s.contains("clip") && clip->name() == clipName) state.clip = clip.get();
            // Reached when the state names no clip, or one not created yet. Only the creating
            // state's length and loop count: if it says length 1, a later state naming the same
            // clip with length 2 still plays length 1.
            if (!state.clip) {
                c.clips_.push_back(std::make_unique<AnimationClip>(
                    clipName, s.value("length", 1.0f), s.value("loop", false)));
                // The pointer survives growth of clips_, since the vector moves the unique_ptrs
                // and not the clips.
                state.clip = c.clips_.back().get();
            }
            // Events belong to the clip, not the state, so states sharing a clip all add theirs to
            // the same one.
            for (const json& e : s.value("events", json::array()))
                state.clip->addEvent(
                    {e.value("time", 0.0f), e.value("function", std::string()), intOf(e, "int")});
            c.states_.push_back(std::move(state));
        }
        if (c.states_.empty()) fail("document", "has no states");
        // front() relies on the check above; without the key, the first state listed is the
        // default.
        const std::string defaultName = doc.value("defaultState", c.states_.front().name);
        c.defaultState_ = c.findState(defaultName);
        if (c.defaultState_ < 0) fail("defaultState", "no state '" + defaultName + "'");

        for (const json& t : doc.value("transitions", json::array())) {
            AnimatorTransition transition;
            const std::string from = t.value("from", std::string("any"));
            // -1 can mean "any" or a failed lookup here, so the check below compares the text
            // again. A state that is itself named "any" cannot be picked as a source.
            transition.from = from == "any" ? -1 : c.findState(from);
            transition.to = c.findState(t.value("to", std::string()));
            if ((from != "any" && transition.from < 0) || transition.to < 0)
                fail("transition", "names a missing state ('" + from + "' to '" +
                                       t.value("to", std::string()) + "')");
            transition.hasExitTime = t.value("hasExitTime", false);
            // The default of 1 is one full pass of the source state's clip. It also applies to a
            // transition with neither conditions nor an exit time, whose flag is forced on below.
            transition.exitTime = t.value("exitTime", 1.0f);
            transition.canTransitionToSelf = t.value("canTransitionToSelf", false);
            for (const json& k : t.value("conditions", json::array())) {
                AnimatorCondition condition;
                const std::string parameter = k.value("parameter", std::string());
                condition.parameter = c.findParameter(parameter);
                if (condition.parameter < 0) fail("condition", "no parameter '" + parameter + "'");
                condition.mode = conditionMode(k.value("mode", std::string("if")), "condition");
                condition.threshold = k.value("threshold", 0.0f);
                transition.conditions.push_back(condition);
            }
            // Without conditions only the exit time can end a state.
            if (transition.conditions.empty()) transition.hasExitTime = true;
            c.transitions_.push_back(std::move(transition));
        }
        return controller;
    } catch (const json::exception& e) {
        // An AnimatorError from fail() inside the try is no json::exception, so it passes this
        // handler with its own message intact.
        fail("document", std::string("a value of the wrong type (") + e.what() + ")");
    }
}

// The cache holds controllers by weak_ptr: once the last holder lets go, the next call parses the
// text again and events added to the old clips at run time are gone. The map is a static without a
// lock, so calls must not overlap on several threads.
std::shared_ptr<AnimatorController> AnimatorController::shared(const TextFile& asset) {
    struct Entry {
        std::shared_ptr<ObjectAnchor> anchor;  // held so the key is never reused
        std::weak_ptr<AnimatorController> controller;
    };
    static std::unordered_map<const ObjectAnchor*, Entry> cache;
    std::erase_if(cache, [](const auto& item) {
        return !item.second.anchor->object || item.second.controller.expired();
    });
    Entry& entry = cache[asset.anchor().get()];
    if (auto existing = entry.controller.lock()) return existing;
    auto controller = parse(asset.text(), asset.name());
    entry = {asset.anchor(), controller};
    return controller;
}

// The pointers are borrowed and last as long as the controller. A clip shared by several states
// appears once.
std::vector<AnimationClip*> AnimatorController::clips() const {
    std::vector<AnimationClip*> out;
    for (auto& clip : clips_)
        out.push_back(clip.get());
    return out;
}

// parse() accepts duplicate names; the first state listed wins, for transitions and the default
// state too.
int AnimatorController::findState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

// No name hashes to 0, which leaves it free for the default state. If two names share a hash, the
// state listed first is found.
int AnimatorController::findStateByHash(int hash) const {
    if (hash == 0) return defaultState_;
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
