/*
 * Drives HttpsClient against a live loopback server. Soap builds the request most tests start
 * from, trusting the server's own certificate. The tests hold the client to one split: errorCode
 * is nonzero when the exchange itself fails, while an HTTP status that did arrive, even 503, comes
 * with errorCode zero. Where a request must be refused before it is sent, the server's list of
 * requests has to stay empty.
 */
#include <gtest/gtest.h>

#include "platform/net/HttpsClient.h"
#include "platform/net/HttpsTestServer.h"

using qz::net::HttpsClient;
using qz::net::HttpsRequest;
using qz::test::HttpsTestServer;
using qz::test::TestHttpReply;
using qz::test::TestHttpRequest;

namespace {

// The body is moved into the request first, so Content-Length must be taken from r.body and not
// from the parameter.
HttpsRequest Soap(const HttpsTestServer& server, std::string body) {
    HttpsRequest r;
    r.url = server.Url("/svc");
    r.caFile = server.CaFile();
    r.body = std::move(body);
    r.headerLines = {"Accept-Encoding: gzip,deflate", "Content-Type: application/soap+xml;charset=UTF-8;action=\"A\"",
                     "User-Agent: Test 1.0", "Content-Length: " + std::to_string(r.body.size()), "Sid: abc"};
    return r;
}

}  // namespace

TEST(NetHttps, PostsBodyAndHeadersAndKeepsTheConnection) {
    HttpsTestServer server([](const TestHttpRequest& req) {
        TestHttpReply r;
        // The Polish letters take two bytes each in UTF-8, so a length counted in characters would
        // cut the reply short.
        r.body = "echo:" + req.body + " zażółć";
        return r;
    });
    HttpsClient client;
    for (int i = 0; i < 2; ++i) {
        auto resp = client.Post(Soap(server, "<x>" + std::to_string(i) + "</x>"));
        ASSERT_EQ(resp.errorCode, 0) << resp.errorText;
        EXPECT_EQ(resp.status, 200);
        EXPECT_EQ(resp.body, "echo:<x>" + std::to_string(i) + "</x> zażółć");
    }
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].requestLine, "POST /svc HTTP/1.1");
    EXPECT_EQ(reqs[0].Header("Content-Type"), "application/soap+xml;charset=UTF-8;action=\"A\"");
    EXPECT_EQ(reqs[0].Header("User-Agent"), "Test 1.0");
    EXPECT_EQ(reqs[0].Header("Sid"), "abc");
    EXPECT_EQ(reqs[0].Header("Accept-Encoding"), "gzip,deflate");
    // The server never sends an interim 100 Continue, so a client that asked for one would wait
    // for nothing.
    EXPECT_EQ(reqs[0].Header("Expect"), "");
    EXPECT_EQ(server.Connections(), 1);  // keep-alive
}

TEST(NetHttps, HttpErrorStatusIsHandedBackWithItsBody) {
    HttpsTestServer server([](const TestHttpRequest&) {
        TestHttpReply r;
        r.status = 503;
        r.reason = "Service Unavailable";
        r.body = "busy";
        return r;
    });
    HttpsClient client;
    auto resp = client.Post(Soap(server, "<x/>"));
    EXPECT_EQ(resp.errorCode, 0);
    EXPECT_EQ(resp.status, 503);
    EXPECT_EQ(resp.body, "busy");
}

// The reply is held for 3000 ms and the client allows 400, so finishing within 2 seconds shows
// that the client gave up by itself.
TEST(NetHttps, TimeOutIsAnError) {
    HttpsTestServer server([](const TestHttpRequest&) {
        TestHttpReply r;
        r.delayMs = 3000;
        return r;
    });
    HttpsClient client;
    auto req = Soap(server, "<x/>");
    req.timeoutMs = 400;
    const auto started = std::chrono::steady_clock::now();
    auto resp = client.Post(req);
    EXPECT_NE(resp.errorCode, 0);
    EXPECT_EQ(resp.status, 0);
    EXPECT_TRUE(resp.body.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(NetHttps, UntrustedCertificateIsRefused) {
    HttpsTestServer server([](const TestHttpRequest&) { return TestHttpReply{}; });
    HttpsClient client;
    auto req = Soap(server, "<x/>");
    req.caFile = "/nonexistent/ca.pem";
    auto bad = client.Post(req);
    EXPECT_NE(bad.errorCode, 0);
    req.caFile.clear();  // the system's authorities do not know the test certificate
    auto untrusted = client.Post(req);
    EXPECT_NE(untrusted.errorCode, 0);
    // Both attempts must end before any request is sent, since Serve records whatever it reads in
    // full.
    EXPECT_TRUE(server.Requests().empty());
}

TEST(NetHttps, HeaderLineWithLineBreakIsRefusedBeforeSending) {
    HttpsTestServer server([](const TestHttpRequest&) { return TestHttpReply{}; });
    HttpsClient client;
    auto req = Soap(server, "<x/>");
    // Sent as it stands, this one entry would reach the server as two header lines. A tab, checked
    // below, is allowed.
    req.headerLines.push_back("Sid: x\r\nInjected: 1");
    auto resp = client.Post(req);
    EXPECT_NE(resp.errorCode, 0);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(qz::net::IsSafeHeaderText("a\nb"));
    EXPECT_TRUE(qz::net::IsSafeHeaderText("Sid: a\tb"));
}

TEST(NetHttps, NoServerIsAnError) {
    int port;
    {
        HttpsTestServer server([](const TestHttpRequest&) { return TestHttpReply{}; });
        port = server.Port();
    }
    HttpsClient client;
    HttpsRequest req;
    req.url = "https://127.0.0.1:" + std::to_string(port) + "/svc";
    req.timeoutMs = 2000;
    auto resp = client.Post(req);
    EXPECT_NE(resp.errorCode, 0);
}
