/*
 * Lets a client under test speak real TLS to a handler running in the same process. The
 * constructor makes the key and certificate, binds a port and starts the thread, so the address
 * and CaFile are ready once it returns. Run takes connections one at a time and passes each to
 * Serve, which cuts requests out of a growing buffer, records them under the mutex, calls the
 * handler and writes its reply. The socket polls and the reply delay watch the stop flag, which
 * the destructor sets before it joins the thread.
 */
#pragma once
// A tiny HTTPS server on the loopback address for tests: a self-signed
// certificate made at start in a temporary folder, one thread that accepts
// connections and answers each request (keep-alive) with what the test's
// handler returns. Header-only so that the lookup's tests use it too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

namespace qz::test {

// Header lines stay as received, without their line ends, so a test can check spelling and order.
struct TestHttpRequest {
    std::string requestLine;               // "POST /path HTTP/1.1"
    std::vector<std::string> headerLines;  // in the order received
    std::string body;
    // The value of a header (first one, name regardless of letter case), "" when missing.
    std::string Header(const std::string& name) const {
        for (const auto& l : headerLines) {
            const auto colon = l.find(':');
            // The name must fill everything before the colon: "Sid: abc" has its colon at 3 and so
            // matches only three-letter names.
            if (colon == std::string::npos || colon != name.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < colon; ++i)
                if (std::tolower(static_cast<unsigned char>(l[i])) != std::tolower(static_cast<unsigned char>(name[i])))
                    same = false;
            if (!same) continue;
            std::size_t from = colon + 1;
            while (from < l.size() && l[from] == ' ') ++from;
            return l.substr(from);
        }
        return {};
    }
};

// The defaults give an empty 200 reply. Serve works out Content-Length from the body, so handlers
// don't set it.
struct TestHttpReply {
    int status = 200;
    std::string reason = "OK";
    std::string contentType = "application/soap+xml; charset=utf-8";
    std::string body;
    int delayMs = 0;  // wait this long before answering (time-out tests)
};

// The handler runs on the server's thread, and whatever it captures by reference must outlive the
// server.
class HttpsTestServer {
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest&)>;

    explicit HttpsTestServer(Handler handler) : handler_(std::move(handler)) {
        ::signal(SIGPIPE, SIG_IGN);  // a client that gave up must not end the test program
        MakeCertificate();
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_file(ctx_, CertFile().c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, KeyFile().c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("test server: TLS context");
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname reads back below.
        addr.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 4) != 0)
            throw std::runtime_error("test server: bind");
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because Run uses the context and the listening socket at once.
        thread_ = std::thread([this] { Run(); });
    }

    // The join comes before the close and the free, since the thread may still be using both. An
    // idle thread sees the flag within about 50 ms.
    ~HttpsTestServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
        SSL_CTX_free(ctx_);
    }

    int Port() const { return port_; }
    // The certificate is self-signed, so it serves as its own authority for a client that is given
    // this file.
    std::string CaFile() const { return CertFile(); }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy, as the thread may add to the list at the same time. A request is recorded
    // before its reply is sent, so a client holding the reply finds it here.
    std::vector<TestHttpRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // Counts accepted sockets, including those whose TLS handshake then fails.
    int Connections() const { return connections_; }

private:
    std::string CertFile() const { return (folder_.Path() / "cert.pem").string(); }
    std::string KeyFile() const { return (folder_.Path() / "key.pem").string(); }

    void MakeCertificate() {
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                KeyFile() + "' -out '" + CertFile() + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(CertFile()))
            throw std::runtime_error("test server: openssl could not make a certificate");
    }

    bool WaitReadable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            // The short time-out brings the loop back to the stop flag; a wait without limit would
            // hang the destructor's join.
            const int r = ::poll(&p, 1, 50);
            if (r > 0) return true;
            if (r < 0) return false;
        }
        return false;
    }

    void Run() {
        while (!stop_) {
            if (!WaitReadable(listen_)) break;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections_;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            // A client that rejects the certificate fails here, so no request of its is recorded
            // and the loop goes on to the next connection.
            if (SSL_accept(ssl) == 1) Serve(ssl, fd);
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(fd);
        }
    }

    // Reads more bytes into `buf`; false when the peer closed or the server stops.
    bool ReadMore(SSL* ssl, int fd, std::string& buf) {
        // Bytes already decrypted inside the SSL object don't make the socket readable, so polling
        // first could wait for data that has already arrived.
        if (SSL_pending(ssl) == 0 && !WaitReadable(fd)) return false;
        char chunk[4096];
        const int n = SSL_read(ssl, chunk, sizeof chunk);
        if (n <= 0) return false;
        buf.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // The buffer outlives each request, so bytes read past one body become the start of the next
    // request.
    void Serve(SSL* ssl, int fd) {
        std::string buf;
        for (;;) {
            std::size_t end;
            while ((end = buf.find("\r\n\r\n")) == std::string::npos)
                if (!ReadMore(ssl, fd, buf)) return;
            TestHttpRequest req;
            std::size_t pos = 0;
            bool first = true;
            // The last line's break is the first half of the blank line, so the search always
            // finds one. With "Sid: a" at 17 to 22, end is 23; pos then becomes 25 and the loop
            // stops.
            while (pos < end) {
                std::size_t eol = buf.find("\r\n", pos);
                std::string line = buf.substr(pos, eol - pos);
                if (first) req.requestLine = line; else req.headerLines.push_back(line);
                first = false;
                pos = eol + 2;
            }
            const std::string cl = req.Header("Content-Length");
            const std::size_t length = cl.empty() ? 0 : std::stoul(cl);
            buf.erase(0, end + 4);
            while (buf.size() < length)
                if (!ReadMore(ssl, fd, buf)) return;
            req.body = buf.substr(0, length);
            buf.erase(0, length);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(req);
            }
            // Called with the mutex released, so a handler may itself call Requests().
            const TestHttpReply reply = handler_(req);
            // Sleeps in 20 ms steps so that a long delay doesn't hold up the destructor.
            for (int waited = 0; waited < reply.delayMs && !stop_; waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (stop_) return;
            // The connection stays open after the reply, so the client needs the length in bytes
            // to know where the body ends.
            const std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason +
                                    "\r\nContent-Type: " + reply.contentType +
                                    "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
            if (SSL_write(ssl, out.data(), static_cast<int>(out.size())) <= 0) return;
        }
    }

    Handler handler_;
    TempFolder folder_;
    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<TestHttpRequest> requests_;
};

}  // namespace qz::test
