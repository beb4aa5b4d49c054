#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace city::demo {

// The account server's translation route for the demo: GET /sdk/translate
// with client=gtx, sl, tl, dt=t and q answers in the outside translation
// service's format, [[[translation, text, null, null]], null, sl]. The
// translation comes from a small phrase table, else it is the text marked
// with the target language. A request without tl or q gets 400.
class TranslateRoute {
public:
    // Listens on host:port (0: a free port) and serves on a thread of its own;
    // `moreRoutes` adds the server's other routes before it listens.
    TranslateRoute(const std::string& host, int port,
                   const std::function<void(httplib::Server&)>& moreRoutes = {});
    ~TranslateRoute();
    TranslateRoute(const TranslateRoute&) = delete;
    TranslateRoute& operator=(const TranslateRoute&) = delete;

    int port() const { return port_; }

    static std::string translate(const std::string& text, const std::string& target);
    static std::string reply(const std::string& text, const std::string& source,
                             const std::string& target);

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace city::demo
