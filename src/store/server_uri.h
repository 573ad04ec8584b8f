#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velora {

// A libpq connection URI as it may be shown to people: the password of its user part
// (postgresql://user:secret@host) and of a `password=` query parameter replaced by "***".
std::string redact_server_uri(std::string_view uri);

// The passwords a URI carries, as written and percent-decoded, for scrub_secrets.
std::vector<std::string> server_uri_secrets(std::string_view uri);

// The passwords of a libpq pass file (last field of each hostname:port:database:username:password
// line, backslash escapes undone); an unreadable file gives none.
std::vector<std::string> pass_file_secrets(const std::string& pass_file_text);

// `text` with every occurrence of each secret replaced by "***". Secrets shorter than four bytes
// are left alone: they cannot be told from ordinary words, and the URI itself is redacted apart.
std::string scrub_secrets(std::string text, const std::vector<std::string>& secrets);

} // namespace velora
