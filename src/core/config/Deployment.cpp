/*
 * Reads the endpoint document into label-indexed arrays and maps that ChannelTable looks up.
 * parse() checks the structure and throws DeploymentError on the first bad entry, load() adds the
 * file name to that error, and current() turns it into a warning and an empty deployment.
 * current() keeps one shared instance behind a mutex and reads the file again only when the
 * package folder changes. Lookups never fail: an unknown label or key gives empty values.
 */
#include "core/config/Deployment.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/io/InputFile.h"
#include "engine/io/JsonText.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace city {
namespace {

using nlohmann::json;

// Removes all trailing slashes, since ChannelTable joins paths with a leading "/" and would
// otherwise double it.
std::string trimmedRoot(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// "U3" -> 3 when it is in [lo, hi], else -1.
int labelNumber(const std::string& key, char letter, int lo, int hi) {
    // The size check keeps substr(1) from handing over an empty number.
    if (key.size() < 2 || key[0] != letter) return -1;
    try {
        size_t used = 0;
        int n = std::stoi(key.substr(1), &used);
        // stoi stops at the first non-digit, so the count of characters used must cover the rest
        // of the key: "U11" uses 2 of 3 and passes, "U3x" uses 1 of 3 and gives -1.
        return used + 1 == key.size() && n >= lo && n <= hi ? n : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// An absent key is allowed and gives an empty text; a present value of another type, null
// included, is an error.
std::string text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return {};
    if (!it->is_string()) throw DeploymentError(std::string("'") + key + "' must be a text");
    return it->get<std::string>();
}

// A named object of the document (empty when absent), kept alive by the caller.
const json& section(const json& doc, const char* key) {
    // Static because a reference is returned: the loops in parse() iterate over it after this
    // function has returned.
    static const json empty = json::object();
    auto it = doc.find(key);
    if (it == doc.end()) return empty;
    if (!it->is_object()) throw DeploymentError(std::string("'") + key + "' must be an object");
    return *it;
}

}  // namespace

Deployment Deployment::parse(const std::string& source) {
    std::string problem;
    std::optional<json> parsed = engine::io::JsonText::parse(source, &problem);
    if (!parsed) throw DeploymentError("not JSON: " + problem);
    const json& doc = *parsed;
    if (!doc.is_object()) throw DeploymentError("the deployment must be a JSON object");
    // Filled locally and returned only when complete, so a bad entry part way through leaves no
    // half-read deployment behind.
    Deployment d;
    for (auto& [key, site] : section(doc, "update").items()) {
        // The range must stay within updates_, whose 12 slots leave index 0 unused.
        int n = labelNumber(key, 'U', 1, 11);
        if (n < 0 || !site.is_object()) throw DeploymentError("bad update site '" + key + "'");
        d.updates_[n] = {trimmedRoot(text(site, "base")), text(site, "directory")};
    }
    for (auto& [key, root] : section(doc, "account").items()) {
        int n = labelNumber(key, 'A', 0, 9);
        if (n < 0 || !root.is_string()) throw DeploymentError("bad account server '" + key + "'");
        d.accounts_[n] = trimmedRoot(root.get<std::string>());
    }
    d.uploadRoot_ = trimmedRoot(text(doc, "uploadServer"));
    for (auto& [key, tag] : section(doc, "partnerTags").items()) {
        if (!tag.is_string()) throw DeploymentError("bad partner tag '" + key + "'");
        d.tags_[key] = tag.get<std::string>();
    }
    for (auto& [key, files] : section(doc, "payment").items()) {
        int kind = 0;
        try {
            // stoi's own exceptions are turned into DeploymentError, the only type current()
            // catches.
            kind = std::stoi(key);
        } catch (const std::exception&) {
            throw DeploymentError("bad payment kind '" + key + "'");
        }
        if (!files.is_object()) throw DeploymentError("bad payment files for '" + key + "'");
        d.payments_[kind] = {text(files, "googleplay"), text(files, "appstore")};
    }
    return d;
}

Deployment Deployment::load(const std::filesystem::path& file) {
    std::string problem;
    std::optional<std::string> body = engine::io::InputFile::readText(file, &problem);
    if (!body) throw DeploymentError("cannot read " + problem);
    try {
        return parse(*body);
    } catch (const DeploymentError& e) {
        // Rethrown with the path, because parse() sees only text and cannot say which file was
        // bad.
        throw DeploymentError(file.string() + ": " + e.what());
    }
}

// The reference is to the one shared object, which a later call under another package folder
// refills. Use it at once rather than keeping it.
const Deployment& Deployment::current() {
    static std::mutex mutex;
    static std::filesystem::path loadedFrom;
    static bool loaded = false;
    static Deployment deployment;
    std::lock_guard lock(mutex);
    engine::Runtime* runtime = engine::Runtime::currentOrNull();
    // Without a runtime the file is looked for in the working directory.
    std::filesystem::path file = runtime ? runtime->host().packageFolder() / kFileName : kFileName;
    if (loaded && file == loadedFrom) return deployment;
    // Recorded before loading, so a missing or bad file is also remembered and warns once, not on
    // every query.
    loaded = true;
    loadedFrom = file;
    // Cleared first so that a failed load leaves an empty deployment, not the previous package's
    // servers.
    deployment = Deployment();
    try {
        deployment = load(file);
    } catch (const DeploymentError& e) {
        engine::log::warning("No deployment endpoints: {}", e.what());
    }
    return deployment;
}

const Deployment::UpdateSite& Deployment::update(int label) const {
    static const UpdateSite none;
    return label >= 1 && label <= 11 ? updates_[label] : none;
}

const std::string& Deployment::accountRoot(int label) const {
    static const std::string none;
    return label >= 0 && label <= 9 ? accounts_[label] : none;
}

// Uses find() because operator[] would insert the missing key and cannot be called on a const map.
std::string Deployment::partnerTag(const std::string& key) const {
    auto it = tags_.find(key);
    return it == tags_.end() ? std::string() : it->second;
}

Deployment::PaymentFiles Deployment::paymentFiles(int kind) const {
    auto it = payments_.find(kind);
    return it == payments_.end() ? PaymentFiles{} : it->second;
}

}  // namespace city
