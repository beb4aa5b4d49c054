/*
 * Accepts translation requests under an index chosen by the caller and passes each result to the
 * callback stored for that index. The public calls differ in the kind of callback and in whether
 * they first point the helper at the account server; all of them then meet in TranslateByGoogle2,
 * which records the request and hands the text to the helper. The answer returns through
 * OnTranslated, which removes the record before calling back. The base URL is shared by the whole
 * process, so the last one set applies to later requests.
 */
#include "translation/GoogleTranslationManager.h"

#include <utility>

#include "core/config/AppConst.h"
#include "engine/scene/Ref.h"
#include "translation/GoogleTranslationHelper.h"

namespace city {

void GoogleTranslationManager::TranslateText(std::int64_t index,
                                             const std::string& translateContent,
                                             const std::optional<std::string>& fromLanguage,
                                             const std::string& toLanguage, ScriptCallback func) {
    // Set anew on each call, replacing what SetTranslateURL stored, so later TranslateTextByURL
    // calls use the account server too until another URL is set.
    GoogleTranslationHelper::SetURL(AppConst::AccountBackServer());
    // The braces fill the script callback first and the native one second; the one left empty
    // tells OnTranslated which form to call.
    TranslateByGoogle2(index, translateContent, fromLanguage, toLanguage, {std::move(func), {}});
}

void GoogleTranslationManager::TranslateText(std::int64_t index,
                                             const std::string& translateContent,
                                             const std::optional<std::string>& fromLanguage,
                                             const std::string& toLanguage, NativeCallback iLoad) {
    GoogleTranslationHelper::SetURL(AppConst::AccountBackServer());
    TranslateByGoogle2(index, translateContent, fromLanguage, toLanguage, {{}, std::move(iLoad)});
}

void GoogleTranslationManager::TranslateTextByURL(std::int64_t index,
                                                  const std::string& translateContent,
                                                  const std::optional<std::string>& fromLanguage,
                                                  const std::string& toLanguage, const std::string&,
                                                  ScriptCallback func) {
    // Leaves the helper's base URL as it is.
    TranslateByGoogle2(index, translateContent, fromLanguage, toLanguage, {std::move(func), {}});
}

void GoogleTranslationManager::TranslateTextByURL(std::int64_t index,
                                                  const std::string& translateContent,
                                                  const std::optional<std::string>& fromLanguage,
                                                  const std::string& toLanguage, const std::string&,
                                                  NativeCallback iLoad) {
    TranslateByGoogle2(index, translateContent, fromLanguage, toLanguage, {{}, std::move(iLoad)});
}

void GoogleTranslationManager::SetTranslateURL(const std::string& url) {
    GoogleTranslationHelper::SetURL(url);
}

void GoogleTranslationManager::TranslateByGoogle2(std::int64_t index, const std::string& content,
                                                  const std::optional<std::string>& fromLanguage,
                                                  const std::string& toLanguage,
                                                  GoogleTranslationRequest request) {
    // The first request of an index is the one answered; a second one while
    // it is pending is dropped without an answer.
    if (isPending(index)) return;
    // Recorded before the helper is called, because a cached text can be answered before FreeTrans
    // returns and OnTranslated would then find nothing.
    m_translationRequests.emplace(index, std::move(request));
    engine::Ref<GoogleTranslationManager> self(*this);
    GoogleTranslationHelper::FreeTrans(
        index, fromLanguage, toLanguage, content,
        [self](std::int64_t answered, std::optional<std::string> text) {
            // The answer may arrive after this manager is gone, and is then dropped. A failed
            // transfer (none) and a reply without a translation (empty) both become an empty
            // string here.
            if (self) self->OnTranslated(answered, text.value_or(std::string()));
        });
}

void GoogleTranslationManager::OnTranslated(std::int64_t index, const std::string& text) {
    auto pending = m_translationRequests.find(index);
    if (pending == m_translationRequests.end()) return;
    // Taken out first: the callback may ask for the same index again, or raise.
    GoogleTranslationRequest request = std::move(pending->second);
    // From here on isPending is false for this index, and the callback lives in the local request.
    m_translationRequests.erase(pending);
    // Success is judged by the text alone: "hola" gives true with the text, an empty one gives
    // false with an empty string.
    const bool ok = !text.empty();
    if (request.loadClass) {
        request.loadClass(ok, index, ok ? text : std::string());
    } else if (request.luaFunc) {
        // Scripts get the index as text, so 7 arrives as "7", while the native callback above gets
        // the number.
        request.luaFunc(ok, std::to_string(index), ok ? text : std::string());
    }
}

}  // namespace city
