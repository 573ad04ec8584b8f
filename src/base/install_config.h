#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

struct NetworkConfig {
    std::filesystem::path ca_bundle; // empty: the system's trusted authorities only
    int manifest_timeout_s = 15;
    int download_timeout_s = 30;
};

// The speech engines a configuration can name.
enum class SpeechEngine { espeak, http };

// "espeak" or "http", as the configuration writes it.
std::string_view speech_engine_name(SpeechEngine engine);

struct SpeechConfig {
    SpeechEngine engine = SpeechEngine::espeak; // espeak-ng offline, or a speech server
    std::string name;                           // short name shown in the settings tab; empty = the engine's own
    std::string http_url;                       // for http: template with {text}, {lang}, {slow}
    int timeout_s = 15;
};

// The shared results server of a computer room. An empty `server` keeps every result on this PC.
struct ResultsConfig {
    std::string server;                  // libpq connection URI, postgresql://…
    std::filesystem::path password_file; // libpq pass file; empty: libpq's own defaults
    std::string poste;                   // this PC's name on the server; the host name unless configured
};

// The installation's configuration (choose_config_file() says which file).
struct InstallConfig {
    std::string default_password;      // in clear; with no hash either, the first login chooses one
    std::string teacher_password_hash; // Argon2id string (velora-cli hash-password); wins over it
    std::filesystem::path data_root;   // empty: the data go where choose_data_root() finds room
    std::string data_server_url;
    std::string manifest_url; // data_server_url + "manifest.json"
    std::string conf_url;
    std::string developer;
    std::string support_email;
    NetworkConfig network;
    SpeechConfig speech;
    ResultsConfig results;
};

// A configuration that is missing or invalid; what() is a French sentence for the user.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadedConfig {
    InstallConfig config;
    std::vector<std::string> warnings; // one line per unknown key
};

// Reads and checks a configuration file. Throws ConfigError.
LoadedConfig load_install_config(const std::filesystem::path& file);

// The same from TOML text; `origin` names the file in messages and anchors the relative paths
// (ca_bundle, password_file).
LoadedConfig parse_install_config(std::string_view toml_text, const std::filesystem::path& origin);

// The configuration file an executable uses when none is named: velora.toml beside it.
std::filesystem::path default_config_path(const std::filesystem::path& executable_dir);

// The places the configuration may come from, in order of precedence; empty: a step that does
// not apply.
struct ConfigCandidates {
    std::filesystem::path command_line;   // --config: taken as given
    std::filesystem::path environment;    // VELORA_CONFIG
    std::filesystem::path beside_program; // velora.toml beside the executable: a portable copy
    std::filesystem::path system_file;    // /etc/velora-zivov/velora.toml, the package's conffile
};

// --config, else the first candidate that `exists`; the system file when none does (reading it
// then fails with the usual message naming it).
std::filesystem::path choose_config_file(const ConfigCandidates& candidates,
                                         const std::function<bool(const std::filesystem::path&)>& exists);

// The candidates of this process: `command_line_file` (--config, may be empty), VELORA_CONFIG,
// velora.toml beside the executable, /etc/velora-zivov/velora.toml.
ConfigCandidates config_candidates(const std::filesystem::path& command_line_file);

// The configuration file of this process, by choose_config_file().
std::filesystem::path find_config_file(const std::filesystem::path& command_line_file);

} // namespace velora
