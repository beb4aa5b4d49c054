/*
 * Checks that form posts and raw bodies reach the server byte for byte with the right content
 * type. The handlers run on server threads and record what they parsed in members of the fixture,
 * and the test reads them once the request is done. Both sides take the same mutex for that. The
 * upload route answers with a fixed text, while the echo route returns the body it got.
 */
#include "WebFixture.h"

#include <map>
#include <mutex>

namespace engine::test {
namespace {

class WebFormPostTest : public WebFixture {
protected:
    void SetUp() override {
        server.routes().Post("/upload",
                             [this](const httplib::Request& req, httplib::Response& res) {
                                 std::lock_guard lock(mutex);
                                 // Parts are keyed by name, so two parts with one name would leave
                                 // a single entry.
                                 for (const auto& [name, part] : req.files)
                                     received[name] = part;
                                 contentType = req.get_header_value("Content-Type");
                                 res.set_content("http://pictures.test/42/head.png", "text/plain");
                             });
        server.routes().Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            contentType = req.get_header_value("Content-Type");
            res.set_content(req.body, "application/octet-stream");
        });
        server.start();
    }

    std::mutex mutex;
    std::map<std::string, httplib::MultipartFormData> received;
    std::string contentType;
};

TEST_F(WebFormPostTest, MultipartPartsArriveIntact) {
    // Bytes that a careless encoder would break: zeros, line breaks, boundary-like text.
    std::string picture = "\x89PNG\r\n\x1a\n";
    // The explicit length keeps the zeros, which would otherwise end the string at its first byte.
    // It spans the 17 bytes written out and the literal's closing zero.
    picture += std::string("\0\0\r\n--boundary\r\n\xff", 18) + patternText(5000);
    struct Expected {
        std::string name, content, fileName, type;
    };
    const Expected expected[] = {
        {"imageData", picture, "head.png", "image/png"},
        {"uid", "42", "", ""},
        {"note", "a b&c=d\r\n--x", "", ""},
    };
    WebForm form;
    form.addFile("imageData", bytesOf(picture), "head.png", "image/png");
    form.addField("uid", "42");
    form.addField("note", "a b&c=d\r\n--x");

    // The form is moved away here, so the checks below compare with the separate expected table.
    auto request = sendBuffered(WebRequest::post(server.url("/upload"), std::move(form)));
    pumpUntilDone(request);

    EXPECT_EQ(request->result(), WebResult::Success) << request->error();
    EXPECT_EQ(bodyOf(request), "http://pictures.test/42/head.png");
    std::lock_guard lock(mutex);
    // Only the start is compared, because the boundary follows the type in this header.
    EXPECT_TRUE(contentType.starts_with("multipart/form-data")) << contentType;
    // Must run before the loop, since looking up a missing name in the map inserts an empty part
    // and changes the size.
    ASSERT_EQ(received.size(), std::size(expected));
    for (const auto& part : expected) {
        const auto& got = received[part.name];
        EXPECT_EQ(got.content, part.content) << part.name;
        EXPECT_EQ(got.filename, part.fileName) << part.name;
        EXPECT_EQ(got.content_type, part.type) << part.name;
    }
}

TEST_F(WebFormPostTest, RawBodyIsSentWithItsContentType) {
    // The length 12 counts 7 bytes of JSON, the zero and the 4 letters after it, so a body cut at
    // the zero would come back too short.
    const std::string body = std::string("{\"a\":1}\0tail", 12);
    auto request = sendBuffered(WebRequest::post(server.url("/echo"), body, "application/json"));
    pumpUntilDone(request);
    EXPECT_EQ(bodyOf(request), body);
    std::lock_guard lock(mutex);
    EXPECT_EQ(contentType, "application/json");
}

}  // namespace
}  // namespace engine::test
