#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/audio/MixerGroup.h"

namespace engine {

// A mixer asset: groups in a tree under "Master", and exposed float
// parameters, each bound to one group's volume in decibels.
class Mixer : public Asset {
public:
    static constexpr const char* kMaster = "Master";

    explicit Mixer(std::string name = {});
    ~Mixer() override;
    static Ref<Mixer> create(std::string name = {});
    // {"groups": ["Master/Music", ...], "parameters": {"MusicVolume": "Master/Music", ...}};
    // missing parents are made. None (logged) when the document is malformed.
    static Ref<Mixer> fromJson(const nlohmann::json& document, std::string name = {});

    // Adds the group and any missing parents; a path not under "Master" is
    // rejected (nullptr). Returns the existing group when present.
    MixerGroup* addGroup(std::string_view path);
    MixerGroup* group(std::string_view path) const;
    // Groups whose path is `subPath` or lies below it, in creation order
    // ("Master" gives every group).
    std::vector<MixerGroup*> findGroups(std::string_view subPath) const;
    const std::vector<std::unique_ptr<MixerGroup>>& groups() const { return groups_; }

    // Binds a parameter name to a group's volume; false when the group is unknown.
    bool exposeParameter(std::string name, std::string_view groupPath);
    // False when no such parameter is exposed.
    bool setParameter(std::string_view parameter, float db);
    std::optional<float> getParameter(std::string_view parameter) const;
    // Back to 0 dB.
    bool resetParameter(std::string_view parameter);

protected:
    void teardown() override;

private:
    MixerGroup* parameterGroup(std::string_view parameter) const;

    std::vector<std::unique_ptr<MixerGroup>> groups_;
    std::map<std::string, MixerGroup*, std::less<>> parameters_;
};

}  // namespace engine
