/*
 * Fetches translations over HTTP and remembers them, so that a text asked for again in the same
 * target language needs no second request. FreeTrans starts a routine on the helper's scene
 * object; the routine looks in the cache, else sends one GET, takes the first segment out of the
 * JSON reply, caches it and calls back. The base URL and the cache are static and outlive the
 * helper object, which a scene change may destroy. A guard object inside the routine makes sure
 * the caller hears back even then.
 */
#include "translation/GoogleTranslationHelper.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/DownloadHandlerBuffer.h"
#include "engine/web/UrlEscape.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebSystem.h"

namespace city {

// Tested before each use and filled again by instance() when the object it referred to is gone.
engine::Ref<GoogleTranslationHelper> GoogleTranslationHelper::s_instance;
std::optional<std::string> GoogleTranslationHelper::s_url;
std::list<std::string> GoogleTranslationHelper::s_cacheOrder;
std::unordered_map<std::string, std::string> GoogleTranslationHelper::s_cache;

namespace {

// A translation reply is a few arrays deep; deeper input is not one.
constexpr int kMaxReplyDepth = 16;

// Not derived from json::exception, so it needs a catch of its own in firstSegment.
struct TooDeep : std::exception {};

// Calls back once: with the answer, or with none when the routine holding it
// is stopped first (its object destroyed by a scene change).
class Answer {
public:
    Answer(std::int64_t index, GoogleTranslationHelper::Callback callback)
        : index_(index), callback_(std::move(callback)) {}
    // A copy would hold the callback too and call it a second time from its destructor.
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    // Does nothing after give has run. An exception must not leave a destructor, as that would end
    // the program, so one from the callback is logged here.
    ~Answer() {
        if (!callback_) return;
        try {
            give(std::nullopt);
        } catch (const std::exception& e) {
            engine::log::error("translation {}: {}", index_, e.what());
        }
    }

    void give(std::optional<std::string> text) {
        // Emptied before the call, so neither a callback that throws nor one that leads back here
        // can be run twice.
        auto callback = std::exchange(callback_, {});
        if (callback) callback(index_, std::move(text));
    }

private:
    std::int64_t index_;
    GoogleTranslationHelper::Callback callback_;
};

}  // namespace

void GoogleTranslationHelper::SetURL(std::optional<std::string> value) {
    s_url = std::move(value);
}

GoogleTranslationHelper& GoogleTranslationHelper::instance() {
    if (!s_instance) {
        engine::SceneObject& object = engine::SceneObject::create(kObjectName);
        s_instance = object.addComponent<GoogleTranslationHelper>();
    }
    return *s_instance;
}

void GoogleTranslationHelper::FreeTrans(std::int64_t index,
                                        std::optional<std::string> sourceLanguage,
                                        const std::string& target, const std::string& source,
                                        Callback callback) {
    // Both a missing and an empty source language become "auto".
    std::string from = sourceLanguage && !sourceLanguage->empty() ? *sourceLanguage : "auto";
    GoogleTranslationHelper& helper = instance();
    helper.startRoutine(
        helper.translate(index, std::move(from), target, source, std::move(callback)));
}

// The strings are taken by value because the routine goes on after FreeTrans has returned;
// references to the caller's strings would dangle once it is suspended.
engine::Routine GoogleTranslationHelper::translate(std::int64_t index, std::string sourceLanguage,
                                                   std::string target, std::string source,
                                                   Callback callback) {
    // Created before the first exit, so that each way out, including destruction while waiting for
    // the reply, passes its destructor.
    Answer answer(index, std::move(callback));
    // An empty string stands for a miss here, as GetCache has no other way to report one.
    if (std::string cached = GetCache(source, target); !cached.empty()) {
        answer.give(std::move(cached));
        co_return;
    }
    auto request = engine::WebRequest::get(requestUrl(sourceLanguage, target, source));
    request->setKind(engine::WebKind::Translation);
    request->setDownloadHandler(std::make_unique<engine::DownloadHandlerBuffer>());
    engine::WebSystem::send(request);
    // The routine is suspended here until the transfer ends, and may be destroyed meanwhile; the
    // guard then answers with none.
    co_await request;
    if (request->result() != engine::WebResult::Success) {
        engine::log::warning("translation {} failed: {}", index, request->error());
        answer.give(std::nullopt);
        co_return;
    }
    const auto* body = request->downloadHandlerAs<engine::DownloadHandlerBuffer>();
    // A missing body is read as empty text, which is not JSON and so gives an empty translation,
    // not a failure.
    std::string text = firstSegment(body ? body->text() : std::string());
    if (text.empty()) engine::log::warning("translation {}: the reply holds no translation", index);
    // Cached first: a callback that raises must not lose the result.
    DoCache(source, target, text);
    answer.give(std::move(text));
}

std::string GoogleTranslationHelper::requestUrl(const std::string& sourceLanguage,
                                                const std::string& target,
                                                const std::string& source) {
    // Language codes are escaped too: a hostile one must not add query fields.
    const std::string query = "client=gtx&sl=" + engine::escapeUrl(sourceLanguage) +
                              "&tl=" + engine::escapeUrl(target) +
                              "&dt=t&q=" + engine::escapeUrl(source);
    // A base that is unset, empty or a single character counts as not set, and the public server
    // is used. Both routes get the same query.
    if (s_url && s_url->size() >= 2) return *s_url + "/sdk/translate?" + query;
    return std::string(kPublicServer) + "/translate_a/single?" + query;
}

std::string GoogleTranslationHelper::firstSegment(std::string_view reply) {
    using nlohmann::json;
    const json::parser_callback_t bounded = [](int depth, json::parse_event_t, json&) {
        // Throwing ends the parse at once, whereas returning false would only discard the value
        // and read on.
        if (depth > kMaxReplyDepth) throw TooDeep();
        return true;
    };
    try {
        const json doc = json::parse(reply, bounded);
        // Indexing a const json array is unchecked, so each level is tested for type and size
        // before it is entered. For [[["hola","hello"]]] the steps give [["hola","hello"]], then
        // ["hola","hello"], then hola.
        if (!doc.is_array() || doc.empty() || !doc[0].is_array() || doc[0].empty()) return {};
        const json& segment = doc[0][0];
        if (!segment.is_array() || segment.empty() || !segment[0].is_string()) return {};
        return segment[0].get<std::string>();
    } catch (const TooDeep&) {
        return {};
    } catch (const json::exception&) {
        return {};
    }
}

std::string GoogleTranslationHelper::GetCacheKey(const std::string& key,
                                                 const std::string& target) {
    // Target "es" and text "hello" give "es_hello", so one text has an entry per target language.
    return target + "_" + key;
}

std::string GoogleTranslationHelper::GetCache(const std::string& source,
                                              const std::string& target) {
    const auto found = s_cache.find(GetCacheKey(source, target));
    return found == s_cache.end() ? std::string() : found->second;
}

void GoogleTranslationHelper::DoCache(const std::string& source, const std::string& target,
                                      const std::string& result) {
    std::string key = GetCacheKey(source, target);
    // A key already present keeps its first result and its age, and must not enter the order list
    // twice, or the list and the map would drift apart.
    if (!s_cache.emplace(key, result).second) return;
    s_cacheOrder.push_back(std::move(key));
    // Entry 301 pushes out the oldest, leaving 300. The map entry goes first, while the front of
    // the list still holds its key.
    if (s_cache.size() > kMaxCacheEntries) {
        s_cache.erase(s_cacheOrder.front());
        s_cacheOrder.pop_front();
    }
}

void GoogleTranslationHelper::clearCache() {
    s_cache.clear();
    s_cacheOrder.clear();
}

}  // namespace city
