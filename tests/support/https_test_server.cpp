/*
 * Runs a TLS server inside the test process and makes the certificates it presents. A CA and a
 * server certificate signed by it are built in memory with OpenSSL and written as PEM files, which
 * the server loads. One catch-all GET handler looks up the reply for the request path, so replies
 * can be added or replaced while the server runs. The mutex guards the reply map, the hit counts
 * and the stop flag, and the condition variable lets the destructor wake handlers in a delay or a
 * stall.
 */
#include "support/https_test_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace velora::test {

namespace fs = std::filesystem;

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

KeyPtr new_key() {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The context names issuer and subject because some values are computed from them: "hash" digests
// the subject's public key, and "keyid" takes the issuer's subject key identifier.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The caller must still set the issuer, add the extensions and then sign, in that order, because
// the signature covers everything before it.
CertPtr new_certificate(EVP_PKEY* key, const std::string& common_name, long serial) {
    CertPtr cert(X509_new());
    check(cert != nullptr, "X509_new");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                               -1, -1, 0);
    return cert;
}

// Writes the certificate if `cert` is given, otherwise the key, unencrypted. The file is closed
// before the result is checked, so a failed write leaks no handle.
void write_pem(const fs::path& file, X509* cert, EVP_PKEY* key) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    check(out != nullptr, "open PEM file");
    const bool ok = cert != nullptr ? PEM_write_X509(out, cert) == 1
                                    : PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(out);
    check(ok, "write PEM");
}

} // namespace

TestCertificates TestCertificates::generate(const fs::path& dir, const std::string& ca_name) {
    fs::create_directories(dir);
    // Shared by all calls in the process, so two generated sets never repeat a serial number: the
    // first call takes 1000 and 1001.
    static std::atomic<long> serial{1000};

    KeyPtr ca_key = new_key();
    CertPtr ca = new_certificate(ca_key.get(), ca_name, serial++);
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be in place before the server certificate's "keyid" below, which is read from it.
    add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "sign CA");

    KeyPtr server_key = new_key();
    CertPtr server = new_certificate(server_key.get(), "127.0.0.1", serial++);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    add_extension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
    check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "sign server");

    TestCertificates files{dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"};
    write_pem(files.ca_cert, ca.get(), nullptr);
    write_pem(files.server_cert, server.get(), nullptr);
    write_pem(files.server_key, nullptr, server_key.get());
    return files;
}

HttpsTestServer::HttpsTestServer() : own_dir_(std::make_unique<TempDir>()) {
    certificates_ = TestCertificates::generate(own_dir_->path() / "certs");
    start();
}

HttpsTestServer::HttpsTestServer(const TestCertificates& certificates) : certificates_(certificates) {
    start();
}

// The handler is registered and the port bound before the thread starts, so port_ is final when
// the constructor returns and the handler sees no half-built server.
void HttpsTestServer::start() {
    server_ = std::make_unique<httplib::SSLServer>(certificates_.server_cert.c_str(), certificates_.server_key.c_str());
    if (!server_->is_valid()) {
        throw std::runtime_error("test HTTPS server: invalid certificate or key");
    }
    server_->set_keep_alive_timeout(2);
    server_->set_keep_alive_max_count(1000);
    server_->set_tcp_nodelay(true);
    server_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        std::shared_ptr<const Reply> reply;
        {
            // The lock covers only the lookup. The shared pointer keeps this reply alive if
            // serve() replaces it while it is being sent.
            std::lock_guard lock(mutex_);
            // Counted before the lookup, so paths that answer 404 have hits too.
            ++hits_[request.path];
            const auto it = replies_.find(request.path);
            if (it != replies_.end()) {
                reply = it->second;
            }
        }
        if (!reply) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        if (reply->delay.count() > 0 && !wait_or_stop(reply->delay)) {
            return;
        }
        response.status = reply->status;
        if (!reply->location.empty()) {
            response.set_header("Location", reply->location);
        }
        if (reply->stall_after) {
            // The full body size is announced but only `limit` bytes are sent: with a 1000-byte
            // body and stall_after 300, the client waits for 700 bytes that do not come.
            const std::size_t limit = std::min(*reply->stall_after, reply->body.size());
            response.set_content_provider(
                reply->body.size(), reply->content_type,
                [this, reply, limit](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset >= limit) {
                        // The destructor cuts this hour short; returning false then gives up the
                        // transfer.
                        wait_or_stop(std::chrono::hours(1));
                        return false;
                    }
                    const std::size_t n = std::min(length, limit - offset);
                    return sink.write(reply->body.data() + offset, n);
                });
        } else if (!reply->body_file.empty()) {
            const auto size = static_cast<std::size_t>(fs::file_size(reply->body_file));
            // The provider runs once per chunk, so the shared pointer keeps the file open between
            // calls. A 100000-byte file goes out as at most 65536 bytes, then the rest.
            auto in = std::make_shared<std::ifstream>(reply->body_file, std::ios::binary);
            response.set_content_provider(size, reply->content_type,
                                          [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              std::string buffer(std::min<std::size_t>(length, 65536), '\0');
                                              in->seekg(static_cast<std::streamoff>(offset));
                                              in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                                              const auto n = static_cast<std::size_t>(in->gcount());
                                              return n > 0 && sink.write(buffer.data(), n);
                                          });
        } else {
            response.set_content(reply->body, reply->content_type);
        }
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("test HTTPS server: cannot bind 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

HttpsTestServer::~HttpsTestServer() {
    {
        // Setting the flag under the lock means a handler about to wait cannot miss it. Handlers
        // must be woken before the join, since the listening thread ends only after they do.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// True after the full duration, false once the server is stopping. The mutex is released during
// the wait, so other requests and serve() go on.
bool HttpsTestServer::wait_or_stop(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !stop_cv_.wait_for(lock, duration, [this] { return stopping_; });
}

void HttpsTestServer::serve(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    // Puts a new object in the map instead of changing the old one, which running handlers may
    // still be reading without the lock.
    replies_[path] = std::make_shared<const Reply>(std::move(reply));
}

void HttpsTestServer::serve(const std::string& path, int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    serve(path, std::move(reply));
}

std::string HttpsTestServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

int HttpsTestServer::hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

} // namespace velora::test
