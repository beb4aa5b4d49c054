/*
 * Runs a coroutine against a loopback HTTP server to check that awaiting a web request resumes it
 * in the frame the request completed. The completion callback and the code after the await each
 * store the current frame number in a component, and the test steps the Runtime until the second
 * number appears. A second test checks that sending throws when no WebSystem exists.
 */
#include "WebFixture.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/WebSystem.h"

#include <chrono>
#include <thread>

namespace engine::test {
namespace {

struct Fetcher : Component {
    std::string body;
    // -1 stands for "not reached yet"; the test's loop ends once resumedFrame leaves it.
    long long completedFrame = -1;
    long long resumedFrame = -1;
};

Routine fetch(Fetcher& fetcher, std::string url) {
    auto request = WebRequest::get(std::move(url));
    request->setDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    request->onCompleted([&fetcher](PendingOperation&) {
        fetcher.completedFrame = Runtime::current().frameTime().frame();
    });
    co_await WebSystem::send(request);
    fetcher.resumedFrame = Runtime::current().frameTime().frame();
    fetcher.body = request->downloadHandlerAs<DownloadHandlerBuffer>()->text();
}

TEST(WebSystemTest, RoutineAwaitingARequestResumesInTheFrameItCompleted) {
    LoopbackServer server;
    server.routes().Get("/news", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("harbour opens", "text/plain");
    });
    server.start();
    Runtime runtime;
    WebSystem web(runtime);
    auto& fetcher = SceneObject::create("fetcher").addComponent<Fetcher>();
    fetcher.startRoutine(fetch(fetcher, server.url("/news")));

    // The 1 ms sleeps give the server real time to answer, and the frame limit turns a lost reply
    // into failed expectations instead of a hang.
    for (int frame = 0; frame < 20000 && fetcher.resumedFrame < 0; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        runtime.step();
    }
    EXPECT_EQ(fetcher.body, "harbour opens");
    // Without this, two untouched -1 values would satisfy the equality below.
    EXPECT_GE(fetcher.completedFrame, 1);
    EXPECT_EQ(fetcher.resumedFrame, fetcher.completedFrame);
}

TEST(WebSystemTest, SendingWithoutASystemIsRefused) {
    EXPECT_EQ(WebSystem::currentOrNull(), nullptr);
    EXPECT_THROW(WebSystem::send(WebRequest::get("http://127.0.0.1:1/")), std::logic_error);
}

}  // namespace
}  // namespace engine::test
