/*
 * Checks that an HTTPS transfer succeeds when the server's certificate comes from a known issuer
 * and names the host in the URL, and fails with no body when either is missing. Each case makes
 * its own certificate in memory, starts a TLS server on loopback with it and fetches one page.
 * Passing the certificate itself as CA file is what makes its issuer known.
 */
#include "WebFixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace engine::test {
namespace {

// A self-signed certificate for one subject alternative name, made in memory.
struct Certificate {
    explicit Certificate(const char* altName) {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // The version field counts from zero, so 2 means X.509 v3, the version that allows the
        // extensions added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Starting a minute in the past keeps a certificate made this second from counting as not
        // yet valid.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("loopback"), -1, -1, 0);
        // Issuer and subject are the same name, which together with signing by its own key makes
        // the certificate self-signed.
        X509_set_issuer_name(cert, name);
        addExtension(NID_subject_alt_name, altName);
        addExtension(NID_basic_constraints, "critical,CA:TRUE");
        // Signing comes last because the signature covers the fields and extensions set above.
        X509_sign(cert, key, EVP_sha256());
    }
    ~Certificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    void addExtension(int nid, const char* value) {
        X509V3_CTX context;
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // X509_add_ext stores a copy, so the local extension still has to be freed.
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }

    std::string writePem(const std::string& path) const {
        FILE* file = std::fopen(path.c_str(), "w");
        PEM_write_X509(file, cert);
        std::fclose(file);
        return path;
    }

    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

TEST(TlsTest, PeersAreVerifiedByCertificateAndHostName) {
    struct Case {
        const char* name;
        const char* altName;
        bool trusted;
        WebResult result;
    };
    const Case cases[] = {
        {"trusted for this host", "IP:127.0.0.1", true, WebResult::Success},
        {"unknown issuer", "IP:127.0.0.1", false, WebResult::ConnectionError},
        {"trusted for another host", "DNS:elsewhere.test", true, WebResult::ConnectionError},
    };
    for (const auto& c : cases) {
        // Declared before the server, so it is destroyed after it and the borrowed certificate and
        // key outlive their use.
        Certificate certificate(c.altName);
        LoopbackServer server(certificate.cert, certificate.key);
        server.routes().Get("/secret", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("inside", "text/plain");
        });
        server.start();
        WebClient client;

        auto request = WebRequest::get(server.url("/secret"));
        request->setDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
        if (c.trusted) request->setCaFile(certificate.writePem(testing::TempDir() + "/ca.pem"));
        client.send(request);
        // At least 1 ms per frame, so a hanging transfer fails the test after 20 s or a little
        // more.
        for (int frame = 0; frame < 20000 && !request->done(); ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            client.pump();
        }
        ASSERT_TRUE(request->done()) << c.name;
        EXPECT_EQ(request->result(), c.result) << c.name << ": " << request->error();
        const std::string body = request->downloadHandlerAs<DownloadHandlerBuffer>()->text();
        EXPECT_EQ(body, c.result == WebResult::Success ? "inside" : "") << c.name;
    }
}

}  // namespace
}  // namespace engine::test
