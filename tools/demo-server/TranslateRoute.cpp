/*
 * Runs a small HTTP server on its own thread and answers translation requests from a fixed table,
 * or with the marked text when the table has no match. The constructor registers the routes, binds
 * the port, starts the thread and returns once the server is running; the destructor stops the
 * server and joins the thread. A request goes through reply(), which wraps what translate()
 * returns in nested JSON arrays.
 */
#include "TranslateRoute.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <stdexcept>
#include <utility>

namespace city::demo {
namespace {

// The demo's chat line in the languages the demo offers.
const std::map<std::pair<std::string, std::string>, std::string>& phrases() {
    // Built on first use and constant afterwards, so handler threads can read it without a lock. A
    // match needs the exact text and language code, capitals included.
    static const std::map<std::pair<std::string, std::string>, std::string> table = {
        {{"hello from the city", "de"}, "Hallo aus der Stadt"},
        {{"hello from the city", "fr"}, "Bonjour de la ville"},
        {{"hello from the city", "es"}, "Hola desde la ciudad"},
        {{"hello from the city", "cn"},
         "\xE6\x9D\xA5\xE8\x87\xAA\xE5\x9F\x8E\xE5\xB8\x82\xE7\x9A\x84"
         "\xE9\x97\xAE\xE5\x80\x99"},
        {{"hello from the city", "ru"},
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xB8\xD0"
         "\xB7 \xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4\xD0\xB0"},
    };
    return table;
}

}  // namespace

TranslateRoute::TranslateRoute(const std::string& host, int port,
                               const std::function<void(httplib::Server&)>& moreRoutes)
    : server_(std::make_unique<httplib::Server>()) {
    // One request per connection, so stopping never waits on an idle client.
    server_->set_keep_alive_max_count(1);
    server_->Get("/sdk/translate", [](const httplib::Request& req, httplib::Response& res) {
        const std::string target = req.get_param_value("tl");
        // A missing tl reads as empty, so one test covers both cases; q has to be present but may
        // be empty.
        if (target.empty() || !req.has_param("q")) {
            res.status = 400;
            res.set_content("tl and q are required", "text/plain");
            return;
        }
        std::string source = req.get_param_value("sl");
        if (source.empty()) source = "auto";
        res.set_content(reply(req.get_param_value("q"), source, target), "application/json");
    });
    if (moreRoutes) moreRoutes(*server_);
    if (port == 0) {
        port_ = server_->bind_to_any_port(host);
    } else {
        port_ = server_->bind_to_port(host, port) ? port : -1;
    }
    // Either way of binding leaves -1 in port_ on failure. Throwing here, before the thread
    // starts, leaves nothing to join.
    if (port_ <= 0)
        throw std::runtime_error("cannot listen for HTTP on " + host + ":" + std::to_string(port));
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() made before the server runs could go unnoticed and leave the destructor waiting in
    // join().
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TranslateRoute::~TranslateRoute() {
    server_->stop();
    thread_.join();
}

std::string TranslateRoute::translate(const std::string& text, const std::string& target) {
    const auto found = phrases().find({text, target});
    if (found != phrases().end()) return found->second;
    // For example, good day with the target de becomes [de] good day.
    return "[" + target + "] " + text;
}

std::string TranslateRoute::reply(const std::string& text, const std::string& source,
                                  const std::string& target) {
    using nlohmann::json;
    // With source auto and target de, the table's line gives [[["Hallo aus der Stadt","hello from
    // the city",null,null]],null,"auto"].
    const json segment = json::array({translate(text, target), text, nullptr, nullptr});
    // Invalid UTF-8 in the text is replaced rather than refused.
    return json::array({json::array({segment}), nullptr, source})
        .dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace city::demo
