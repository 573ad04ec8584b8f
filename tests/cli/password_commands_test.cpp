#include "base/install_config.h"
#include "store/database.h"
#include "store/settings_store.h"
#include "store/teacher_password.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace fs = std::filesystem;

// velora-cli with `input` on its standard input (a pipe, as a script gives it).
test::ProgramRun run_cli_with_input(const std::string& input, const std::vector<std::string>& args) {
    std::vector<std::string> sh_args{"-c", "printf '%s' \"$0\" | \"$@\"", input, test::cli_program().string()};
    sh_args.insert(sh_args.end(), args.begin(), args.end());
    return test::run_program("/bin/sh", sh_args);
}

TEST(CliPasswordTest, SetTeacherPasswordFromAPipeStoresTheSaltedFormThatOpensTheTeacherArea) {
    test::TempDir root;
    test::TempDir conf;
    const fs::path config = test::write_test_config(conf.path());
    const test::ProgramRun r = run_cli_with_input(
        "Mon secret\n", {"set-teacher-password", "--root", root.path().string(), "--config", config.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("Mon secret"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("Mon secret"), std::string::npos) << r.err;

    const fs::path db = root / "Velora_Q.db";
    const InstallConfig installed = load_install_config(config).config;
    const std::string verifier = read_startup_settings(DatabaseFile(db), installed).teacher_password_hash;
    EXPECT_TRUE(is_argon2id_verifier(verifier)) << verifier;
    EXPECT_TRUE(teacher_password_matches("Mon secret", verifier));
    EXPECT_FALSE(teacher_password_matches(installed.default_password, verifier));

    // Nothing on the input changes nothing.
    const test::ProgramRun empty =
        run_cli_with_input("", {"set-teacher-password", "--root", root.path().string(), "--config", config.string()});
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.err.find("aucun mot de passe"), std::string::npos) << empty.err;
    EXPECT_EQ(read_startup_settings(DatabaseFile(db), installed).teacher_password_hash, verifier);
}

TEST(CliPasswordTest, HashPasswordGivesAConfigurationVerifierInPlaceOfTheClearPassword) {
    const test::ProgramRun r = run_cli_with_input("Classe verte", {"hash-password"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string hash = r.out;
    while (!hash.empty() && hash.back() == '\n') {
        hash.pop_back();
    }
    ASSERT_TRUE(is_argon2id_verifier(hash)) << hash;

    const std::string without_clear_password = "teacher_password_hash = \"" + hash +
                                               "\"\n"
                                               "data_server_url = \"https://contenu.velora.example/updates/\"\n"
                                               "conf_url = \"https://velora.example/pc.html\"\n"
                                               "developer = \"Équipe de test\"\n"
                                               "support_email = \"support@velora.example\"\n";
    const LoadedConfig loaded = parse_install_config(without_clear_password, "/etc/velora-zivov/velora.toml");
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_TRUE(loaded.config.default_password.empty());
    // A fresh database: the configuration's verifier is the one in force.
    test::TempDir root;
    const DatabaseFile db(root / "Velora_Q.db");
    init_db(db);
    const std::string verifier = read_startup_settings(db, loaded.config).teacher_password_hash;
    EXPECT_TRUE(teacher_password_matches("Classe verte", verifier));
    EXPECT_FALSE(teacher_password_matches("Dictees", verifier));
    // It wins over a default_password left beside it.
    EXPECT_EQ(initial_password_verifier(
                  parse_install_config("default_password = \"Dictees\"\n" + without_clear_password, "v.toml").config),
              hash);

    EXPECT_THROW(parse_install_config("teacher_password_hash = \"5e88489\"\n" +
                                          without_clear_password.substr(without_clear_password.find('\n') + 1),
                                      "v.toml"),
                 ConfigError);
}

} // namespace
} // namespace velora
