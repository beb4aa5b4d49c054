#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace city {

// Sends translation requests and keeps the process-wide cache of their
// results. Lives on an object of its own, made on first use and made again
// when a scene change has destroyed it.
class GoogleTranslationHelper : public engine::Component {
public:
    // Index and text: none when no answer came (transfer failed or timed
    // out), empty when the answer held no translation.
    using Callback = std::function<void(std::int64_t, std::optional<std::string>)>;

    static constexpr const char* kObjectName = "GoogleTranslationHelper";
    static constexpr std::size_t kMaxCacheEntries = 300;
    static constexpr const char* kPublicServer = "https://translate.googleapis.com";

    static void SetURL(std::optional<std::string> value);
    static const std::optional<std::string>& url() { return s_url; }

    // Answers from the cache at once, else after one GET; the callback runs
    // exactly once, also when the helper's object goes before the answer.
    static void FreeTrans(std::int64_t index, std::optional<std::string> sourceLanguage,
                          const std::string& target, const std::string& source, Callback callback);

    static std::string GetCache(const std::string& source, const std::string& target);
    static void DoCache(const std::string& source, const std::string& target,
                        const std::string& result);
    static std::string GetCacheKey(const std::string& key, const std::string& target);
    static std::size_t cacheSize() { return s_cache.size(); }
    static void clearCache();

    // The address of one request: the game's route when a base URL is set.
    static std::string requestUrl(const std::string& sourceLanguage, const std::string& target,
                                  const std::string& source);
    // The first segment's translation of a reply; empty when the reply is
    // not the expected shape (or not JSON at all).
    static std::string firstSegment(std::string_view reply);

    // The helper of the current scene, made when missing.
    static GoogleTranslationHelper& instance();

    unsigned frameHooks() const override { return 0; }

private:
    engine::Routine translate(std::int64_t index, std::string sourceLanguage, std::string target,
                              std::string source, Callback callback);

    static engine::Ref<GoogleTranslationHelper> s_instance;
    static std::optional<std::string> s_url;
    // Insertion order, so the oldest entry is the one that goes.
    static std::list<std::string> s_cacheOrder;
    static std::unordered_map<std::string, std::string> s_cache;
};

}  // namespace city
