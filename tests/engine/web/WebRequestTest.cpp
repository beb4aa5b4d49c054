/*
 * Covers the life of a request from setup through sending and pumping to its result, over plain
 * HTTP on loopback and for local files. The fixture serves a fixed 1000-byte file and a stream
 * that the gate lets out chunk by chunk, so tests can stop a transfer at an exact byte. Most tests
 * send with a memory handler, pump until the request is done and then compare result, status and
 * body. The last part tests the raw server helper itself, with plain sockets and a count of the
 * process's memory mappings.
 */
#include "WebFixture.h"
#include "support/RawHttpServer.h"

#include <fstream>
#include <thread>

namespace engine::test {
namespace {

constexpr size_t kChunk = 4096;
constexpr int kChunks = 3;

class WebRequestTest : public WebFixture {
protected:
    // The content is filled before the server starts and not changed later, so handlers on server
    // threads read it without a lock.
    void SetUp() override {
        content = patternText(1000);
        stream = patternText(kChunk * kChunks);
        server.routes().Get("/file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(content, "application/octet-stream");
        });
        // Sends one chunk per release of the gate, the first one at once.
        server.routes().Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
            // The full length of 12288 bytes is announced up front, which gives the client a total
            // to compute progress from.
            res.set_content_provider(stream.size(), "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Offset 0 waits for 0 releases and passes at once,
                                         // offset 4096 waits for one and offset 8192 for two.
                                         gate.waitFor(static_cast<int>(offset / kChunk));
                                         return sink.write(stream.data() + offset, kChunk);
                                     });
        });
        server.start();
    }

    std::string content;
    std::string stream;
};

// The server cannot run ahead of the gate, so the counts are exact: 4096 bytes and a progress of
// 1/3 in the first step, 8192 and 2/3 in the second. Each release comes after the checks; an
// earlier one could let the next chunk in while they run.
TEST_F(WebRequestTest, GetExposesTheBytesReceivedSoFarOnEveryFrame) {
    auto request = sendBuffered(WebRequest::get(server.url("/stream")));
    for (int step = 1; step < kChunks; ++step) {
        const size_t expected = kChunk * step;
        ASSERT_TRUE(pumpUntil([&] { return request->downloadedBytes() >= expected; }));
        EXPECT_EQ(request->downloadedBytes(), expected);
        EXPECT_FALSE(request->done());
        EXPECT_EQ(bodyOf(request), stream.substr(0, expected));
        EXPECT_FLOAT_EQ(request->progress(), static_cast<float>(step) / kChunks);
        EXPECT_EQ(request->responseCode(), 200);
        gate.release();
    }
    pumpUntilDone(request);
    EXPECT_EQ(request->result(), WebResult::Success);
    EXPECT_EQ(bodyOf(request), stream);
    EXPECT_TRUE(request->downloadHandler()->done());
}

// The server answers HEAD through the GET route, so the length is that of the real file while no
// body follows. The lower-case name also shows that header lookup ignores case.
TEST_F(WebRequestTest, HeadReportsContentLengthWithoutBody) {
    auto request = sendBuffered(WebRequest::head(server.url("/file")));
    pumpUntilDone(request);
    EXPECT_EQ(request->result(), WebResult::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->responseHeader("content-length"), "1000");
    EXPECT_EQ(request->downloadedBytes(), 0u);
    EXPECT_TRUE(bodyOf(request).empty());
}

// The handler sets the whole file and the server library cuts out the range. Both ends of a range
// are inclusive: 0-99 is 100 bytes, and 400-1000 is cut at the last byte, 999, which leaves 600.
TEST_F(WebRequestTest, RangedGetReturnsOnlyTheMissingPart) {
    struct Case {
        const char* range;
        size_t offset;
        size_t length;
    };
    const Case cases[] = {
        {"bytes=400-1000", 400, 600},  // upper bound past the end, as a resuming client asks
        {"bytes=0-99", 0, 100},
        {"bytes=999-", 999, 1},
    };
    for (const auto& c : cases) {
        auto request = WebRequest::get(server.url("/file"));
        request->setRequestHeader("Range", c.range);
        sendBuffered(request);
        pumpUntilDone(request);
        EXPECT_EQ(request->result(), WebResult::Success) << c.range << " " << request->error();
        EXPECT_EQ(request->responseCode(), 206) << c.range;
        EXPECT_EQ(bodyOf(request), content.substr(c.offset, c.length)) << c.range;
    }
}

TEST_F(WebRequestTest, ResumingAppendsTheRestToAPartialFile) {
    const std::string path = testing::TempDir() + "/resume.bin";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything is appended.
    std::ofstream(path, std::ios::binary) << content.substr(0, 400);

    auto request = WebRequest::get(server.url("/file"));
    request->setRequestHeader("Range", "bytes=400-1000");
    sendBuffered(request);
    pumpUntilDone(request);
    // Append mode keeps the 400 bytes already there; the 600 received ones complete the file.
    std::ofstream(path, std::ios::binary | std::ios::app) << bodyOf(request);

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, content);
}

// An answer with an error status is a protocol error and keeps its code. Without any answer the
// result is a connection error and the code is 0. The two predicates must never both hold.
TEST_F(WebRequestTest, HttpErrorsAreToldApartFromNetworkErrors) {
    server.routes().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("server trouble", "text/plain");
    });
    struct Case {
        std::string url;
        WebResult result;
        long code;
        std::string errorPart;
    };
    // The text "onnect" matches the message whether it is written with a capital or a small c.
    const Case cases[] = {
        {server.url("/missing"), WebResult::ProtocolError, 404, "404"},
        {server.url("/broken"), WebResult::ProtocolError, 500, "500"},
        {"http://127.0.0.1:" + std::to_string(::test::closedPort()) + "/file",
         WebResult::ConnectionError, 0, "onnect"},
    };
    for (const auto& c : cases) {
        auto request = sendBuffered(WebRequest::get(c.url));
        pumpUntilDone(request);
        EXPECT_EQ(request->result(), c.result) << c.url;
        EXPECT_EQ(request->isHttpError(), c.result == WebResult::ProtocolError) << c.url;
        EXPECT_EQ(request->isNetworkError(), c.result == WebResult::ConnectionError) << c.url;
        EXPECT_EQ(request->responseCode(), c.code) << c.url;
        EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << request->error();
    }
}

// A 403 fails the request but does not discard what the server sent, so callers can still show or
// log the page.
TEST_F(WebRequestTest, ErrorPageBodyStaysReadable) {
    server.routes().Get("/denied", [](const httplib::Request&, httplib::Response& res) {
        res.status = 403;
        res.set_content("no entry", "text/plain");
    });
    auto request = sendBuffered(WebRequest::get(server.url("/denied")));
    pumpUntilDone(request);
    EXPECT_TRUE(request->isHttpError());
    EXPECT_EQ(bodyOf(request), "no entry");
}

// Nothing releases the gate during the test, so the 150 ms time-out has to end the request.
// TearDown then opens the gate, without which the handler would block and the server's thread
// could not be joined.
TEST_F(WebRequestTest, StalledServerEndsInTimeout) {
    server.routes().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
        gate.waitFor(1);
        res.set_content("late", "text/plain");
    });
    auto request = WebRequest::get(server.url("/stall"));
    request->setTimeout(std::chrono::milliseconds(150));
    sendBuffered(request);
    pumpUntilDone(request);
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
}

TEST_F(WebRequestTest, AbortStopsARunningTransfer) {
    auto request = sendBuffered(WebRequest::get(server.url("/stream")));
    // The first chunk needs no release and the second is held at the gate, so the transfer is
    // surely still running when it is aborted and the count stays at 4096.
    ASSERT_TRUE(pumpUntil([&] { return request->downloadedBytes() == kChunk; }));
    request->abort();
    pumpUntilDone(request);
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_EQ(request->downloadedBytes(), kChunk);
    EXPECT_EQ(client.activeCount(), 0u);
}

// Destroying the client drops the transfer without completing it: the request keeps the state
// InProgress and does not turn into an error. Code that waits for done must therefore not outlive
// the client that pumps it.
TEST_F(WebRequestTest, ClientDestroyedMidTransferLeavesTheRequestUnfinished) {
    // Declared outside the inner scope so that it survives the client and can be inspected
    // afterwards.
    WebRequestPtr request;
    {
        WebClient shortLived;
        request = shortLived.send(WebRequest::get(server.url("/stream")));
        // pumpUntil would pump the fixture's client, not this one, so the loop is written out with
        // its own bound of 20000 frames.
        for (int frame = 0; frame < 20000 && request->downloadedBytes() < kChunk; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            shortLived.pump();
        }
        ASSERT_EQ(request->downloadedBytes(), kChunk);
    }
    EXPECT_FALSE(request->done());
    EXPECT_EQ(request->result(), WebResult::InProgress);
}

// No client is involved and nothing is pumped: abort itself moves an unsent request to its final
// state.
TEST_F(WebRequestTest, AbortBeforeSendingCompletesAtOnce) {
    auto request = WebRequest::get(server.url("/file"));
    request->abort();
    EXPECT_TRUE(request->done());
    EXPECT_TRUE(request->isNetworkError());
}

// Setting a name again in another case overwrites the first value, so one header is stored and the
// server sees only "second".
TEST_F(WebRequestTest, RequestHeadersReachTheServer) {
    server.routes().Get("/echo-header", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("X-Token"), "text/plain");
    });
    auto request = WebRequest::get(server.url("/echo-header"));
    request->setRequestHeader("X-Token", "first");
    request->setRequestHeader("x-token", "second");  // replaces, whatever the case
    sendBuffered(request);
    pumpUntilDone(request);
    EXPECT_EQ(bodyOf(request), "second");
    EXPECT_EQ(request->requestHeaders().size(), 1u);
}

// Covers a line break in the value, with and without a carriage return, a line break or colon in
// the name, and an empty name. Refusal comes before storing, so the header list stays empty.
TEST_F(WebRequestTest, HeadersThatWouldSmuggleLinesAreRefused) {
    const std::pair<std::string, std::string> bad[] = {
        {"X-Token", "a\r\nEvil: 1"}, {"X-Token", "a\nb"}, {"X\r\nEvil", "1"},
        {"X-Evil: 1", "2"},          {"", "value"},
    };
    auto request = WebRequest::get(server.url("/file"));
    for (const auto& [name, value] : bad) {
        EXPECT_THROW(request->setRequestHeader(name, value), std::invalid_argument) << name;
    }
    EXPECT_TRUE(request->requestHeaders().empty());
}

// One redirect leads to another web path and is followed to its content, the other to a local file
// and must fail with an empty body. Both requests are in flight together, so pumping for the first
// also moves the second.
TEST_F(WebRequestTest, RedirectsAreFollowedOnlyToTheWeb) {
    server.routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/file");
    });
    server.routes().Get("/to-disk", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd");
    });
    auto moved = sendBuffered(WebRequest::get(server.url("/moved")));
    auto toDisk = sendBuffered(WebRequest::get(server.url("/to-disk")));
    pumpUntilDone(moved);
    pumpUntilDone(toDisk);
    EXPECT_EQ(moved->result(), WebResult::Success);
    EXPECT_EQ(bodyOf(moved), content);
    EXPECT_TRUE(toDisk->isNetworkError());
    EXPECT_TRUE(bodyOf(toDisk).empty());
}

// A file address given directly by the caller is allowed, unlike one reached through a redirect.
TEST_F(WebRequestTest, LocalFileAddressesAreRead) {
    const std::string path = testing::TempDir() + "/local.bin";
    std::ofstream(path, std::ios::binary) << content;
    auto request = sendBuffered(WebRequest::get("file://" + path));
    pumpUntilDone(request);
    EXPECT_EQ(request->result(), WebResult::Success) << request->error();
    EXPECT_EQ(bodyOf(request), content);
}

// The callback runs inside pump, on the thread that pumps, and sends a new request from there. The
// client therefore has to accept an addition while it is still working through its finished
// transfers.
TEST_F(WebRequestTest, CompletesOnTheMainThreadAndMaySendFromItsCallback) {
    auto first = sendBuffered(WebRequest::get(server.url("/file")));
    // Kept outside the callback, so the second request can be awaited after the first has
    // completed.
    WebRequestPtr second;
    std::thread::id completedOn;
    first->onCompleted([&](PendingOperation&) {
        completedOn = std::this_thread::get_id();
        second = sendBuffered(WebRequest::get(server.url("/file")));
    });
    pumpUntilDone(first);
    EXPECT_EQ(completedOn, std::this_thread::get_id());
    ASSERT_NE(second, nullptr);
    pumpUntilDone(second);
    EXPECT_EQ(bodyOf(second), content);
}

// Waits for the client to run empty instead of for each request in turn, so all eight must have
// left its active list before the bodies are compared.
TEST_F(WebRequestTest, ManyRequestsRunSideBySide) {
    std::vector<WebRequestPtr> requests;
    for (int i = 0; i < 8; ++i)
        requests.push_back(sendBuffered(WebRequest::get(server.url("/file"))));
    ASSERT_TRUE(pumpUntil([&] { return client.activeCount() == 0; }));
    for (auto& request : requests)
        EXPECT_EQ(bodyOf(request), content);
}

// The request is not pumped before these calls, so it is refused for having been sent, not for
// being done. The header and time-out values would be valid on a fresh request.
TEST_F(WebRequestTest, SendingTwiceOrChangingASentRequestIsRefused) {
    auto request = sendBuffered(WebRequest::get(server.url("/file")));
    EXPECT_THROW(client.send(request), std::logic_error);
    EXPECT_THROW(request->setDownloadHandler(nullptr), std::logic_error);
    EXPECT_THROW(request->setRequestHeader("Range", "bytes=0-"), std::logic_error);
    EXPECT_THROW(request->setTimeout(std::chrono::seconds(1)), std::logic_error);
    pumpUntilDone(request);
}

}  // namespace
}  // namespace engine::test

namespace {

// One request to the raw server, read until it closes the connection.
void askOnce(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A failed assertion returns from this helper alone; the loop that called it continues.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    // MSG_NOSIGNAL turns a send to a closed peer into an error return, where the default signal
    // would kill the whole test process.
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    char chunk[256];
    // The content is thrown away; recv returns 0 once the server closes and a negative value on
    // error, and either ends the loop.
    while (::recv(fd, chunk, sizeof chunk, 0) > 0) {
    }
    ::close(fd);
}

// Linux lists one memory mapping per line in this file, so the number of lines rises when thread
// stacks stay mapped.
size_t mappingCount() {
    std::ifstream maps("/proc/self/maps");
    size_t lines = 0;
    for (std::string line; std::getline(maps, line);)
        ++lines;
    return lines;
}

}  // namespace

// The fuzzers keep one raw server for a whole run: a connection's thread must
// be joined once it ends, or every connection keeps a stack mapped.
TEST(RawHttpServerTest, EndedConnectionsGiveTheirThreadsBack) {
    test::RawHttpServer server([](test::RawConnection& connection) {
        connection.readRequest();
        connection.send("HTTP/1.1 204 No Content\r\n\r\n");
    });
    // These first 20 connections let one-time allocations happen before the baseline is counted.
    for (int i = 0; i < 20; ++i)
        askOnce(server.port());
    const size_t before = mappingCount();
    constexpr int kConnections = 200;
    for (int i = 0; i < kConnections; ++i)
        askOnce(server.port());
    // The 20 warm-up connections count as well, so 220 are expected.
    EXPECT_EQ(server.accepted(), kConnections + 20);
    // Stacks kept for all 200 connections would add at least 200 mappings; fewer than 50 new ones
    // leaves room for noise and for threads not yet joined.
    EXPECT_LT(mappingCount() - before, size_t(kConnections / 4));
}
