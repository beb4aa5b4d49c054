#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace city {

class DeploymentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The endpoints of one deployment: content servers, account servers, the
// upload server, partner tags and payment file names. They are data of the
// installed package ("deployment.json"), not of the build.
class Deployment {
public:
    static constexpr const char* kFileName = "deployment.json";

    struct UpdateSite {
        std::string base;       // content-server base, no trailing "/"
        std::string directory;  // release directory; test channels add "_test"
    };
    struct PaymentFiles {
        std::string googlePlay;  // "..._googleplay.ashx"
        std::string appStore;    // "..._appstore.ashx"
    };

    Deployment() = default;
    // Throws DeploymentError for an unreadable or malformed file.
    static Deployment load(const std::filesystem::path& file);
    static Deployment parse(const std::string& json);

    // The deployment of the current runtime's package, read once per package
    // directory; empty (with one warning) when the package has none.
    static const Deployment& current();

    // U1..U11, by number; an empty site when not configured.
    const UpdateSite& update(int label) const;
    // Server roots of A0..A9, by number; empty when not configured.
    const std::string& accountRoot(int label) const;
    // Root of the server of its own behind X.
    const std::string& uploadRoot() const { return uploadRoot_; }
    // A channel kind's partner word; empty when not configured.
    std::string partnerTag(const std::string& key) const;
    // A channel kind's payment file names; empty when not configured.
    PaymentFiles paymentFiles(int kind) const;

private:
    std::array<UpdateSite, 12> updates_{};
    std::array<std::string, 10> accounts_{};
    std::string uploadRoot_;
    std::map<std::string, std::string> tags_;
    std::map<int, PaymentFiles> payments_;
};

}  // namespace city
