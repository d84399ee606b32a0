#pragma once
// A small HTTPS client for SOAP 1.2 requests: one POST at a time, waiting for the
// reply, with header lines chosen by the caller. Built on libcurl with OpenSSL;
// the server's certificate is always verified (against the system's authorities,
// or against the authority file the caller names).
#include <string>
#include <vector>

namespace qz::net {

struct HttpsRequest {
    std::string url;                       // "https://host[:port]/path"
    // Header lines "Name: value", sent in this order in place of the client's own
    // lines of the same names. "Accept-Encoding" is honoured: a compressed reply
    // is handed back decompressed. A line holding a line break is refused.
    std::vector<std::string> headerLines;
    std::string body;                      // bytes sent as they are
    long timeoutMs = 30000;                // the whole exchange
    long connectTimeoutMs = 15000;
    std::string caFile;                    // PEM file of trusted authorities ("" = the system's)
};

struct HttpsResponse {
    int errorCode = 0;       // 0 when a reply came; else the transport's error number
    std::string errorText;   // the transport's description of the error
    long status = 0;         // HTTP status of the reply (0 without one)
    std::string body;        // the reply's body, decompressed
    std::vector<std::string> headerLines;  // the reply's header lines (without the status line)
};

// Keeps one connection open between requests to the same server (keep-alive).
class HttpsClient {
public:
    HttpsClient();
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // Sends the POST and waits for the whole reply or the time-out.
    HttpsResponse Post(const HttpsRequest& request);

private:
    void* handle_ = nullptr;  // the transport's handle
};

// True when the text may go into a header line as it is: no line break, no
// other control character than a tab.
bool IsSafeHeaderText(const std::string& text);

}  // namespace qz::net
