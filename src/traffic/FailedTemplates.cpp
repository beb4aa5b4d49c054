/*
 * Remembers which addresses failed to load under the current resource manager. Asking and
 * recording both call follow() first, so the set is emptied before use whenever that manager has
 * changed.
 */
#include "traffic/FailedTemplates.h"

#include "core/startup/Services.h"
#include "resources/ResourceManager.h"

namespace city {

FailedTemplates& FailedTemplates::instance() {
    static FailedTemplates failures;
    return failures;
}

bool FailedTemplates::failed(const std::string& address) {
    follow();
    return failed_.count(address) != 0;
}

bool FailedTemplates::record(const std::string& address) {
    follow();
    return failed_.insert(address).second;
}

void FailedTemplates::follow() {
    engine::Ref<ResourceManager> current(Services::get<ResourceManager>());
    if (current == resources_) return;
    resources_ = current;
    failed_.clear();
}

}  // namespace city
