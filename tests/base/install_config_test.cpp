/*
 * Checks how the installation's TOML configuration is chosen, read and validated.
 * load_install_config starts from a file, while parse_install_config takes the text and a path, so
 * most cases need nothing on disk; that path also anchors relative paths in the text. Wrong values
 * raise ConfigError, whereas unknown keys only add warnings to the LoadedConfig.
 * choose_config_file is tested apart, with a made-up set of existing files.
 */
#include "base/host_name.h"
#include "base/install_config.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>

namespace velora {
namespace {

TEST(InstallConfigTest, ShippedFileIsValid) {
    // Reads the file in the source tree, so an edit to the shipped configuration that breaks these
    // rules fails here.
    const LoadedConfig loaded =
        load_install_config(std::filesystem::path(VELORA_SOURCE_DIR) / "config" / "velora.toml");
    const InstallConfig& c = loaded.config;
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(c.default_password.size(), 7u);
    for (char ch : c.default_password) {
        // The cast matters: isalpha is undefined for a negative char, which an accented letter can
        // be where char is signed.
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(ch)));
    }
    EXPECT_TRUE(c.data_server_url.starts_with("https://"));
    EXPECT_TRUE(c.data_server_url.ends_with("/updates/"));
    // The manifest's address is derived by plain joining, which is why the server address has to
    // end with a slash.
    EXPECT_EQ(c.manifest_url, c.data_server_url + "manifest.json");
    EXPECT_TRUE(c.conf_url.ends_with("/pc.html"));
    // The .example domain is reserved, so the shipped file points at no real server.
    EXPECT_NE(c.data_server_url.find(".example/"), std::string::npos);
    EXPECT_EQ(c.speech.engine, SpeechEngine::espeak);
    EXPECT_EQ(c.network.manifest_timeout_s, 15);
    EXPECT_EQ(c.network.download_timeout_s, 30);
    EXPECT_EQ(c.speech.timeout_s, 15);
    EXPECT_EQ(c.results.server, "");
    EXPECT_TRUE(c.results.password_file.empty());
    EXPECT_EQ(c.results.poste, local_host_name());
}

TEST(InstallConfigTest, InvalidConfigurationsAreRefusedWithAFrenchMessage) {
    // A valid configuration. Rows that append to it are wrong only in what they add, so the
    // expected message can come from that part alone. The other rows write out their whole text.
    const std::string base = test::test_config_toml();
    struct Case {
        const char* name;
        std::string toml;
        const char* message_part;
    } cases[] = {
        {"not TOML", "default_password = ", "illisible"},
        {"missing key", "data_server_url = \"https://a.example/updates/\"", "conf_url"},
        {"http server",
         "default_password=\"abc\"\ndata_server_url=\"http://a.example/updates/\"\nconf_url=\"https://a.example/"
         "pc.html\"\ndeveloper=\"d\"\nsupport_email=\"s\"",
         "data_server_url"},
        {"wrong path",
         "default_password=\"abc\"\ndata_server_url=\"https://a.example/files/\"\nconf_url=\"https://a.example/"
         "pc.html\"\ndeveloper=\"d\"\nsupport_email=\"s\"",
         "data_server_url"},
        {"wrong privacy page",
         "default_password=\"abc\"\ndata_server_url=\"https://a.example/updates/\"\nconf_url=\"https://a.example/"
         "privacy.html\"\ndeveloper=\"d\"\nsupport_email=\"s\"",
         "conf_url"},
        {"number as text", base + "[network]\nmanifest_timeout_s = \"15\"\n", "manifest_timeout_s"},
        {"unknown engine", base + "[speech]\nengine = \"festival\"\n", "speech.engine"},
        {"http engine without url", base + "[speech]\nengine = \"http\"\n", "http_url"},
        {"results not a table", base + "results = \"postgresql://srv/velora\"\n", "« results » doit être une table"},
        {"server as number", base + "[results]\nserver = 5432\n", "« server » doit être un texte"},
        {"poste as number", base + "[results]\nposte = 12\n", "« poste » doit être un texte"},
        {"server not a URI", base + "[results]\nserver = \"host=srv dbname=velora\"\n", "results.server"},
        {"server over http", base + "[results]\nserver = \"https://srv/velora\"\n", "postgresql://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parse_install_config(c.toml, "velora.toml");
            // ADD_FAILURE does not leave the test, so the remaining rows still run after one is
            // wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& e) {
            // Only a part of the message is compared, usually the key at fault, so the wording
            // around it may change.
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

// The package's configuration names no password: the first login in the window chooses one.
TEST(InstallConfigTest, NeitherPasswordKeyIsAccepted) {
    std::string toml = test::test_config_toml();
    // Drops the first line, which is expected to hold the password key. The assertion after it
    // stops the test if the helper's layout changes and a password key remains.
    toml.erase(0, toml.find('\n') + 1);
    ASSERT_EQ(toml.find("password"), std::string::npos);
    const LoadedConfig loaded = parse_install_config(toml, "/etc/velora-zivov/velora.toml");
    EXPECT_TRUE(loaded.config.default_password.empty());
    EXPECT_TRUE(loaded.config.teacher_password_hash.empty());
    EXPECT_TRUE(loaded.warnings.empty());
}

TEST(InstallConfigTest, ResultsServerKeysAndTheirDefaults) {
    // The port key is unknown in this table, so it must give the single warning while the keys
    // beside it are still read.
    const LoadedConfig loaded = parse_install_config(
        test::test_config_toml("[results]\nserver = \"postgresql://velora@srv-ecole/velora?sslmode=verify-full\"\n"
                               "password_file = \"secrets/velora.pgpass\"\nposte = \"PC-12\"\nport = 5432\n"),
        "/opt/velora/velora.toml");
    const ResultsConfig& r = loaded.config.results;
    EXPECT_EQ(r.server, "postgresql://velora@srv-ecole/velora?sslmode=verify-full");
    // A relative path is taken from the configuration's folder: /opt/velora/velora.toml and
    // secrets/velora.pgpass give /opt/velora/secrets/velora.pgpass.
    EXPECT_EQ(r.password_file, std::filesystem::path("/opt/velora/secrets/velora.pgpass"));
    EXPECT_EQ(r.poste, "PC-12");
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_NE(loaded.warnings[0].find("« results.port »"), std::string::npos) << loaded.warnings[0];

    // Without the table, or with its keys left empty: this PC only, named after its host.
    for (const std::string extra : {"", "[results]\nserver = \"\"\nposte = \"\"\npassword_file = \"\"\n"}) {
        const LoadedConfig plain = parse_install_config(test::test_config_toml(extra), "velora.toml");
        EXPECT_TRUE(plain.warnings.empty());
        EXPECT_EQ(plain.config.results.server, "");
        EXPECT_TRUE(plain.config.results.password_file.empty());
        EXPECT_EQ(plain.config.results.poste, local_host_name());
        // Needed beside the comparison above, which would also pass if both names were empty.
        EXPECT_FALSE(plain.config.results.poste.empty());
    }
    // An absolute path is kept as it is, with no folder put before it.
    const LoadedConfig absolute = parse_install_config(
        test::test_config_toml("[results]\npassword_file = \"/etc/velora/pgpass\"\n"), "/opt/velora/velora.toml");
    EXPECT_EQ(absolute.config.results.password_file, std::filesystem::path("/etc/velora/pgpass"));
}

TEST(InstallConfigTest, MissingFileIsAnError) {
    // A file that cannot be found raises the same exception type as a file with wrong content, so
    // a caller needs one handler for both.
    EXPECT_THROW(load_install_config("/nonexistent/velora.toml"), ConfigError);
}

TEST(InstallConfigTest, UnknownKeysAreWarningsAndRelativeCaBundleFollowsTheFile) {
    const std::string toml = test::test_config_toml("colour = \"blue\"\n[network]\nca_bundle = \"certs/school.pem\"\n"
                                                    "manifest_timeout_s = 2\nretries = 3\n");
    const LoadedConfig loaded = parse_install_config(toml, "/opt/velora/velora.toml");
    // The order is part of the check: the unknown key inside the network table is reported before
    // the top-level one, although colour comes first in the text. manifest_timeout_s is known and
    // adds no warning.
    ASSERT_EQ(loaded.warnings.size(), 2u);
    EXPECT_NE(loaded.warnings[0].find("network.retries"), std::string::npos);
    EXPECT_NE(loaded.warnings[1].find("colour"), std::string::npos);
    EXPECT_EQ(loaded.config.network.ca_bundle, std::filesystem::path("/opt/velora/certs/school.pem"));
    EXPECT_EQ(loaded.config.network.manifest_timeout_s, 2);
}

TEST(InstallConfigTest, ConfigurationComesFromTheFirstCandidateThatExists) {
    // The fields run from highest to lowest priority: the --config path, VELORA_CONFIG, the file
    // beside the program, the system file. An empty path means that the candidate was not given.
    const ConfigCandidates all{"/home/prof/essai.toml", "/srv/velora.toml", "/opt/velora/velora.toml",
                               "/etc/velora-zivov/velora.toml"};
    struct Case {
        const char* name;
        ConfigCandidates candidates;
        // Stands for the disk: a path counts as existing only if it is in this set.
        std::set<std::filesystem::path> existing;
        std::filesystem::path chosen;
    } cases[] = {
        {"--config first, even when missing (its reading says so)", all, {}, "/home/prof/essai.toml"},
        {"VELORA_CONFIG",
         {"", all.environment, all.beside_program, all.system_file},
         {all.environment, all.beside_program, all.system_file},
         all.environment},
        {"VELORA_CONFIG missing: beside the program",
         {"", all.environment, all.beside_program, all.system_file},
         {all.beside_program, all.system_file},
         all.beside_program},
        {"beside the program (portable)",
         {"", "", all.beside_program, all.system_file},
         {all.beside_program, all.system_file},
         all.beside_program},
        {"installed: /etc", {"", "", all.beside_program, all.system_file}, {all.system_file}, all.system_file},
        {"none exists: /etc, whose reading names it",
         {"", "", all.beside_program, all.system_file},
         {},
         all.system_file},
    };
    for (const Case& c : cases) {
        // The existence test is passed in, so no real file decides the result. In the row where
        // VELORA_CONFIG is missing, the empty first path is skipped, /srv/velora.toml is not in
        // the set, and /opt/velora/velora.toml is chosen. An explicit --config path is returned
        // even when absent, and the system file is returned when nothing exists, so that reading
        // it reports the error.
        EXPECT_EQ(
            choose_config_file(c.candidates, [&](const std::filesystem::path& f) { return c.existing.contains(f); }),
            c.chosen)
            << c.name;
    }
}

TEST(InstallConfigTest, DataRootIsOptionalAndRelativeToTheFile) {
    EXPECT_TRUE(
        parse_install_config(test::test_config_toml(), "/etc/velora-zivov/velora.toml").config.data_root.empty());
    // The key is put before the base text: in TOML, a key written after a table header would
    // belong to that table and not to the top level.
    const LoadedConfig absolute = parse_install_config(
        "data_root = \"/var/lib/velora-zivov\"\n" + test::test_config_toml(), "/etc/velora-zivov/velora.toml");
    EXPECT_TRUE(absolute.warnings.empty());
    EXPECT_EQ(absolute.config.data_root, std::filesystem::path("/var/lib/velora-zivov"));
    const LoadedConfig relative =
        parse_install_config("data_root = \"donnees\"\n" + test::test_config_toml(), "/opt/velora/velora.toml");
    // The same rule as for the other paths: donnees is taken from the folder of the configuration
    // file, not from the current directory.
    EXPECT_EQ(relative.config.data_root, std::filesystem::path("/opt/velora/donnees"));
}

} // namespace
} // namespace velora
