/*
 * Keeps a mixer's tree of volume groups and lets callers set group volumes by parameter name.
 * Groups are found by a linear search on their full path, and adding one first adds its parents.
 * Parameters hold plain pointers to the groups; these stay valid as the list grows because each
 * group is its own heap object, and no group is removed before teardown or destruction.
 */
#include "engine/audio/Mixer.h"

#include <nlohmann/json.hpp>

#include "engine/scene/Log.h"

namespace engine {

Mixer::Mixer(std::string name) : Asset(std::move(name)) {
    addGroup(kMaster);
}

Mixer::~Mixer() = default;

Ref<Mixer> Mixer::create(std::string name) {
    return AssetStore::instance().adopt(std::make_unique<Mixer>(std::move(name)));
}

// Builds into a mixer the store does not own yet, so a failure, wrong JSON types included,
// discards the half-built one and adopts nothing.
Ref<Mixer> Mixer::fromJson(const nlohmann::json& document, std::string name) {
    auto mixer = std::make_unique<Mixer>(std::move(name));
    try {
        if (!document.is_object()) throw std::runtime_error("the document is not an object");
        if (auto groups = document.find("groups"); groups != document.end()) {
            for (const auto& path : *groups) {
                if (!mixer->addGroup(path.get<std::string>()))
                    throw std::runtime_error("group '" + path.get<std::string>() +
                                             "' is not under Master");
            }
        }
        // Read after the groups because exposeParameter binds only to a group that exists and
        // makes none.
        if (auto parameters = document.find("parameters"); parameters != document.end()) {
            for (const auto& [parameter, path] : parameters->items()) {
                if (!mixer->exposeParameter(parameter, path.get<std::string>()))
                    throw std::runtime_error("parameter '" + parameter + "' names no group");
            }
        }
    } catch (const std::exception& e) {
        log::error("Mixer '{}': {}", mixer->name(), e.what());
        return nullptr;
    }
    return AssetStore::instance().adopt(std::move(mixer));
}

MixerGroup* Mixer::addGroup(std::string_view path) {
    if (MixerGroup* existing = group(path)) return existing;
    if (path != kMaster && !path.starts_with(std::string(kMaster) + "/")) return nullptr;
    MixerGroup* parent = nullptr;
    if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) {
        // Recurses up the path: "Master/Music/Battle" asks for "Master/Music", then "Master",
        // which the constructor made. Parents thus stand before their children in groups_.
        parent = addGroup(path.substr(0, slash));
        if (!parent) return nullptr;
    }
    groups_.push_back(std::make_unique<MixerGroup>(*this, std::string(path), parent));
    return groups_.back().get();
}

MixerGroup* Mixer::group(std::string_view path) const {
    for (auto& g : groups_)
        if (g->path() == path) return g.get();
    return nullptr;
}

std::vector<MixerGroup*> Mixer::findGroups(std::string_view subPath) const {
    std::vector<MixerGroup*> out;
    for (auto& g : groups_) {
        const std::string& p = g->path();
        // The slash test keeps to whole path parts: "Master/Mus" does not match "Master/Music".
        if (subPath.empty() || p == subPath ||
            (p.size() > subPath.size() && p.starts_with(subPath) && p[subPath.size()] == '/'))
            out.push_back(g.get());
    }
    return out;
}

bool Mixer::exposeParameter(std::string name, std::string_view groupPath) {
    MixerGroup* g = group(groupPath);
    if (!g) return false;
    parameters_[std::move(name)] = g;
    return true;
}

MixerGroup* Mixer::parameterGroup(std::string_view parameter) const {
    auto it = parameters_.find(parameter);
    return it == parameters_.end() ? nullptr : it->second;
}

// The group clamps the value, so getParameter can return another number than was set: 30 reads
// back as 20.
bool Mixer::setParameter(std::string_view parameter, float db) {
    MixerGroup* g = parameterGroup(parameter);
    if (!g) return false;
    g->setVolumeDb(db);
    return true;
}

std::optional<float> Mixer::getParameter(std::string_view parameter) const {
    MixerGroup* g = parameterGroup(parameter);
    if (!g) return std::nullopt;
    return g->volumeDb();
}

bool Mixer::resetParameter(std::string_view parameter) {
    return setParameter(parameter, 0.0f);
}

void Mixer::teardown() {
    // Cleared first, as these point at the groups freed next.
    parameters_.clear();
    groups_.clear();  // their handles read null from here on
    Asset::teardown();
}

}  // namespace engine
