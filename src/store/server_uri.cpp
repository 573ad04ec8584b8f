#include "store/server_uri.h"

#include <algorithm>

namespace velora {

namespace {

constexpr std::string_view MASK = "***";

// [begin, end) of each password as written in the URI.
struct UriSecretSpans {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
};

// Finds the passwords the way libpq reads a URI: the user part runs from the end of the scheme to
// the first '@' met before any '/' or '?', and its password follows the first ':'; query
// parameters are separated by '&' and the one named "password" is a password too.
UriSecretSpans find_secret_spans(std::string_view uri) {
    UriSecretSpans out;
    const std::size_t scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos) {
        return out;
    }
    const std::size_t authority = scheme_end + 3;
    const std::size_t authority_end = std::min(uri.find_first_of("/?", authority), uri.size());
    const std::size_t at = uri.find('@', authority);
    if (at != std::string_view::npos && at < authority_end) {
        const std::size_t colon = uri.find(':', authority);
        if (colon != std::string_view::npos && colon < at) {
            out.spans.emplace_back(colon + 1, at);
        }
    }
    const std::size_t query = uri.find('?', authority);
    if (query != std::string_view::npos) {
        std::size_t start = query + 1;
        while (start <= uri.size()) {
            const std::size_t end = std::min(uri.find('&', start), uri.size());
            const std::string_view param = uri.substr(start, end - start);
            if (param.starts_with("password=")) {
                out.spans.emplace_back(start + 9, end);
            }
            start = end + 1;
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::string redact_server_uri(std::string_view uri) {
    const UriSecretSpans found = find_secret_spans(uri);
    std::string out(uri);
    // Right to left, so the earlier offsets stay valid.
    auto spans = found.spans;
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [begin, end] : spans) {
        out.replace(begin, end - begin, MASK);
    }
    return out;
}

std::vector<std::string> server_uri_secrets(std::string_view uri) {
    std::vector<std::string> secrets;
    for (const auto& [begin, end] : find_secret_spans(uri).spans) {
        const std::string_view written = uri.substr(begin, end - begin);
        secrets.emplace_back(written);
        secrets.push_back(percent_decode(written));
    }
    return secrets;
}

std::vector<std::string> pass_file_secrets(const std::string& pass_file_text) {
    std::vector<std::string> secrets;
    std::size_t start = 0;
    while (start < pass_file_text.size()) {
        std::size_t end = pass_file_text.find('\n', start);
        if (end == std::string::npos) {
            end = pass_file_text.size();
        }
        std::string_view line(pass_file_text.data() + start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() != '#') {
            // Four unescaped ':' separate the fields; everything after the fourth is the password.
            int fields = 0;
            std::string password;
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (fields == 4) {
                    if (line[i] == '\\' && i + 1 < line.size()) {
                        ++i;
                    }
                    password += line[i];
                } else if (line[i] == '\\') {
                    ++i;
                } else if (line[i] == ':') {
                    ++fields;
                }
            }
            if (fields == 4 && !password.empty()) {
                secrets.push_back(std::move(password));
            }
        }
        start = end + 1;
    }
    return secrets;
}

std::string scrub_secrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        if (secret.size() < 4) {
            continue;
        }
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + MASK.size())) {
            text.replace(at, secret.size(), MASK);
        }
    }
    return text;
}

} // namespace velora
