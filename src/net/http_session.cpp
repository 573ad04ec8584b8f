/*
 * Performs HTTP GET requests through a libcurl that is loaded at run time. A session method
 * describes the request in a Transfer on its own stack and hands it to Handle::perform, which sets
 * the options, runs the transfer and turns the outcome into a return or an exception. Meanwhile
 * libcurl calls on_progress, on_header and on_body, which share that Transfer: they deliver the
 * body and record why they stopped it. perform reads these records before libcurl's own result
 * code, which would merely say that a callback gave up.
 */
#include "net/http_session.h"

#include "base/dynamic_library.h"
#include "base/french_errors.h"
#include "base/paths.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace velora {

namespace {

// libcurl, with the protocols and name services it brings, is loaded by the first request, not
// when the program starts: the functions used here, bound once.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_escape) easy_escape = nullptr;
    decltype(&::curl_free) free = nullptr;
    std::string failure; // why libcurl could not be had; empty when it was
};

// libcurl, bound and globally initialised once (curl_global_init is not thread-safe before
// 7.84), whoever comes first. Throws HttpError when it cannot be loaded.
const Curl& libcurl() {
    // The language runs this initialiser once even when threads race for it. A failure is stored
    // as text instead of thrown here: an exception would leave the static uninitialised, and the
    // next call would try the load again.
    static const Curl bound = [] {
        Curl c;
        // Static so that the library object outlives the lambda, as the pointers taken from it do.
        static DynamicLibrary library(system_library::curl);
        // The chain stops at the first function that cannot be bound, so library.error() is read
        // with no later bind in between.
        const bool ok =
            library.bind(c.global_init, "curl_global_init") && library.bind(c.easy_init, "curl_easy_init") &&
            library.bind(c.easy_cleanup, "curl_easy_cleanup") && library.bind(c.easy_reset, "curl_easy_reset") &&
            library.bind(c.easy_setopt, "curl_easy_setopt") && library.bind(c.easy_getinfo, "curl_easy_getinfo") &&
            library.bind(c.easy_perform, "curl_easy_perform") && library.bind(c.easy_strerror, "curl_easy_strerror") &&
            library.bind(c.easy_escape, "curl_easy_escape") && library.bind(c.free, "curl_free");
        if (ok) {
            c.global_init(CURL_GLOBAL_DEFAULT);
        } else {
            c.failure = library.error();
        }
        return c;
    }();
    if (!bound.failure.empty()) {
        throw HttpError("client HTTP indisponible : bibliothèque libcurl illisible (" + bound.failure + ")");
    }
    return bound;
}

// unique_ptr calls this for a non-null handle, which can only have come from easy_init, so
// libcurl() is already bound and does not throw here.
struct CurlDeleter {
    void operator()(CURL* handle) const { libcurl().easy_cleanup(handle); }
};

// Text allocated by libcurl has to go back through curl_free, since its allocator need not be this
// program's.
struct CurlFree {
    void operator()(char* text) const { libcurl().free(text); }
};

// The state of one request, reached by the callbacks through their user pointer. Either `text` is
// set and the body is collected there, or `on_piece` is set and the body is streamed. The pointers
// are borrowed and must stay valid until perform returns.
struct Transfer {
    const std::function<void()>* on_start = nullptr;
    const std::function<void(std::string_view)>* on_piece = nullptr;
    std::string* text = nullptr;
    std::size_t max_text_bytes = 0;
    CURL* curl = nullptr;
    // Set once the response counts as a success, by the first body data or, for an empty body, at
    // the end of perform; it keeps on_start from running twice.
    bool started = false;
    long refused_status = 0;
    // An exception caught in on_body, kept until perform can rethrow it outside libcurl's C code.
    std::exception_ptr failure;
    // The time-out of each wait for data. libcurl's own low-speed limit averages over several
    // seconds, so a stall right after a burst would be noticed seconds late.
    std::chrono::seconds idle_limit{30};
    std::chrono::steady_clock::time_point last_data = std::chrono::steady_clock::now();
    curl_off_t last_received = 0;
    bool idle_timeout = false;
};

// libcurl calls this regularly even while nothing arrives, which is what lets a stall be noticed.
// Any change of the count renews the clock, a drop included. With a limit of 30 s, a call 31 s
// after the last sign of data returns 1; that aborts the transfer, and idle_timeout tells perform
// why.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (received != t->last_received) {
        t->last_received = received;
        t->last_data = now;
    } else if (now - t->last_data > t->idle_limit) {
        t->idle_timeout = true;
        return 1;
    }
    return 0;
}

// Header bytes are not part of the count on_progress watches, so they renew the clock here.
// Returning anything but the full size would make libcurl fail the transfer.
std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->last_data = std::chrono::steady_clock::now();
    return size * count;
}

long response_status(CURL* curl) {
    long status = 0;
    libcurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Returning less than `total` is how a write callback stops libcurl, so both 0 returns end the
// transfer. The reason is left in refused_status or failure beforehand.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t total = size * count;
    // No exception may unwind through libcurl's C frames, so whatever the receiver or the size
    // check throws is caught here.
    try {
        if (!t->started) {
            // Redirect bodies are never handed over, so the first piece belongs to the final
            // response; a failure status stops here, before the receiver sees anything.
            const long status = response_status(t->curl);
            if (status >= 400) {
                t->refused_status = status;
                return 0;
            }
            t->started = true;
            if (t->on_start != nullptr && *t->on_start) {
                (*t->on_start)();
            }
        }
        // One call may bring more than HTTP_PIECE_SIZE bytes: 20000 are handed over as 8192, 8192
        // and 3616.
        for (std::size_t done = 0; done < total;) {
            const std::size_t n = std::min(HTTP_PIECE_SIZE, total - done);
            if (t->text != nullptr) {
                // Checked before appending, so the text never grows past the limit, while a body
                // of exactly that size passes. With a limit of 10000, a first piece of 8192 fits
                // and a second one (16384) throws.
                if (t->max_text_bytes != 0 && t->text->size() + n > t->max_text_bytes) {
                    throw HttpError("réponse trop volumineuse", HttpError::Kind::too_large);
                }
                t->text->append(data + done, n);
            } else if (t->on_piece != nullptr) {
                (*t->on_piece)(std::string_view(data + done, n));
            }
            done += n;
        }
    } catch (...) {
        t->failure = std::current_exception();
        return 0;
    }
    return total;
}

// The prefix has eight characters; substr shortens itself for a shorter address, which then simply
// compares unequal.
bool is_https_url(std::string_view url) {
    std::string head(url.substr(0, 8));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head == "https://";
}

std::string status_message(long status, const std::string& shown_url) {
    return "le serveur a répondu " + std::to_string(status) + " pour " + shown_url;
}

} // namespace

std::string url_encode(std::string_view text) {
    // curl_easy_escape takes a length of 0 as a request to call strlen, which a string_view, not
    // necessarily null-terminated, cannot support.
    if (text.empty()) {
        return {};
    }
    // libcurl takes the length as an int; a larger size would be mangled by the cast below.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("texte trop long pour une adresse");
    }
    // libcurl 7.82 and later encode without a handle.
    std::unique_ptr<char, CurlFree> encoded(libcurl().easy_escape(nullptr, text.data(), static_cast<int>(text.size())));
    if (!encoded) {
        throw std::bad_alloc();
    }
    return encoded.get();
}

std::string url_for_messages(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        const std::size_t cut = url.find_first_of("?#");
        return cut == std::string_view::npos ? std::string(url) : std::string(url.substr(0, cut)) + "…";
    }
    const std::size_t authority = scheme_end + 3;
    // find_first_of gives npos when nothing follows the authority, hence the min. Ending the
    // search there leaves an "@" in the path or query alone, and rfind takes the last one, so a
    // password that itself contains "@" is dropped whole.
    const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
    const std::size_t at = url.substr(authority, authority_end - authority).rfind('@');
    std::string shown(url.substr(0, authority));
    shown += url.substr(at == std::string_view::npos ? authority : authority + at + 1);
    const std::size_t cut = shown.find_first_of("?#", authority);
    if (cut != std::string::npos) {
        shown.resize(cut);
        shown += "…";
    }
    return shown;
}

// Eight characters cover the longer prefix; for http one character of the host is lowercased along
// with it, which does not affect the test.
bool is_http_url(std::string_view url) {
    std::string head(url.substr(0, 8));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head.starts_with("http://") || head.starts_with("https://");
}

// Keeps libcurl's types out of the header. The error buffer sits beside the handle because libcurl
// writes into it while a transfer runs.
struct HttpSession::Handle {
    std::unique_ptr<CURL, CurlDeleter> curl;
    char error[CURL_ERROR_SIZE] = {};

    // Runs one GET and returns normally only for a success. `transfer` must be fresh for each
    // call, since flags left from an earlier one would be taken for this one's outcome.
    void perform(const std::string& url, const HttpOptions& options, Transfer& transfer) {
        const std::string shown = options.shown_address.empty() ? url_for_messages(url) : options.shown_address;
        if (!is_http_url(url)) {
            throw HttpError("adresse non prise en charge (http ou https attendu) : " + shown);
        }
        CURL* c = curl.get();
        // A reset keeps the connection cache, so the next request to the same server reuses it.
        libcurl().easy_reset(c);
        // libcurl may fail without writing a message; clearing the buffer keeps an earlier
        // request's words from being shown.
        error[0] = '\0';
        transfer.curl = c;
        libcurl().easy_setopt(c, CURLOPT_URL, url.c_str());
        libcurl().easy_setopt(c, CURLOPT_HTTPGET, 1L);
        libcurl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        libcurl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                              options.follow_redirects_to_http ? "http,https" : "https");
        libcurl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        // A sixth redirect makes libcurl give up, and the error comes out as Kind::other through
        // the default case below.
        libcurl().easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
        // Keeps libcurl from using signals for its time-outs, which would disturb a program with
        // several threads.
        libcurl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        libcurl().easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        libcurl().easy_setopt(c, CURLOPT_USERAGENT, "Velora-Zivov/" VELORA_VERSION);
        libcurl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        libcurl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        // Without this OpenSSL trusts any certificate of the bundle as an anchor, a leaf included.
        libcurl().easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NO_PARTIALCHAIN));
        const std::string ca = path_to_utf8(options.ca_bundle);
        if (!ca.empty()) {
            libcurl().easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
        }
        // At least 1: libcurl reads a connect time-out of 0 as its own long default, while an idle
        // limit of 0 would abort at almost the first check without new data.
        const long timeout = std::max(1, options.timeout_s);
        libcurl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
        // No byte for `timeout` seconds ends the transfer; a slow but moving one goes on, however long.
        transfer.idle_limit = std::chrono::seconds(timeout);
        // The clock starts before the connection is made, so connecting and waiting for the first
        // header share one idle limit.
        transfer.last_data = std::chrono::steady_clock::now();
        // The progress callback is off by default; without this line on_progress would not run and
        // the idle limit would have no effect.
        libcurl().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        libcurl().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
        libcurl().easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        libcurl().easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
        libcurl().easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
        // libcurl treats this size as a wish, so on_body still cuts the data itself.
        libcurl().easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(HTTP_PIECE_SIZE));
        // Makes libcurl report a status of 400 or above as an error. It does not catch every such
        // response, which is why on_body and the end of this method test the status too.
        libcurl().easy_setopt(c, CURLOPT_FAILONERROR, 1L);
        libcurl().easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
        libcurl().easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

        const CURLcode code = libcurl().easy_perform(c);
        // Nothing of the options may point at this call's locals once it returns.
        libcurl().easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
        libcurl().easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
        libcurl().easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
        libcurl().easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
        // The receiver's own exception comes first and keeps its type: the caller gets exactly
        // what its callback threw.
        if (transfer.failure) {
            std::rethrow_exception(transfer.failure);
        }
        if (transfer.refused_status != 0) {
            throw HttpError(status_message(transfer.refused_status, shown), transfer.refused_status);
        }
        if (code == CURLE_HTTP_RETURNED_ERROR) {
            const long status = response_status(c);
            throw HttpError(status_message(status, shown), status);
        }
        if (transfer.idle_timeout) {
            throw HttpError("délai dépassé pour " + shown + " (aucune donnée depuis " + std::to_string(timeout) + " s)",
                            HttpError::Kind::timeout);
        }
        if (code == CURLE_UNSUPPORTED_PROTOCOL && !options.follow_redirects_to_http) {
            // The address asked for was checked above, so this is where a redirect led.
            char* target = nullptr;
            // The string belongs to the handle, so it is copied; the null test matters because
            // std::string cannot be built from a null pointer.
            libcurl().easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &target);
            const std::string where = target != nullptr ? std::string(target) : std::string();
            if (is_http_url(where) && !is_https_url(where)) {
                throw HttpError("redirection refusée vers une adresse non sécurisée (http) : " +
                                    url_for_messages(where),
                                HttpError::Kind::insecure_redirect);
            }
        }
        if (code != CURLE_OK) {
            // The buffer's message is about this particular failure, whereas easy_strerror only
            // describes the code in general.
            const std::string curl_detail =
                error[0] != '\0' ? std::string(error) : std::string(libcurl().easy_strerror(code));
            // The teacher reads these on screen: the everyday failures get French words, libcurl's
            // own go to the diagnostic output; the rarer ones keep libcurl's words on screen too.
            const std::optional<std::string> french = french_curl_error(code);
            if (french) {
                print_original_error("libcurl", shown + " : " + curl_detail);
            }
            const std::string detail = french.value_or(curl_detail);
            // The kind lets callers tell failures apart without parsing the French text. A
            // connection that exceeds CONNECTTIMEOUT arrives here as a time-out; a stall found by
            // on_progress was already thrown above.
            switch (code) {
            case CURLE_OPERATION_TIMEDOUT:
                throw HttpError("délai dépassé pour " + shown + " (" + detail + ")", HttpError::Kind::timeout);
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_CONNECT_ERROR:
                throw HttpError("connexion sécurisée refusée pour " + shown + " (" + detail + ")",
                                HttpError::Kind::tls);
            case CURLE_COULDNT_CONNECT:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                throw HttpError("échec de la connexion à " + shown + " (" + detail + ")", HttpError::Kind::connection);
            default:
                throw HttpError("échec de la connexion à " + shown + " (" + detail + ")");
            }
        }
        const long status = response_status(c);
        if (status >= 400) {
            throw HttpError(status_message(status, shown), status);
        }
        // An empty body may never reach on_body, so on_start is called here instead. No libcurl
        // frame is on the stack now, so its exceptions can leave directly.
        if (!transfer.started) {
            transfer.started = true;
            if (transfer.on_start != nullptr && *transfer.on_start) {
                (*transfer.on_start)();
            }
        }
    }
};

// The first session loads libcurl, so constructing one can already throw HttpError.
HttpSession::HttpSession() : handle_(std::make_unique<Handle>()) {
    handle_->curl.reset(libcurl().easy_init());
    if (!handle_->curl) {
        throw HttpError("impossible d'initialiser le client HTTP");
    }
}

// Defined here because unique_ptr needs the complete Handle to destroy it, and the header only
// declares it.
HttpSession::~HttpSession() = default;

// A transfer that fails midway throws, and the text collected so far is discarded with it.
std::string HttpSession::get_text(const std::string& url, const HttpOptions& options) {
    std::string body;
    Transfer transfer;
    transfer.text = &body;
    transfer.max_text_bytes = options.max_body_bytes;
    handle_->perform(url, options, transfer);
    return body;
}

// Pieces are handed over as they arrive, so a failure can follow after some were delivered; the
// receiver must be ready to drop a partial result. max_body_bytes is not applied here.
void HttpSession::get_streamed(const std::string& url, const HttpOptions& options,
                               const std::function<void()>& on_start,
                               const std::function<void(std::string_view)>& on_piece) {
    Transfer transfer;
    transfer.on_start = &on_start;
    transfer.on_piece = &on_piece;
    handle_->perform(url, options, transfer);
}

} // namespace velora
