/*
 * Picks the configuration file and turns its TOML text into a checked LoadedConfig.
 * find_config_file() gathers the candidates and lets choose_config_file() decide;
 * load_install_config() reads a file whole and hands its text to parse_install_config(). There a
 * Reader fetches typed values, and helpers fill and check the network and speech sections. A bad
 * value throws ConfigError at once, while an unknown key only adds a warning. Relative paths in
 * the text are joined to the configuration file's folder.
 */
#include "base/install_config.h"

#include "base/constants.h"
#include "base/host_name.h"
#include "base/paths.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <toml++/toml.h>

namespace velora {

namespace fs = std::filesystem;

namespace {

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string path;
};

bool split_url(const std::string& url, UrlParts& out) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) {
        return false;
    }
    out.scheme = url.substr(0, scheme_end);
    const auto rest = url.substr(scheme_end + 3);
    const auto slash = rest.find('/');
    out.host = rest.substr(0, slash);
    out.path = slash == std::string::npos ? "" : rest.substr(slash);
    return !out.host.empty() && out.path.find_first_of("?#") == std::string::npos;
}

// Typed access to the parsed tables, with the configuration's name put in each error message. It
// keeps a reference to the root table, which must outlive it.
class Reader {
public:
    Reader(const toml::table& table, std::string origin) : table_(table), origin_(std::move(origin)) {}

    std::string required_string(const char* key) {
        const auto* node = table_.get(key);
        if (node == nullptr) {
            throw ConfigError("Configuration " + origin_ + " : la clé « " + key + " » est absente.");
        }
        return as_string(*node, key);
    }

    std::string optional_string(const toml::table& table, const std::string& key, std::string fallback) {
        const auto* node = table.get(key);
        return node == nullptr ? fallback : as_string(*node, key);
    }

    // Only a value present in the file is held to the range; the fallback is returned as given.
    int optional_seconds(const toml::table& table, const std::string& key, int fallback) {
        const auto* node = table.get(key);
        if (node == nullptr) {
            return fallback;
        }
        const auto value = node->value<int64_t>();
        // value<int64_t>() also converts a float such as 15.0, so is_integer() is what refuses it.
        // 0 and 3601 fail on the range, which also keeps the cast to int exact.
        if (!node->is_integer() || !value || *value <= 0 || *value > 3600) {
            throw ConfigError("Configuration " + origin_ + " : « " + key +
                              " » doit être un nombre entier de secondes entre 1 et 3600.");
        }
        return static_cast<int>(*value);
    }

    // Null means the key is absent, which callers take as "keep the defaults"; a key of another
    // type throws.
    const toml::table* optional_table(const char* key) {
        const auto* node = table_.get(key);
        if (node == nullptr) {
            return nullptr;
        }
        if (!node->is_table()) {
            throw ConfigError("Configuration " + origin_ + " : « " + key + " » doit être une table.");
        }
        return node->as_table();
    }

    const std::string& origin() const { return origin_; }

private:
    std::string as_string(const toml::node& node, const std::string& key) {
        if (!node.is_string()) {
            throw ConfigError("Configuration " + origin_ + " : « " + key + " » doit être un texte.");
        }
        return *node.value<std::string>();
    }

    const toml::table& table_;
    std::string origin_;
};

// Looks at one level only: an unknown table is reported once, under its own name. The prefix lets
// a nested key be shown in full, as in "network.ca_bundle".
void warn_unknown_keys(const toml::table& table, const std::set<std::string>& known, const std::string& prefix,
                       const std::string& origin, std::vector<std::string>& warnings) {
    for (const auto& [key, node] : table) {
        const std::string name(key.str());
        if (!known.contains(name)) {
            warnings.push_back("[⚠️] Configuration " + origin + " : clé inconnue « " + prefix + name +
                               " » ignorée.");
        }
    }
}

// Checks the password hash as well as the two addresses, and derives manifest_url. An empty hash
// passes, since its key is optional.
void check_urls(InstallConfig& c, const std::string& origin_text) {
    if (!c.teacher_password_hash.empty() && !c.teacher_password_hash.starts_with("$argon2id$")) {
        throw ConfigError("Configuration " + origin_text +
                          " : « teacher_password_hash » doit être une empreinte écrite par velora-cli hash-password.");
    }
    UrlParts url;
    if (!split_url(c.data_server_url, url) || url.scheme != "https" || !url.path.ends_with("/updates/")) {
        throw ConfigError("Configuration " + origin_text +
                          " : « data_server_url » doit être une adresse https:// se terminant par /updates/.");
    }
    c.manifest_url = c.data_server_url + "manifest.json";
    if (!split_url(c.conf_url, url) || url.scheme != "https" || url.path != "/pc.html") {
        throw ConfigError("Configuration " + origin_text +
                          " : « conf_url » doit être une adresse https:// de chemin /pc.html.");
    }
}

// The [network] table; a relative ca_bundle is taken from the configuration file's folder.
void read_network(Reader& r, const toml::table& network, const fs::path& origin, LoadedConfig& loaded) {
    NetworkConfig& n = loaded.config.network;
    const std::string ca = r.optional_string(network, "ca_bundle", "");
    if (!ca.empty()) {
        fs::path ca_path = path_from_utf8(ca);
        // With the configuration at /etc/velora-zivov/velora.toml, "ca.pem" becomes
        // /etc/velora-zivov/ca.pem; an absolute path is kept as written.
        n.ca_bundle = ca_path.is_relative() ? origin.parent_path() / ca_path : ca_path;
    }
    n.manifest_timeout_s = r.optional_seconds(network, "manifest_timeout_s", 15);
    n.download_timeout_s = r.optional_seconds(network, "download_timeout_s", 30);
    warn_unknown_keys(network, {"ca_bundle", "manifest_timeout_s", "download_timeout_s"}, "network.",
                      path_to_utf8(origin), loaded.warnings);
}

// The [speech] table, when there is one; the engine is espeak unless it names http.
void read_speech(Reader& r, const toml::table* speech, const std::string& origin_text, LoadedConfig& loaded) {
    SpeechConfig& c = loaded.config.speech;
    // Starting from the default's name lets an absent table, an absent key and an explicit
    // "espeak" follow the same path below.
    std::string engine(speech_engine_name(SpeechEngine::espeak));
    if (speech != nullptr) {
        engine = r.optional_string(*speech, "engine", engine);
        c.name = r.optional_string(*speech, "name", "");
        c.http_url = r.optional_string(*speech, "http_url", "");
        c.timeout_s = r.optional_seconds(*speech, "timeout_s", 15);
        warn_unknown_keys(*speech, {"engine", "name", "http_url", "timeout_s"}, "speech.", origin_text,
                          loaded.warnings);
    }
    if (engine == speech_engine_name(SpeechEngine::http)) {
        c.engine = SpeechEngine::http;
    } else if (engine != speech_engine_name(SpeechEngine::espeak)) {
        throw ConfigError("Configuration " + origin_text + " : « speech.engine » doit valoir \"espeak\" ou \"http\".");
    }
    // The template is checked for the http engine only; with espeak, http_url may hold any text.
    if (c.engine == SpeechEngine::http) {
        // The template carries its own query string, so only its scheme and {text} are checked.
        const std::string& t = c.http_url;
        const bool has_scheme = t.starts_with("https://") || t.starts_with("http://");
        if (!has_scheme || t.find("{text}") == std::string::npos) {
            throw ConfigError("Configuration " + origin_text +
                              " : « speech.http_url » doit être une adresse http(s):// contenant {text}.");
        }
    }
}

} // namespace

// read_speech() compares the configured text with these same strings, so renaming one here changes
// what a configuration file must say.
std::string_view speech_engine_name(SpeechEngine engine) {
    return engine == SpeechEngine::http ? "http" : "espeak";
}

// Syntax comes first, then the top-level keys, the addresses and the tables; the first problem met
// throws, so one error is reported at a time.
LoadedConfig parse_install_config(std::string_view toml_text, const fs::path& origin) {
    const std::string origin_text = path_to_utf8(origin);
    toml::table root;
    try {
        root = toml::parse(toml_text, origin_text);
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << "Configuration " << origin_text << " illisible (ligne " << e.source().begin.line
            << ") : " << e.description();
        throw ConfigError(msg.str());
    }

    LoadedConfig loaded;
    InstallConfig& c = loaded.config;
    Reader r(root, origin_text);

    c.teacher_password_hash = r.optional_string(root, "teacher_password_hash", "");
    // Neither: the first teacher to log in chooses the password.
    c.default_password = r.optional_string(root, "default_password", "");
    // These four have no default: a missing one throws and names its key.
    c.data_server_url = r.required_string("data_server_url");
    c.conf_url = r.required_string("conf_url");
    c.developer = r.required_string("developer");
    c.support_email = r.required_string("support_email");
    // Relative to the configuration's folder, as the other paths of the file are.
    if (const std::string data_root = r.optional_string(root, "data_root", ""); !data_root.empty()) {
        const fs::path data_path = path_from_utf8(data_root);
        c.data_root = data_path.is_relative() ? origin.parent_path() / data_path : data_path;
    }

    check_urls(c, origin_text);
    if (const auto* network = r.optional_table("network")) {
        read_network(r, *network, origin, loaded);
    }
    read_speech(r, r.optional_table("speech"), origin_text, loaded);

    if (const auto* results = r.optional_table("results")) {
        c.results.server = r.optional_string(*results, "server", "");
        const std::string pass_file = r.optional_string(*results, "password_file", "");
        if (!pass_file.empty()) {
            fs::path pass_path = path_from_utf8(pass_file);
            c.results.password_file = pass_path.is_relative() ? origin.parent_path() / pass_path : pass_path;
        }
        c.results.poste = r.optional_string(*results, "poste", "");
        warn_unknown_keys(*results, {"server", "password_file", "poste"}, "results.", origin_text, loaded.warnings);
    }
    // Also runs when there is no [results] table: the server is then empty and passes.
    if (!c.results.server.empty() && !c.results.server.starts_with("postgresql://") &&
        !c.results.server.starts_with("postgres://")) {
        throw ConfigError("Configuration " + origin_text +
                          " : « results.server » doit être une adresse postgresql://… (ou vide : résultats gardés "
                          "sur ce poste).");
    }
    // Comes after the table is read, so a configured name wins. The host name stands in for an
    // absent table, an absent key or an empty text.
    if (c.results.poste.empty()) {
        c.results.poste = local_host_name();
    }

    // A new top-level key must be added to this set as well, or files that use it get an "ignored"
    // warning even though it is read.
    warn_unknown_keys(root,
                      {"default_password", "teacher_password_hash", "data_root", "data_server_url", "conf_url",
                       "developer", "support_email", "network", "speech", "results"},
                      "", origin_text, loaded.warnings);
    return loaded;
}

LoadedConfig load_install_config(const fs::path& file) {
    // Binary mode hands the parser the file's bytes without newline translation on Windows.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ConfigError("Fichier de configuration introuvable ou illisible : " + path_to_utf8(file));
    }
    std::ostringstream text;
    // An empty file gives an empty text, which is valid TOML, so the error the user sees is the
    // missing data_server_url.
    text << in.rdbuf();
    return parse_install_config(text.str(), file);
}

fs::path default_config_path(const fs::path& executable_dir) {
    return executable_dir / "velora.toml";
}

fs::path choose_config_file(const ConfigCandidates& c, const std::function<bool(const fs::path&)>& exists) {
    // Taken without asking `exists`, so a mistyped --config fails when it is read instead of
    // silently giving way to another file.
    if (!c.command_line.empty()) {
        return c.command_line;
    }
    // The system file is not in this list: it is returned whether or not it exists.
    for (const fs::path* file : {&c.environment, &c.beside_program}) {
        if (!file->empty() && exists(*file)) {
            return *file;
        }
    }
    return c.system_file;
}

ConfigCandidates config_candidates(const fs::path& command_line_file) {
    ConfigCandidates c;
    c.command_line = command_line_file;
    // A variable set to an empty text counts as unset.
    if (const char* env = std::getenv("VELORA_CONFIG"); env != nullptr && *env != '\0') {
        c.environment = path_from_utf8(env);
    }
    c.beside_program = default_config_path(get_app_root());
    c.system_file = machine_config_file();
    return c;
}

fs::path find_config_file(const fs::path& command_line_file) {
    // The error_code form makes a path that cannot be examined count as absent instead of throwing
    // out of the search.
    return choose_config_file(config_candidates(command_line_file), [](const fs::path& file) {
        std::error_code ec;
        return fs::is_regular_file(file, ec);
    });
}

} // namespace velora
