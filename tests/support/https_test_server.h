#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace httplib {
class SSLServer;
}

namespace velora::test {

// A certificate authority made for one test run and a server certificate for 127.0.0.1 and
// localhost that it signed (EC P-256, valid ten years), as PEM files in `dir`.
struct TestCertificates {
    std::filesystem::path ca_cert;     // give this to the client as its CA bundle
    std::filesystem::path server_cert; // the leaf alone
    std::filesystem::path server_key;

    static TestCertificates generate(const std::filesystem::path& dir, const std::string& ca_name = "Velora Test CA");
};

// What the server answers for one path.
struct Reply {
    int status = 200;
    std::string body;
    std::filesystem::path body_file; // when set, the body is streamed from this file instead
    std::string content_type = "application/octet-stream";
    std::string location;                   // a Location header, for redirects
    std::chrono::milliseconds delay{0};     // wait before answering at all
    std::optional<std::size_t> stall_after; // send this many body bytes, then nothing until the server stops
};

// An HTTPS server on 127.0.0.1 inside the test process (cpp-httplib), on a port the system picks.
// Paths it was not given answer 404. Stops, even in the middle of a stalled reply, when destroyed.
class HttpsTestServer {
public:
    // With certificates of its own, made in a temporary folder.
    HttpsTestServer();
    explicit HttpsTestServer(const TestCertificates& certificates);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    void serve(const std::string& path, Reply reply);
    void serve(const std::string& path, int status, std::string body);

    int port() const { return port_; }
    // "https://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;
    // How many requests reached `path`.
    int hits(const std::string& path) const;
    const TestCertificates& certificates() const { return certificates_; }

private:
    void start();
    bool wait_or_stop(std::chrono::milliseconds duration);

    std::unique_ptr<TempDir> own_dir_;
    TestCertificates certificates_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::map<std::string, std::shared_ptr<const Reply>> replies_;
    std::map<std::string, int> hits_;
};

} // namespace velora::test
