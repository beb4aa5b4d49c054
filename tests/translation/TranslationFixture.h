#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreFixture.h"
#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/WebSettings.h"
#include "engine/web/WebSystem.h"
#include "support/LoopbackServing.h"
#include "translation/GoogleTranslationHelper.h"
#include "translation/GoogleTranslationManager.h"
#include "translation/TranslationTypes.h"

namespace city::test {

// What the translation route was asked: the decoded query and the raw target.
struct Asked {
    std::string path;
    std::map<std::string, std::string> params;
    std::string target;
};

// The account server's translation route on loopback. By default it answers
// in the outside service's format with "T:" + the text as the translation.
class TranslateServer {
public:
    using Reply = std::function<std::string(const std::string& text)>;

    TranslateServer() {
        server_.set_keep_alive_max_count(1);
        server_.Get("/sdk/translate", [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                Asked asked{req.path, {}, req.target};
                for (const auto& [name, value] : req.params)
                    asked.params[name] = value;
                asked_.push_back(std::move(asked));
                reply = reply_;
            }
            const std::string text = req.get_param_value("q");
            res.set_content(reply ? reply(text) : standard(text), "application/json");
        });
        port_ = ::test::serveOnLoopback(server_, thread_);
    }
    ~TranslateServer() {
        server_.stop();
        thread_.join();
    }

    // The reply of the outside service: [[[translation, source, null, null]], null, "en"].
    static std::string standard(const std::string& text) {
        nlohmann::json segment = nlohmann::json::array({"T:" + text, text, nullptr, nullptr});
        return nlohmann::json::array({nlohmann::json::array({segment}), nullptr, "en"}).dump();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void setReply(Reply reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    std::vector<Asked> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Asked> asked_;
    Reply reply_;
};

// One answer a callback got.
struct Heard {
    bool ok;
    std::int64_t index;
    std::string text;
    bool operator==(const Heard&) const = default;
};

// The translation manager registered on the manager host, a web system, and
// an empty cache; the base URL points at `server` once set.
class TranslationFixture : public CoreFixture {
protected:
    TranslationFixture() : host_(engine::SceneObject::create("GameManager")) {
        registerTranslationTypes();
        runtime().scene().dontDestroyOnLoad(host_);
        manager_ = &host_.addComponent<GoogleTranslationManager>();
        AppFacade::instance().addManager(ManagerName::GoogleTranslation, *manager_);
        GoogleTranslationHelper::clearCache();
        GoogleTranslationHelper::SetURL(std::nullopt);
    }
    ~TranslationFixture() override {
        // Requests still running answer now, while the recorder is alive.
        if (engine::SceneObject* helper =
                engine::SceneObject::find(GoogleTranslationHelper::kObjectName))
            engine::destroyNow(*helper);
        engine::WebSettings::instance().restoreDefaults();
        GoogleTranslationHelper::clearCache();
        GoogleTranslationHelper::SetURL(std::nullopt);
    }

    GoogleTranslationManager::NativeCallback recorder() {
        return [this](bool ok, std::int64_t index, const std::string& text) {
            heard_.push_back({ok, index, text});
        };
    }
    void translate(std::int64_t index, const std::string& text, const std::string& to = "en",
                   std::optional<std::string> from = std::nullopt) {
        manager_->TranslateTextByURL(index, text, from, to, "", recorder());
    }

    // Steps real-time frames until `count` answers arrived or a generous bound passes.
    bool stepUntilHeard(std::size_t count) {
        // A wait bounded by the clock, not by a step count: on a loaded
        // machine the loopback answers take longer, never the frames.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (heard_.size() < count && std::chrono::steady_clock::now() < giveUp) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return heard_.size() >= count;
    }
    // Steps a few more frames so a stray second answer would show.
    void settle(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    engine::WebSystem web_{runtime()};
    engine::SceneObject& host_;
    GoogleTranslationManager* manager_ = nullptr;
    std::vector<Heard> heard_;
};

}  // namespace city::test
