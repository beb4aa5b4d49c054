// Any text as a package's deployment file (update sites, account servers,
// payment files): it reads, or is refused with a DeploymentError and its
// reason, never another kind of error.

#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "core/config/Deployment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        city::Deployment::parse(text);
    } catch (const city::DeploymentError& e) {
        fuzz::check(*e.what() != '\0', "a refused deployment without a reason");
    }
    return 0;
}
