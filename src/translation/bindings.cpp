// The script surface of chat translation.
#include <cstdint>
#include <optional>
#include <string>

#include "core/startup/Manager.h"
#include "engine/lua/Lua.h"
#include "translation/GoogleTranslationHelper.h"
#include "translation/GoogleTranslationManager.h"
#include "translation/TranslationBindings.h"

namespace city {
namespace {

using engine::lua::callback;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;

// A script hears (success, index as decimal text, translation or "").
GoogleTranslationManager::ScriptCallback scriptAnswer(std::optional<LuaFunction> func) {
    // Fixes the argument types a script function is called with. The index travels as a string, as
    // in GoogleTranslationRequest::luaFunc, while loadClass takes the integer. A missing function
    // is handed on as an empty optional, not filtered out here.
    return callback<bool, const std::string&, const std::string&>(std::move(func));
}

// Each doc() describes the entry just before it, and its name list follows the lambda's parameters
// without the leading manager, so a changed parameter needs both edited. The translate methods go
// through lambdas because their script function must first become a ScriptCallback;
// SetTranslateURL and isPending need no conversion and are bound directly. Parameters declared
// optional may be left out by a script.
void bindManager(ClassRegistry& classes) {
    classes.define<GoogleTranslationManager>("GoogleTranslationManager")
        .doc("Translates chat texts through the account server, one pending request per index.")
        .base<Manager>()
        .method("TranslateText",
                [](GoogleTranslationManager& m, std::int64_t index, const std::string& text,
                   std::optional<std::string> from, const std::string& to,
                   std::optional<LuaFunction> func) {
                    // A missing source language stays an empty optional, so the manager can tell
                    // it from an empty string.
                    m.TranslateText(index, text, from, to, scriptAnswer(std::move(func)));
                })
        .doc(
            "Translates a text through the channel's account server; calls back with success, the "
            "index as text and the translation. A second call for a pending index is dropped.",
            {"index", "text", "fromLanguage", "toLanguage", "callback"})
        .method("TranslateTextByURL",
                [](GoogleTranslationManager& m, std::int64_t index, const std::string& text,
                   std::optional<std::string> from, const std::string& to,
                   std::optional<std::string> url, std::optional<LuaFunction> func) {
                    // Here a missing url becomes an empty string, unlike the source language,
                    // which keeps its optional.
                    m.TranslateTextByURL(index, text, from, to, url.value_or(std::string()),
                                         scriptAnswer(std::move(func)));
                })
        .doc(
            "Translates a text through the base address set last (the url argument is not "
            "used); calls back as TranslateText.",
            {"index", "text", "fromLanguage", "toLanguage", "url", "callback"})
        .method("SetTranslateURL", &GoogleTranslationManager::SetTranslateURL)
        .doc("Sets the base address translations are sent to.", {"url"})
        .method("IsPending", &GoogleTranslationManager::isPending)
        .doc("True while a request of the index waits for its answer.", {"index"});
}

// Adds only static entries, so scripts use them on the class without an instance. SetURL goes
// through a lambda that takes an optional, which lets a script pass nothing to clear the address.
// The size is narrowed to int, which the limit of 300 entries fits easily.
void bindHelper(ClassRegistry& classes) {
    classes.define<GoogleTranslationHelper>("GoogleTranslationHelper")
        .doc("Sends translation requests and keeps the shared cache of their results.")
        .base<engine::Component>()
        .staticFunction(
            "SetURL",
            [](std::optional<std::string> url) { GoogleTranslationHelper::SetURL(std::move(url)); })
        .doc("Sets the base address, or clears it (then the public service is asked).", {"url"})
        .staticFunction("GetCache", &GoogleTranslationHelper::GetCache)
        .doc("The cached translation of a text into a language, or \"\".", {"source", "target"})
        .staticFunction("DoCache", &GoogleTranslationHelper::DoCache)
        .doc("Caches a translation of a text into a language.", {"source", "target", "result"})
        .staticFunction("GetCacheKey", &GoogleTranslationHelper::GetCacheKey)
        .doc("The cache key of a text and a language.", {"key", "target"})
        .staticProperty("cacheSize",
                        [] { return static_cast<int>(GoogleTranslationHelper::cacheSize()); })
        .doc("How many translations are cached (at most 300).");
}

}  // namespace

// Both helpers fill the registry of the state passed in, so each script state needs its own call.
void TranslationBindings::bind(engine::lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindManager(classes);
    bindHelper(classes);
}

}  // namespace city
