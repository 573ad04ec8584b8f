#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velora {

// A transfer that failed: no connection, time-out, refused certificate, a status of 400 or above,
// or a failure of the receiver itself. what() is a French sentence carrying the library's words.
class HttpError : public std::runtime_error {
public:
    enum class Kind { status, timeout, tls, connection, too_large, insecure_redirect, other };

    explicit HttpError(const std::string& message, long status = 0)
        : std::runtime_error(message), status_(status), kind_(status != 0 ? Kind::status : Kind::other) {}
    HttpError(const std::string& message, Kind kind) : std::runtime_error(message), status_(0), kind_(kind) {}
    // The response status when the server answered 400 or above, else 0.
    long status() const { return status_; }
    Kind kind() const { return kind_; }

private:
    long status_;
    Kind kind_;
};

struct HttpOptions {
    std::filesystem::path ca_bundle; // extra trusted authorities (PEM); empty: the system's store only
    int timeout_s = 30;              // for setting up the connection and for each wait for data
    std::size_t max_body_bytes = 0;  // get_text only: a longer body fails (Kind::too_large); 0 = no limit
    // Redirects go to https only, unless this is set: for archives, whose SHA-256 protects them.
    bool follow_redirects_to_http = false;
    // How messages and diagnostics name the address; empty: url_for_messages(url). For an address
    // whose path carries private text (a sentence to speak).
    std::string shown_address{};
};

// The largest piece a streamed body is handed over in.
inline constexpr std::size_t HTTP_PIECE_SIZE = 8192;

// One libcurl handle, reused for every request of a run so that the connection to the server
// is kept. Certificates are always verified (partial chains refused); redirects are followed to
// https (and to http only when the options allow it). Not for use by two threads at once.
class HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // The body of a GET. Throws HttpError.
    std::string get_text(const std::string& url, const HttpOptions& options);

    // A GET whose body is read as a stream. `on_start` runs once the response is known to be a
    // success, before the first piece (also for an empty body); `on_piece` then gets each
    // non-empty piece of at most HTTP_PIECE_SIZE bytes, in order. Nothing is called for a status
    // of 400 or above. An exception thrown by a callback ends the transfer and comes out of here;
    // transfer failures throw HttpError.
    void get_streamed(const std::string& url, const HttpOptions& options, const std::function<void()>& on_start,
                      const std::function<void(std::string_view)>& on_piece);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// Percent-encodes everything but the unreserved characters (letters, digits, "-", ".", "_", "~"),
// byte by byte, so a UTF-8 text can stand in a query.
std::string url_encode(std::string_view text);

// True when the URL names http or https (in any letter case).
bool is_http_url(std::string_view url);

// An address as every message shows it: without the user and password of its authority
// (user:pw@) and without its query and fragment, which may carry a key; "…" marks the cut
// (https://tts.example/v1/say?key=abc → https://tts.example/v1/say…).
std::string url_for_messages(std::string_view url);

} // namespace velora
