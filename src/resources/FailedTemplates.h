#pragma once

#include <string>
#include <unordered_set>

namespace city {

// Template addresses that could not be loaded, kept by the resource manager
// that answered them, so that every component asking for the same address
// (each car's headlight, each rescue marker) reports the failure once and
// does not ask again. Main thread only.
class FailedTemplates {
public:
    bool failed(const std::string& address) const { return failed_.count(address) != 0; }
    // True the first time the address fails.
    bool record(const std::string& address) { return failed_.insert(address).second; }

private:
    std::unordered_set<std::string> failed_;
};

}  // namespace city
