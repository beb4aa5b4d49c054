/*
 * Declares the front end for translations, where callers choose an index and get their result back
 * under it. Each kind of call comes in two overloads, one for script callbacks and one for native
 * ones, and both store their callback in the same map until the answer comes. An index is free
 * again as soon as its answer is being delivered.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/startup/Manager.h"
#include "translation/GoogleTranslationRequest.h"

namespace city {

// Translates chat texts for scripts through a web endpoint, one pending
// request per caller-chosen index; the helper does the requests and caching.
class GoogleTranslationManager : public Manager {
public:
    using ScriptCallback = decltype(GoogleTranslationRequest::luaFunc);
    using NativeCallback = decltype(GoogleTranslationRequest::loadClass);

    // Through the account server of the build's channel.
    void TranslateText(std::int64_t index, const std::string& translateContent,
                       const std::optional<std::string>& fromLanguage,
                       const std::string& toLanguage, ScriptCallback func);
    void TranslateText(std::int64_t index, const std::string& translateContent,
                       const std::optional<std::string>& fromLanguage,
                       const std::string& toLanguage, NativeCallback iLoad);
    // Through the base URL set last; `url` is not used.
    void TranslateTextByURL(std::int64_t index, const std::string& translateContent,
                            const std::optional<std::string>& fromLanguage,
                            const std::string& toLanguage, const std::string& url,
                            ScriptCallback func);
    void TranslateTextByURL(std::int64_t index, const std::string& translateContent,
                            const std::optional<std::string>& fromLanguage,
                            const std::string& toLanguage, const std::string& url,
                            NativeCallback iLoad);
    // Changes the helper's process-wide base URL, so it affects other users of the helper as well,
    // and lasts until the next TranslateText sets the account server.
    void SetTranslateURL(const std::string& url);

    // Worth asking before a request: while this is true, a new one with the same index is dropped
    // and its callback never runs.
    bool isPending(std::int64_t index) const { return m_translationRequests.count(index) != 0; }
    std::size_t pendingCount() const { return m_translationRequests.size(); }

    unsigned frameHooks() const override { return 0; }

private:
    void TranslateByGoogle2(std::int64_t index, const std::string& content,
                            const std::optional<std::string>& fromLanguage,
                            const std::string& toLanguage, GoogleTranslationRequest request);
    // Ignores an index that has no pending request.
    void OnTranslated(std::int64_t index, const std::string& text);

    // Holds one entry per unanswered index, added before the request is sent and removed just
    // before its callback runs.
    std::map<std::int64_t, GoogleTranslationRequest> m_translationRequests;
};

}  // namespace city
