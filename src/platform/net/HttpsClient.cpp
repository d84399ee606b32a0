/*
 * Sends a POST over libcurl and gathers the reply. The client keeps one curl handle for its
 * lifetime, and each call sets that handle up afresh, runs the transfer while blocking, and
 * returns. During the transfer libcurl passes the reply piece by piece to two callbacks, which
 * write straight into the body and header lines of the response being built. Failures come back as
 * an error code and text in the response.
 */
#include "platform/net/HttpsClient.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/os/Text.h"

namespace qz::net {

namespace {

// libcurl's global setup has to be complete before a handle is made; `call_once` also makes other
// threads wait until it is.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Called once for each piece that arrives, so it appends. A returned count other than the one
// received would make libcurl abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    auto* lines = static_cast<std::vector<std::string>*>(target);
    // A new status line (after an interim 1xx reply) starts the header lines anew.
    if (line.rfind("HTTP/", 0) == 0)
        lines->clear();
    else if (!line.empty())
        lines->push_back(line);
    return size * count;
}

// A line without a colon gives an empty name, which then matches no header.
std::string HeaderName(const std::string& line) {
    const auto colon = line.find(':');
    return colon == std::string::npos ? std::string() : line.substr(0, colon);
}

std::string HeaderValue(const std::string& line) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) return {};
    std::size_t from = colon + 1;
    while (from < line.size() && line[from] == ' ') ++from;
    return line.substr(from);
}

}  // namespace

bool IsSafeHeaderText(const std::string& text) {
    // The bytes are taken as unsigned so that those of UTF-8 text, 0x80 and up, do not count as
    // negative and fail the test.
    for (unsigned char ch : text)
        if ((ch < 0x20 && ch != '\t') || ch == 0x7f) return false;
    return true;
}

// A handle serves one transfer at a time, so a client must not be used from two threads at once.
HttpsClient::HttpsClient() {
    GlobalInit();
    handle_ = curl_easy_init();
}

HttpsClient::~HttpsClient() {
    if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

HttpsResponse HttpsClient::Post(const HttpsRequest& request) {
    HttpsResponse out;
    CURL* curl = static_cast<CURL*>(handle_);
    // A handle that could not be made in the constructor is reported here, on each call.
    if (!curl) {
        out.errorCode = CURLE_FAILED_INIT;
        out.errorText = curl_easy_strerror(CURLE_FAILED_INIT);
        return out;
    }
    // Clears the options of the previous request, such as its authority file, but keeps the open
    // connection for reuse.
    curl_easy_reset(curl);

    curl_slist* headers = nullptr;
    std::string acceptEncoding;
    bool hasAcceptEncoding = false;
    for (const std::string& line : request.headerLines) {
        if (!IsSafeHeaderText(line)) {
            // The lines gathered so far are freed by hand, because this return comes before the
            // regular clean-up.
            curl_slist_free_all(headers);
            out.errorCode = CURLE_BAD_FUNCTION_ARGUMENT;
            out.errorText = "header line with a control character refused";
            return out;
        }
        if (qz::os::EqualNoCase(HeaderName(line), "Accept-Encoding")) {
            // Given to the transport so that it also decompresses the reply.
            acceptEncoding = HeaderValue(line);
            hasAcceptEncoding = true;
            // Left out of the list, as libcurl writes this header itself from the option set
            // below.
            continue;
        }
        headers = curl_slist_append(headers, line.c_str());
    }
    // No "100-continue" round trip before the body.
    headers = curl_slist_append(headers, "Expect:");

    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps just a pointer to the body, which therefore has to live until the transfer is
    // over. With the size given separately, zero bytes in it do no harm.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (hasAcceptEncoding) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, acceptEncoding.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate matches the host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    // An empty proxy also overrides proxy settings from the environment, so the connection goes
    // directly to the server.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    // Keeps libcurl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out.headerLines);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(curl);
    // The list must last through the transfer; afterwards the handle is made to forget it, as it
    // outlives this call.
    curl_slist_free_all(headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    if (rc != CURLE_OK) {
        out.errorCode = static_cast<int>(rc);
        // The buffer holds the more exact message but may stay empty, in which case the general
        // text for the code is used.
        out.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        // Part of a body may have arrived before the failure; it is dropped so that it cannot pass
        // for a reply.
        out.body.clear();
        return out;
    }
    // An HTTP error such as 500 is still a reply here: `errorCode` stays 0 and the caller has to
    // look at `status`.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    return out;
}

}  // namespace qz::net
