#pragma once

#include <string>
#include <unordered_set>

#include "engine/scene/Ref.h"

namespace city {

class ResourceManager;

// Template addresses that could not be loaded, shared by every component that
// asks for the same address (each car's headlight, each rescue marker), so a
// failure is reported once and not asked for again. Failures belong to the
// resource manager that answered them: a new one starts with none. Main thread only.
class FailedTemplates {
public:
    static FailedTemplates& instance();

    bool failed(const std::string& address);
    // True the first time the address fails.
    bool record(const std::string& address);

private:
    // Forgets the failures of a resource manager that is no longer the current one.
    void follow();

    engine::Ref<ResourceManager> resources_;
    std::unordered_set<std::string> failed_;
};

}  // namespace city
