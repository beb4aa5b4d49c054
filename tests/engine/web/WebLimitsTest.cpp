/*
 * Drives the client against servers that stall, trickle, send too much or answer without a usable
 * result, and checks which limit ends each transfer. SetUp lowers the process-wide limits so that
 * a case takes seconds at most, and TearDown restores them. Well-formed answers come from the
 * fixture's server; broken timing and false lengths come from raw servers that write their own
 * bytes. The run helper sends, pumps to the end and counts completions, and the error text then
 * tells which limit acted.
 */
#include "WebFixture.h"
#include "engine/web/Transfer.h"
#include "engine/web/WebSettings.h"
#include "support/RawHttpServer.h"

#include <chrono>
#include <thread>

namespace engine::test {
namespace {

using namespace std::chrono_literals;
using ::test::RawConnection;
using ::test::RawHttpServer;

constexpr std::uint64_t kCap = 64 * 1024;

// The values are spaced so that the intended limit is reached first: 300 ms to connect, then 1 s
// of low speed, then 5 s overall.
WebLimits smallLimits() {
    WebLimits limits;
    limits.connect = 300ms;
    limits.lowSpeedBytes = 1000;
    limits.lowSpeedWindow = 1s;
    limits.overall = 5s;
    limits.maxBodyBytes = kCap;
    return limits;
}

// Sends `piece` every `gap` until the peer leaves.
void trickle(RawConnection& connection, std::string_view piece, std::chrono::milliseconds gap) {
    while (connection.send(piece) && connection.pause(gap)) {
    }
}

// Hostile servers, each with the failure it has to end in.
class WebLimitsTest : public WebFixture {
protected:
    // The limits are set before any request is made, and the routes before the server starts.
    void SetUp() override {
        WebSettings::instance().setLimits(WebKind::General, smallLimits());
        // An endless chunked body: no length is ever announced.
        server.routes().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t, httplib::DataSink& sink) {
                                                 // Four of these 16 KiB pieces fill the 64 KiB cap
                                                 // exactly, so the fifth goes beyond it.
                                                 static const std::string piece(16 * 1024, 'x');
                                                 return sink.write(piece.data(), piece.size());
                                             });
        });
        // A redirect status without a Location header, so there is no address to follow.
        server.routes().Get("/found-nowhere", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_content("moved, but not saying where", "text/plain");
        });
        server.routes().Get("/not-modified", [](const httplib::Request&, httplib::Response& res) {
            res.status = 304;
        });
        server.routes().Get("/no-content", [](const httplib::Request&, httplib::Response& res) {
            res.status = 204;
        });
        server.start();
    }
    // The base class opens the gate first. The settings are one shared instance, so without the
    // reset later tests would run with these small limits.
    void TearDown() override {
        WebFixture::TearDown();
        WebSettings::instance().restoreDefaults();
    }

    // Sends a buffered GET and pumps until it ends; counts its completions.
    WebRequestPtr run(const std::string& url, int& completions) {
        auto request = WebRequest::get(url);
        // The counter belongs to the caller and is captured by reference, so it has to live until
        // the pumping below is over.
        request->onCompleted([&completions](PendingOperation&) { ++completions; });
        sendBuffered(request);
        pumpUntilDone(request);
        // A second completion would come in a later frame.
        for (int i = 0; i < 20; ++i)
            client.pump();
        return request;
    }
};

TEST_F(WebLimitsTest, EveryStallingOrOversizedAnswerEndsOnceNamingItsLimit) {
    // Accepts and reads the request but sends nothing, so the connect limit is already met and the
    // low speed has to end it.
    RawHttpServer silent([](RawConnection& c) {
        c.readRequest();
        c.holdOpen();
    });
    // One byte per 200 ms is about 5 bytes/s, far below 1000. The 100 announced bytes would need
    // about 20 s, so the 1 s window closes long before the end and before the 5 s overall limit.
    RawHttpServer oneByteAtATime([](RawConnection& c) {
        c.readRequest();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        trickle(c, "x", 200ms);
    });
    // The announced length is 10 * 1024^3 bytes, so the header alone breaks the cap, and no body
    // byte may be counted.
    RawHttpServer hugeAnnounced([](RawConnection& c) {
        c.readRequest();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n");
        trickle(c, std::string(100, 'x'), 50ms);
    });
    ::test::UnansweredPort deadHost;
    // The last field is an upper bound for the bytes handed over before the failure, not an exact
    // count.
    struct Case {
        const char* name;
        std::string url;
        std::string error;
        std::uint64_t mostBytes;
    };
    const Case cases[] = {
        {"handshake never answered", deadHost.url("/file"),
         "web request stopped by the connect time-out (300 ms)", 0},
        {"accepted, never answered", silent.url("/file"),
         "web request stopped by the low-speed limit (1000 bytes/s over 1 s)", 0},
        {"a byte now and then", oneByteAtATime.url("/file"),
         "web request stopped by the low-speed limit (1000 bytes/s over 1 s)", 100},
        // Refused before reading any of it.
        {"10 GB announced", hugeAnnounced.url("/file"),
         "web request stopped by the size cap (65536 bytes): the server announced 10737418240 "
         "bytes",
         0},
        {"endless chunked body", server.url("/endless"),
         "web request stopped by the size cap (65536 bytes): the body is longer", kCap},
    };
    for (const Case& c : cases) {
        int completions = 0;
        auto request = run(c.url, completions);
        EXPECT_EQ(completions, 1) << c.name;
        EXPECT_EQ(request->result(), WebResult::ConnectionError) << c.name;
        EXPECT_TRUE(request->error().starts_with(c.error)) << c.name << ": " << request->error();
        EXPECT_LE(request->downloadedBytes(), c.mostBytes) << c.name;
        // The byte counter and the buffer must agree even after a failure, so a refused piece may
        // not show up in just one of them.
        EXPECT_EQ(bodyOf(request).size(), request->downloadedBytes()) << c.name;
    }
}

// 100 bytes every 20 ms is at most 5000 bytes/s, well above the 10 bytes/s set here, and the 60000
// bytes stay under the 65536 cap. The whole body would take about 12 s, which leaves the 400 ms
// overall limit as the one to act.
TEST_F(WebLimitsTest, TheOverallLimitEndsATransferThatIsSlowButNotTooSlow) {
    WebLimits limits = smallLimits();
    limits.overall = 400ms;
    limits.lowSpeedBytes = 10;
    WebSettings::instance().setLimits(WebKind::Picture, limits);
    RawHttpServer steady([](RawConnection& c) {
        c.readRequest();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 60000\r\n\r\n");
        trickle(c, std::string(100, 'x'), 20ms);
    });
    auto request = WebRequest::get(steady.url("/picture.png"));
    request->setKind(WebKind::Picture);
    sendBuffered(request);
    pumpUntilDone(request);
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_TRUE(
        request->error().starts_with("picture request stopped by the overall time limit (400 ms)"))
        << request->error();
    EXPECT_GT(request->downloadedBytes(), 0u);
}

// The request stops at 1000 bytes although its kind allows 65536. The last check makes sure that
// the request's own limits did not leak into the shared settings.
TEST_F(WebLimitsTest, LimitsOfTheRequestItselfWinOverItsKind) {
    WebLimits own = smallLimits();
    own.maxBodyBytes = 1000;
    auto request = WebRequest::get(server.url("/endless"));
    request->setLimits(own);
    sendBuffered(request);
    pumpUntilDone(request);
    EXPECT_TRUE(request->error().starts_with("web request stopped by the size cap (1000 bytes)"))
        << request->error();
    EXPECT_LE(request->downloadedBytes(), 1000u);
    EXPECT_EQ(WebSettings::instance().limits(WebKind::General).maxBodyBytes, kCap);
}

// A 302 without a target and a 304 both end as protocol errors, with the status line in the
// message. A 204 succeeds with an empty error, so a missing body alone is no failure.
TEST_F(WebLimitsTest, OnlyA2xxAnswerIsAResult) {
    struct Case {
        const char* path;
        WebResult result;
        std::string error;
    };
    const Case cases[] = {
        {"/found-nowhere", WebResult::ProtocolError, "HTTP/1.1 302 Found (not followed)"},
        {"/not-modified", WebResult::ProtocolError, "HTTP/1.1 304 Not Modified (not followed)"},
        {"/no-content", WebResult::Success, ""},
    };
    for (const Case& c : cases) {
        int completions = 0;
        auto request = run(server.url(c.path), completions);
        EXPECT_EQ(completions, 1) << c.path;
        EXPECT_EQ(request->result(), c.result) << c.path << ": " << request->error();
        EXPECT_EQ(request->error(), c.error) << c.path;
    }
}

// Reads nothing until a frame takes it: an unpumped transfer has to wait.
TEST_F(WebLimitsTest, BytesWaitingForTheMainThreadStayBounded) {
    // A cap of 1 GiB keeps the size limit from ending the transfer while its backlog is watched.
    // The three pauses of 300 ms make 900 ms, well inside the 5 s overall limit.
    WebLimits limits = smallLimits();
    limits.maxBodyBytes = 1ull << 30;
    WebSettings::instance().setLimits(WebKind::General, limits);
    auto request = sendBuffered(WebRequest::get(server.url("/endless")));
    ASSERT_TRUE(pumpUntil([&] { return request->downloadedBytes() > 0; }));
    for (int round = 0; round < 3; ++round) {
        // The difference over a single pump shows how much had piled up during the pause; 256 KiB
        // are allowed on top of the pending limit.
        const std::uint64_t before = request->downloadedBytes();
        // Loopback would deliver hundreds of megabytes meanwhile.
        std::this_thread::sleep_for(300ms);
        client.pump();
        EXPECT_LE(request->downloadedBytes() - before, Transfer::kMaxPendingBytes + 256 * 1024)
            << round;
        EXPECT_FALSE(request->done()) << request->error();
    }
    // Taking the bytes lets the transfer go on.
    const std::uint64_t resumedFrom = request->downloadedBytes();
    // Growth of more than 8 MiB shows that the transfer resumes after waiting, rather than just
    // handing over what was already held.
    ASSERT_TRUE(pumpUntil([&] { return request->downloadedBytes() > resumedFrom + (8 << 20); }));
    // The body never ends by itself, so the request is aborted and then pumped until it reports
    // done.
    request->abort();
    pumpUntilDone(request);
}

}  // namespace
}  // namespace engine::test
